/*
 * Reads the service's English display texts for counts, durations and ages into numbers, parsing
 * each by hand from left to right and answering nullopt for anything it does not fully accept.
 * parse_count reads a thousands-grouped integer, then an optional fraction, an optional K/M/B
 * magnitude and an optional unit word, and checked_mul_add guards every multiply against 64-bit
 * overflow. parse_duration splits on colons into at most three fields and folds them base 60.
 * parse_time_ago strips one leading word, reads a count and matches its unit in the singular or
 * plural form that count requires.
 */
#include "skimmer/model/count_text.hpp"

#include "orvo/base/text.hpp"

#include <array>
#include <charconv>
#include <limits>
#include <string>
#include <utility>

namespace skimmer::model {
namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}
bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A unit word after a count: letters only, at most one word.
bool is_unit_word(std::string_view word)
{
    // Empty passes here; each caller rejects an empty word itself where one is required.
    if (word.empty()) {
        return true;
    }
    // Only ASCII letters pass, so "views today" or "views." is refused.
    for (char c : word) {
        if (!is_letter(c)) {
            return false;
        }
    }
    return true;
}

std::optional<std::uint64_t> checked_mul_add(std::uint64_t value, std::uint64_t factor, std::uint64_t add)
{
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    // value*factor+add fits in 64 bits exactly when value <= floor((max-add)/factor); factor is
    // always 10 or a magnitude of at least 1, so the division is defined.
    if (value > (max - add) / factor) {
        return std::nullopt;
    }
    return value * factor + add;
}

} // namespace

std::optional<std::uint64_t> parse_count(std::string_view text)
{
    text = orvo::text::trim(text, orvo::text::ascii_whitespace);
    // Case-insensitive "no " followed by a non-empty, letters-only word gives 0, so "No views"
    // gives 0 and "No 5" gives nothing; a bare "No" fails later because it has no digits.
    if (orvo::text::starts_with_ignoring_ascii_case(text, "no ")) {
        const std::string_view unit = orvo::text::trim(text.substr(3), orvo::text::ascii_whitespace);
        return is_unit_word(unit) && !unit.empty() ? std::optional<std::uint64_t> {0} : std::nullopt;
    }
    std::size_t pos = 0;
    std::uint64_t whole = 0;
    // Digits in the current comma group; each comma and the end of the digits check it.
    std::size_t group = 0;
    bool seen_comma = false;
    while (pos < text.size() && (is_digit(text[pos]) || text[pos] == ',')) {
        if (text[pos] == ',') {
            // Thousands groups: 1 to 3 digits before the first comma, exactly 3 after each.
            if (group == 0 || group > 3 || (seen_comma && group != 3)) {
                return std::nullopt;
            }
            seen_comma = true;
            group = 0;
        } else {
            auto next = checked_mul_add(whole, 10, static_cast<std::uint64_t>(text[pos] - '0'));
            if (!next) {
                return std::nullopt;
            }
            whole = *next;
            ++group;
        }
        ++pos;
    }
    // Rejects text with no digit, a trailing comma or a short last group: "1,234" gives 1234,
    // while "12,34" and "1," give nothing.
    if (group == 0 || (seen_comma && group != 3)) {
        return std::nullopt;
    }
    // An optional fraction, only together with a magnitude letter ("1.2M").
    std::uint64_t fraction = 0;
    std::uint64_t fraction_scale = 1;
    if (pos < text.size() && text[pos] == '.') {
        // A comma-grouped integer takes no fraction, so "1,234.5K" is refused.
        if (seen_comma) {
            return std::nullopt;
        }
        ++pos;
        std::size_t start = pos;
        while (pos < text.size() && is_digit(text[pos])) {
            // At most three fraction digits, so fraction_scale stays at or below 1000 and divides
            // every magnitude evenly.
            if (pos - start >= 3) {
                return std::nullopt;
            }
            fraction = fraction * 10 + static_cast<std::uint64_t>(text[pos] - '0');
            fraction_scale *= 10;
            ++pos;
        }
        // A dot with no digit after it, as in "1.K", is refused.
        if (pos == start) {
            return std::nullopt;
        }
    }
    std::uint64_t magnitude = 1;
    if (pos < text.size()) {
        switch (text[pos]) {
        case 'K':
        case 'k':
            magnitude = 1'000;
            break;
        case 'M':
        case 'm':
            magnitude = 1'000'000;
            break;
        case 'B':
        case 'b':
            magnitude = 1'000'000'000;
            break;
        default:
            break;
        }
        // A magnitude letter stands alone: "1M views", not "1 million".
        if (magnitude != 1 && pos + 1 < text.size() && is_letter(text[pos + 1])) {
            // The letter stays unread, so "5Kb" fails below because the rest does not start with a
            // space.
            magnitude = 1;
        }
        if (magnitude != 1) {
            ++pos;
        }
    }
    // A fraction needs a magnitude: "1.5 views" gives nothing.
    if (fraction_scale != 1 && magnitude == 1) {
        return std::nullopt;
    }
    std::string_view rest = text.substr(pos);
    if (!rest.empty()) {
        // Exactly one plain space must separate the number from its unit; a tab or a glued word
        // fails.
        if (rest.front() != ' ') {
            return std::nullopt;
        }
        rest = orvo::text::trim(rest, orvo::text::ascii_whitespace);
        if (rest.empty() || !is_unit_word(rest)) {
            return std::nullopt;
        }
    }
    // Worked case: "1.2M" has whole 1, fraction 2 and scale 10, giving 1*1,000,000 +
    // 2*(1,000,000/10) = 1,200,000; "1.25K" gives 1,000 + 25*10 = 1,250. A total that overflows
    // gives nothing.
    auto scaled = checked_mul_add(whole, magnitude, fraction * (magnitude / fraction_scale));
    return scaled;
}

std::optional<std::uint32_t> parse_duration(std::string_view text)
{
    text = orvo::text::trim(text, orvo::text::ascii_whitespace);
    std::array<std::uint32_t, 3> parts {};
    std::size_t count = 0;
    while (true) {
        // A fourth field ends the parse, since at most three fields (hours, minutes, seconds) are
        // read.
        if (count == parts.size()) {
            return std::nullopt;
        }
        std::size_t end = text.find(':');
        std::string_view piece = text.substr(0, end);
        // Each field has one to five characters, and from_chars must consume all of them, so
        // signs, spaces and other characters fail.
        if (piece.empty() || piece.size() > 5) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (ec != std::errc {} || ptr != piece.data() + piece.size()) {
            return std::nullopt;
        }
        // Minutes and seconds after the first field are two digits below 60.
        if (count > 0 && (piece.size() != 2 || value >= 60)) {
            return std::nullopt;
        }
        parts[count++] = value;
        // A field with no colon after it is the last; a trailing colon leaves an empty field,
        // which fails above.
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    // One field alone, such as "90", is not a duration.
    if (count < 2) {
        return std::nullopt;
    }
    std::uint64_t seconds = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Folds the fields base 60: "1:02:03" gives (1*60+2)*60+3 = 3723 seconds.
        seconds = seconds * 60 + parts[i];
    }
    if (seconds > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(seconds);
}

std::optional<TimeAgo> parse_time_ago(std::string_view text)
{
    text = orvo::text::trim(text, orvo::text::ascii_whitespace);
    // At most one of these prefixes is removed, and it must match case-sensitively.
    for (std::string_view prefix : {std::string_view("Streamed "), std::string_view("Premiered ")}) {
        if (text.starts_with(prefix)) {
            text.remove_prefix(prefix.size());
            break;
        }
    }
    std::uint32_t count = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    // The count must start the text; a value too large for uint32 makes from_chars fail, which
    // gives nothing.
    if (ec != std::errc {} || ptr == text.data()) {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<std::size_t>(ptr - text.data()));
    if (!text.starts_with(' ') || !text.ends_with(" ago")) {
        return std::nullopt;
    }
    // Drops the leading space and the trailing " ago", so " days ago" leaves "days".
    std::string_view word = text.substr(1, text.size() - 5);
    static constexpr std::array<std::pair<std::string_view, TimeUnit>, 7> units {{
        {"second", TimeUnit::Second},
        {"minute", TimeUnit::Minute},
        {"hour", TimeUnit::Hour},
        {"day", TimeUnit::Day},
        {"week", TimeUnit::Week},
        {"month", TimeUnit::Month},
        {"year", TimeUnit::Year},
    }};
    for (const auto& [name, unit] : units) {
        bool singular = word == name;
        bool plural = word.size() == name.size() + 1 && word.starts_with(name) && word.back() == 's';
        // The unit must agree with the count: "1 day ago" and "2 days ago" match, while "1 days
        // ago" and "2 day ago" do not; zero takes the plural.
        if ((singular && count == 1) || (plural && count != 1)) {
            return TimeAgo {count, unit};
        }
    }
    return std::nullopt;
}

} // namespace skimmer::model
