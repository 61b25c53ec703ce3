/*
 * Pulls quoted string values out of a page by plain text search. find_value repeatedly takes the
 * earliest match of any key at or after the current position, skips whitespace, and requires a
 * colon and then an opening quote. It then takes the text up to the next quote. The first value
 * its predicate accepts is returned. A malformed or rejected match resumes the search one
 * character past that match's start. The find_ functions pair their key lists with the is_
 * predicates, which check only length and characters.
 */
#include "skimmer/util/page_pattern.hpp"

#include <initializer_list>

namespace skimmer::util {
namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The first value of any of the keys, in page order, that `accept` takes.
template<class Accept>
std::optional<std::string> find_value(
    std::string_view page, std::initializer_list<std::string_view> keys, Accept accept)
{
    std::size_t from = 0;
    while (from < page.size()) {
        std::size_t best = std::string_view::npos;
        std::size_t best_length = 0;
        for (const std::string_view key : keys) {
            const std::size_t at = page.find(key, from);
            // npos is the largest size_t, so any found key beats it. The strict < means that when
            // two keys match at the same place, the one listed first wins.
            if (at < best) {
                best = at;
                best_length = key.size();
            }
        }
        if (best == std::string_view::npos) {
            return std::nullopt;
        }
        // Moving one past the match's start keeps a rejected match from being found again.
        from = best + 1;
        std::size_t pos = best + best_length;
        while (pos < page.size() && is_space(page[pos])) {
            ++pos;
        }
        if (pos >= page.size() || page[pos] != ':') {
            continue;
        }
        ++pos;
        while (pos < page.size() && is_space(page[pos])) {
            ++pos;
        }
        if (pos >= page.size() || page[pos] != '"') {
            continue;
        }
        const std::size_t start = pos + 1;
        const std::size_t end = page.find('"', start);
        // With no closing quote anywhere after this point, no later key can have a complete value
        // either, so the search ends.
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view value = page.substr(start, end - start);
        if (accept(value)) {
            return std::string(value);
        }
    }
    return std::nullopt;
}

} // namespace

bool is_visitor_data(std::string_view text)
{
    if (text.empty() || text.size() > 256) {
        return false;
    }
    for (const char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_' || c == '%' || c == '=';
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool is_client_version(std::string_view text)
{
    if (text.empty() || text.size() > 64 || text.front() == '.' || text.back() == '.') {
        return false;
    }
    char previous = 0;
    for (const char c : text) {
        // A dot fails only when it follows another dot, and every other character must be a digit.
        // Together with the checks on the ends, "2.20241216.05.00" passes while "2..1" and ".2"
        // fail.
        if (c == '.' ? previous == '.' : !(c >= '0' && c <= '9')) {
            return false;
        }
        previous = c;
    }
    return true;
}

std::optional<std::string> find_visitor_data(std::string_view page)
{
    return find_value(page, {"\"visitorData\""}, is_visitor_data);
}

std::optional<std::string> find_client_version(std::string_view page)
{
    return find_value(page,
        {"\"INNERTUBE_CONTEXT_CLIENT_VERSION\"", "\"INNERTUBE_CLIENT_VERSION\"", "\"clientVersion\""},
        is_client_version);
}

} // namespace skimmer::util
