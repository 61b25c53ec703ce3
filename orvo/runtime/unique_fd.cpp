#include "orvo/runtime/unique_fd.hpp"

#include <unistd.h>

namespace orvo::runtime {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other) {
        static_cast<void>(close());
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

UniqueFd::~UniqueFd()
{
    static_cast<void>(close());
}

bool UniqueFd::close()
{
    if (fd_ < 0) {
        return true;
    }
    // Linux releases the descriptor even when close fails, so it is never retried.
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0;
}

} // namespace orvo::runtime
