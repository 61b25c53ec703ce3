#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The service sends counts, lengths and ages as English display texts. These
// readers turn them into numbers; a text they do not recognise gives none,
// never a zero that would pass for a real count.
namespace skimmer::model {

// "1,234 views", "1.2M subscribers", "15K", "No views" (0), "1 video".
[[nodiscard]] std::optional<std::uint64_t> parse_count(std::string_view text);

// "12:34", "1:02:03", "0:05" as seconds.
[[nodiscard]] std::optional<std::uint32_t> parse_duration(std::string_view text);

enum class TimeUnit : std::uint8_t { Second, Minute, Hour, Day, Week, Month, Year };

struct TimeAgo {
    std::uint32_t count = 0;
    TimeUnit unit = TimeUnit::Second;
    bool operator==(const TimeAgo&) const = default;
};

// "3 days ago", "1 hour ago", "Streamed 2 weeks ago", "Premiered 5 months ago".
[[nodiscard]] std::optional<TimeAgo> parse_time_ago(std::string_view text);

} // namespace skimmer::model
