/*
 * Turns identifiers into readable labels. split_words cuts at separators and case changes;
 * humanize_identifier capitalises the first letter, keeps words starting with two capitals as they
 * are and lower-cases the rest.
 */
#include "orvo/actions/humanize.hpp"

#include "orvo/base/text.hpp"

#include <vector>

namespace orvo::actions {
namespace {

bool is_upper(char c)
{
    return c >= 'A' && c <= 'Z';
}
bool is_lower(char c)
{
    return c >= 'a' && c <= 'z';
}
bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}
bool is_separator(char c)
{
    return c == '_' || c == '-' || c == '.' || c == ' ';
}
char to_upper(char c)
{
    return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

std::vector<std::string> split_words(std::string_view identifier)
{
    std::vector<std::string> words;
    std::string current;
    auto flush = [&] {
        if (!current.empty())
            words.push_back(std::move(current));
        current.clear();
    };
    for (std::size_t i = 0; i < identifier.size(); ++i) {
        char const c = identifier[i];
        if (is_separator(c)) {
            flush();
            continue;
        }
        // A capital can split only when the current word is non-empty, so no empty word is
        // produced and i - 1 is then in range.
        if (is_upper(c) && !current.empty()) {
            char const previous = identifier[i - 1];
            bool const next_is_lower = i + 1 < identifier.size() && is_lower(identifier[i + 1]);
            // "videoID" splits before the run of capitals, "HTTPServer" before the "S".
            if (is_lower(previous) || is_digit(previous) || (is_upper(previous) && next_is_lower))
                flush();
        }
        current += c;
    }
    flush();
    return words;
}

} // namespace

std::string humanize_identifier(std::string_view identifier)
{
    std::string label;
    for (auto const& word : split_words(identifier)) {
        // Words starting with two capitals count as acronyms and keep their case: "videoID" splits
        // into "video" and "ID", giving "Video ID".
        bool const acronym = word.size() > 1 && is_upper(word[0]) && is_upper(word[1]);
        if (!label.empty())
            label += ' ';
        for (std::size_t i = 0; i < word.size(); ++i) {
            char const c = word[i];
            // Only the label's very first character is forced upper; digits and non-ASCII bytes
            // pass through unchanged.
            if (label.empty() && i == 0)
                label += to_upper(c);
            else
                label += acronym ? c : orvo::text::ascii_lower(c);
        }
    }
    return label;
}

} // namespace orvo::actions
