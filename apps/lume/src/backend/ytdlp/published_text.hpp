#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace backend::ytdlp {

// Days since 1 January 1970 of a proleptic Gregorian date. The day is not checked against the
// month's length, so the thirtieth of February carries into March.
[[nodiscard]] std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);

// Whole days since 1 January 1970 (UTC) by the system clock.
[[nodiscard]] std::int64_t today_day_number();

// The age of something as display text: "now", "5 minutes ago", "3 days ago", "2 weeks ago",
// "1 month ago", "2 years ago".
[[nodiscard]] std::string relative_age_text(std::uint64_t seconds);

// The published text for yt-dlp's "upload_date" ("YYYYMMDD"): "today", a relative age for up
// to 364 days, else a date such as "Jan 5, 2024". A value that is not a date of that shape is
// returned unchanged. `today` is the day number of the current day.
[[nodiscard]] std::string published_text(std::string_view upload_date, std::int64_t today);

} // namespace backend::ytdlp
