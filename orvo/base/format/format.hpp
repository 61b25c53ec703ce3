#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvo::format {

// A count in at most four characters and a unit: "999", "1.2K", "12K", "3.4M", "1.2B".
// Digits are cut, never rounded up, so a count never reads larger than it is.
std::string compact_count(std::uint64_t count);

// A compact count with its noun, singular for exactly one: "1 view", "0 views", "1.2K views".
std::string counted(std::uint64_t count, std::string_view one, std::string_view many);

// How long ago something happened, given the seconds since: "just now",
// "1 minute ago", "5 hours ago", "3 days ago", "2 weeks ago", "4 months ago",
// "1 year ago".
std::string relative(std::uint64_t seconds_ago);

// A duration as "m:ss", or "h:mm:ss" from one hour: "0:00", "1:02", "1:02:03".
std::string timecode(std::uint64_t seconds);

} // namespace orvo::format
