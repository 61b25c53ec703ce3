/*
 * Returns the wall clock in whole seconds since 1970, rounded down and clamped so it never goes
 * below zero.
 */
#include "sync/unix_time.hpp"

#include <algorithm>
#include <chrono>

namespace device_sync {

std::int64_t unix_now_secs()
{
    auto const since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return std::max<std::int64_t>(0, std::chrono::floor<std::chrono::seconds>(since_epoch).count());
}

} // namespace device_sync
