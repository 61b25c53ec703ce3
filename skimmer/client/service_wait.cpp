/*
 * Both methods lock the same mutex. hold_until only ever moves the end later, and remaining rounds
 * up, so 1.2 ms left reports 2 ms, never 0.
 */
#include "skimmer/client/service_wait.hpp"

namespace skimmer::client {

void ServiceWait::hold_until(util::DateTime until)
{
    std::lock_guard lock(mutex_);
    if (!until_ || *until_ < until) {
        until_ = until;
    }
}

std::optional<std::chrono::milliseconds> ServiceWait::remaining(util::DateTime now) const
{
    std::lock_guard lock(mutex_);
    if (!until_ || *until_ <= now) {
        return std::nullopt;
    }
    return std::chrono::ceil<std::chrono::milliseconds>(*until_ - now);
}

} // namespace skimmer::client
