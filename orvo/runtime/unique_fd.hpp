#pragma once

#include <utility>

namespace orvo::runtime {

// Owns one file descriptor and closes it on destruction. Not shared between
// threads.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : fd_(fd)
    { }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    { }
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    ~UniqueFd();

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] explicit operator bool() const { return fd_ >= 0; }

    // Closes now and reports whether close succeeded (errno tells why not).
    // Closing an empty descriptor succeeds.
    [[nodiscard]] bool close();

private:
    int fd_ = -1;
};

} // namespace orvo::runtime
