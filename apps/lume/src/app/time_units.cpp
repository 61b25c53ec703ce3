#include "app/time_units.hpp"

#include "orvo/base/format/format.hpp"
#include "orvo/runtime/wall_clock.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app {

std::uint64_t now_ms()
{
    return static_cast<std::uint64_t>(orvo::runtime::unix_milliseconds_now());
}

std::string timecode(double seconds)
{
    if (!(seconds > 0.0)) {
        return orvo::format::timecode(0);
    }
    const double clamped = std::min(seconds, static_cast<double>(std::numeric_limits<std::uint32_t>::max()));
    return orvo::format::timecode(static_cast<std::uint64_t>(clamped));
}

std::int64_t ms_at_or_after(double seconds)
{
    constexpr double kLongestMs = 365.0 * 24 * 3600 * 1000;
    if (!(seconds > 0.0)) {
        return 0;
    }
    double ms = std::ceil(seconds * 1000.0);
    if (ms / 1000.0 < seconds) {
        ms += 1.0;
    }
    return static_cast<std::int64_t>(std::min(ms, kLongestMs));
}

} // namespace app
