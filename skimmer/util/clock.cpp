/*
 * Produces nanosecond UTC times from the system clock, waits on the runtime's timer, and formats
 * and parses RFC 3339 text. format_date_time splits a time into calendar date and time of day and
 * writes a fraction only when there is one, with its trailing zeros trimmed. parse_date_time
 * checks the fixed-width fields through read_number, then reads an optional fraction and a "Z" or
 * "±hh:mm" offset. It subtracts the offset to give UTC, and it rejects any text left over.
 */
#include "skimmer/util/clock.hpp"

#include "orvo/net/async/runtime.hpp"

#include <fmt/format.h>

namespace skimmer::util {

DateTime SystemClock::now() const
{
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

asio::awaitable<void> SystemClock::sleep(std::chrono::milliseconds duration)
{
    co_await orvo::net::async::sleep_for(duration);
}

std::string format_date_time(DateTime time)
{
    using namespace std::chrono;
    // floor rather than a truncating cast, so a time before 1970 still falls on its own day and
    // gets a non-negative time of day.
    const auto day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss clock(time - day);
    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), clock.hours().count(),
        clock.minutes().count(), clock.seconds().count());
    // Example: a time of day of 5 h plus 120000000 ns prints as "120000000", is trimmed to "12",
    // and gives "…T05:00:00.12Z".
    if (const auto nanos = clock.subseconds().count(); nanos != 0) {
        std::string fraction = fmt::format("{:09}", nanos);
        while (fraction.back() == '0') {
            fraction.pop_back();
        }
        text += "." + fraction;
    }
    text.push_back('Z');
    return text;
}

namespace {

// Reads exactly `digits` decimal digits starting at `pos` into `out`. It returns false when the
// text is too short or a character is not a digit, and `out` may already be partly written by
// then.
bool read_number(std::string_view text, std::size_t pos, std::size_t digits, int& out)
{
    if (pos + digits > text.size()) {
        return false;
    }
    out = 0;
    for (std::size_t i = pos; i < pos + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

} // namespace

std::optional<DateTime> parse_date_time(std::string_view text)
{
    using namespace std::chrono;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The length check comes after the year so that the separator indexes 4, 7, 10, 13 and 16 are
    // in range, and it leaves room for at least one character after the seconds.
    if (!read_number(text, 0, 4, y) || text.size() < 20 || text[4] != '-' || !read_number(text, 5, 2, mo)
        || text[7] != '-' || !read_number(text, 8, 2, d) || (text[10] != 'T' && text[10] != 't')
        || !read_number(text, 11, 2, h) || text[13] != ':' || !read_number(text, 14, 2, mi) || text[16] != ':'
        || !read_number(text, 17, 2, s)) {
        return std::nullopt;
    }
    const year_month_day date {year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
    // Allowing s = 60 admits a leap second, which the sum on return carries into the next minute.
    if (!date.ok() || h > 23 || mi > 59 || s > 60) {
        return std::nullopt;
    }
    std::size_t pos = 19;
    std::int64_t nanos = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        // Fraction digits are weighted from 10^8 downward, so ".5" gives 500000000 ns. Digits past
        // the ninth get a scale of 0 and are accepted but add nothing.
        std::int64_t scale = 100000000;
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            nanos += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == start) {
            return std::nullopt;
        }
    }
    minutes offset {0};
    if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
        ++pos;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        int oh = 0, om = 0;
        // Only the "+hh:mm" form is accepted. The pos + 3 check keeps text[pos + 3] in range.
        if (!read_number(text, pos + 1, 2, oh) || pos + 3 >= text.size() || text[pos + 3] != ':'
            || !read_number(text, pos + 4, 2, om)) {
            return std::nullopt;
        }
        offset = hours(oh) + minutes(om);
        // Example: "2024-12-16T00:00:00-05:00" gives an offset of −5 h, and subtracting it at the
        // end yields 05:00 UTC.
        if (text[pos] == '-') {
            offset = -offset;
        }
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != text.size()) {
        return std::nullopt;
    }
    return sys_days(date) + hours(h) + minutes(mi) + seconds(s) + nanoseconds(nanos) - offset;
}

} // namespace skimmer::util
