/*
 * Turns counts, ages and durations into short display text with fmt. counted builds on
 * compact_count; the others stand alone.
 */
#include "orvo/base/format/format.hpp"

#include <fmt/format.h>

#include <array>

namespace orvo::format {

std::string compact_count(std::uint64_t count)
{
    struct Unit {
        std::uint64_t size;
        const char* suffix;
    };
    constexpr std::array<Unit, 3> units {{{1'000'000'000, "B"}, {1'000'000, "M"}, {1'000, "K"}}};
    // Units run from largest to smallest, so the first unit the count reaches is used; below 1,000
    // the count prints whole.
    for (const Unit& unit : units) {
        if (count < unit.size) {
            continue;
        }
        const std::uint64_t whole = count / unit.size;
        // From ten units up the fraction is dropped, so 12,345 prints "12K".
        if (whole >= 10) {
            return fmt::format("{}{}", whole, unit.suffix);
        }
        // The remainder divided by a tenth of the unit gives one truncated digit: 1,234 gives
        // whole 1 and tenth 2, "1.2K", while 1,050 gives tenth 0 and prints "1K".
        const std::uint64_t tenth = (count % unit.size) / (unit.size / 10);
        if (tenth == 0) {
            return fmt::format("{}{}", whole, unit.suffix);
        }
        return fmt::format("{}.{}{}", whole, tenth, unit.suffix);
    }
    return fmt::format("{}", count);
}

std::string counted(std::uint64_t count, std::string_view one, std::string_view many)
{
    std::string text = compact_count(count);
    text += ' ';
    text += count == 1 ? one : many;
    return text;
}

std::string relative(std::uint64_t seconds_ago)
{
    constexpr std::uint64_t kMinute = 60;
    constexpr std::uint64_t kHour = 60 * kMinute;
    constexpr std::uint64_t kDay = 24 * kHour;
    constexpr std::uint64_t kWeek = 7 * kDay;
    constexpr std::uint64_t kMonth = 30 * kDay;
    constexpr std::uint64_t kYear = 365 * kDay;
    struct Step {
        std::uint64_t size;
        const char* unit;
    };
    constexpr std::array<Step, 6> steps {{
        {kYear, "year"},
        {kMonth, "month"},
        {kWeek, "week"},
        {kDay, "day"},
        {kHour, "hour"},
        {kMinute, "minute"},
    }};
    // Steps run from largest to smallest and the count is truncated: 90 seconds is "1 minute ago",
    // and anything under 60 is "just now". Months are 30 days and years 365.
    for (const Step& step : steps) {
        if (seconds_ago >= step.size) {
            const std::uint64_t n = seconds_ago / step.size;
            return fmt::format("{} {}{} ago", n, step.unit, n == 1 ? "" : "s");
        }
    }
    return "just now";
}

std::string timecode(std::uint64_t seconds)
{
    const std::uint64_t hours = seconds / 3600;
    const std::uint64_t minutes = (seconds / 60) % 60;
    const std::uint64_t secs = seconds % 60;
    // 3,723 seconds gives "1:02:03"; minutes are padded to two digits only when hours are shown.
    if (hours > 0) {
        return fmt::format("{}:{:02}:{:02}", hours, minutes, secs);
    }
    return fmt::format("{}:{:02}", minutes, secs);
}

} // namespace orvo::format
