/*
 * Turns yt-dlp's eight-digit YYYYMMDD upload date into display text. `published_text` parses the
 * digits and converts them with days_from_civil into a day number counted the same way as
 * today_day_number's. An age of zero days shows "today", an age of up to 364 days goes through
 * orvo::format::relative, and anything else is shown as "Mon D, YYYY". Malformed input comes back
 * unchanged.
 */
#include "backend/ytdlp/published_text.hpp"

#include "orvo/base/format/format.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>

namespace backend::ytdlp {

namespace {

constexpr std::array<std::string_view, 12> month_names {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr std::uint64_t seconds_per_day = 86'400;

std::int64_t floor_div(std::int64_t value, std::int64_t divisor)
{
    std::int64_t const quotient = value / divisor;
    // Rounds toward negative infinity: -1 divided by 400 gives -1 where plain division gives 0, so
    // years below 0 fall into the right era.
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

bool all_digits(std::string_view text)
{
    return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

unsigned digits_value(std::string_view digits)
{
    unsigned value = 0;
    for (char const c : digits)
        value = value * 10 + static_cast<unsigned>(c - '0');
    return value;
}

} // namespace

std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day)
{
    // Years are counted from March, so February and its leap day end the year: months 3 to 12
    // become 0 to 9, and months 1 and 2 become 10 and 11.
    std::int64_t const y = month <= 2 ? year - 1 : year;
    std::int64_t const era = floor_div(y, 400);
    std::int64_t const year_of_era = y - era * 400;
    std::int64_t const shifted_month = month <= 2 ? month + 9 : month - 3;
    std::int64_t const day_of_year = (153 * shifted_month + 2) / 5 + day - 1;
    std::int64_t const day_of_era = 365 * year_of_era + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // 146,097 is the day count of 400 years (365 × 400 + 100 − 4 + 1); subtracting 719,468 puts
    // day 0 at system_clock's epoch, as today_day_number counts.
    return era * 146'097 + day_of_era - 719'468;
}

std::int64_t today_day_number()
{
    auto const now = std::chrono::system_clock::now();
    return std::chrono::floor<std::chrono::days>(now).time_since_epoch().count();
}

std::string relative_age_text(std::uint64_t seconds)
{
    return orvo::format::relative(seconds);
}

std::string published_text(std::string_view upload_date, std::int64_t today)
{
    // Anything other than eight digits, an empty text included, comes back as given.
    if (upload_date.size() != 8 || !all_digits(upload_date))
        return std::string(upload_date);
    unsigned const year = digits_value(upload_date.substr(0, 4));
    unsigned const month = digits_value(upload_date.substr(4, 2));
    unsigned const day = digits_value(upload_date.substr(6, 2));
    // Month 00 or day 32, for example, is returned as given rather than converted.
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::string(upload_date);

    // A date in the future wraps to a very large difference and is shown as a date.
    auto const age_days
        = static_cast<std::uint64_t>(today) - static_cast<std::uint64_t>(days_from_civil(year, month, day));
    if (age_days == 0)
        return "today";
    // An age of 30 days is passed on as 2,592,000 seconds; ages of 365 days or more, and future
    // dates, print the month name, day and year instead.
    if (age_days <= 364)
        return relative_age_text(age_days * seconds_per_day);
    return fmt::format("{} {}, {}", month_names.at(month - 1), day, year);
}

} // namespace backend::ytdlp
