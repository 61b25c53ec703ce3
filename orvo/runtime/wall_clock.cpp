/*
 * Converts system clock times to Unix seconds or milliseconds by flooring the duration since the
 * epoch and clamping negative values to 0.
 */
#include "orvo/runtime/wall_clock.hpp"

#include <algorithm>

namespace orvo::runtime {

std::int64_t unix_seconds(std::chrono::system_clock::time_point time)
{
    // floor rounds toward negative infinity, so 999 ms gives 0 s and −1 ms gives −1 s, which the
    // clamp then raises to 0.
    auto const seconds = std::chrono::floor<std::chrono::seconds>(time.time_since_epoch());
    return std::max<std::int64_t>(0, seconds.count());
}

std::int64_t unix_milliseconds(std::chrono::system_clock::time_point time)
{
    auto const milliseconds = std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch());
    return std::max<std::int64_t>(0, milliseconds.count());
}

std::int64_t unix_seconds_now()
{
    return unix_seconds(std::chrono::system_clock::now());
}

std::int64_t unix_milliseconds_now()
{
    return unix_milliseconds(std::chrono::system_clock::now());
}

} // namespace orvo::runtime
