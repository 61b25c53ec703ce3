/*
 * Builds display text for titles and ids: `label` sanitizes and caps any content text,
 * `comment_title` shortens a comment's text before labelling it, `comment_id` hashes a comment's
 * visible fields into a key, and `subscribers_label` formats a count. All limits count code
 * points, not bytes, using the `orvo::utf8` helpers.
 */
#include "actions/label.hpp"

#include "orvo/base/fnv.hpp"
#include "orvo/base/format/format.hpp"
#include "orvo/base/text.hpp"
#include "orvo/base/utf8.hpp"

#include <fmt/format.h>

namespace actions {
namespace {

constexpr std::string_view ellipsis = "…";
constexpr std::size_t label_limit = 160;
constexpr std::size_t comment_text_limit = 48;
constexpr std::size_t comment_text_cut = 45;

// For example a 50-character text with limit 48 and keep 45 becomes its first 45 characters and
// "…", 46 in all; a text of 48 is returned as it is.
std::string cut(std::string_view text, std::size_t limit, std::size_t keep)
{
    if (orvo::utf8::count_chars(text) <= limit)
        return std::string(text);
    return std::string(orvo::utf8::truncate_chars(text, keep)) + std::string(ellipsis);
}

} // namespace

std::string label(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t count = 0;
    std::size_t pos = 0;
    // The limit is checked before decoding, so a text of exactly 160 characters ends without an
    // ellipsis and only a 161st character adds one. An invalid sequence becomes U+FFFD and counts
    // as one character.
    while (pos < text.size()) {
        if (count == label_limit) {
            out += ellipsis;
            break;
        }
        auto const decoded = orvo::utf8::decode(text, pos);
        char32_t const c = decoded.valid ? decoded.code_point : orvo::utf8::replacement_character;
        orvo::utf8::append(out, orvo::text::is_control_character(c) ? U' ' : c);
        pos += decoded.length;
        ++count;
    }
    return out;
}

std::string comment_id(std::string_view video_id, const model::Comment& comment)
{
    std::string bytes;
    // Each part is followed by 0xFF, so moving bytes between fields changes the hashed bytes.
    for (std::string_view part :
        {video_id, std::string_view(comment.author), std::string_view(comment.initials),
            std::string_view(comment.text), std::string_view(comment.time_ago)}) {
        bytes.append(part);
        bytes.push_back(static_cast<char>(0xFF));
    }
    // The video id stays readable in front of the hash, for example "abc#" and 16 hex digits.
    return fmt::format("{}#{:016x}", video_id, orvo::fnv1a64(bytes));
}

std::string comment_title(const model::Comment& comment)
{
    // The text is cut before `label`, so `label`'s 160-character cap only applies when a long
    // author name is added.
    auto const text = cut(comment.text, comment_text_limit, comment_text_cut);
    if (comment.author.empty())
        return label(text);
    return label(fmt::format("{}: {}", comment.author, text));
}

std::optional<std::string> subscribers_label(std::uint64_t count)
{
    // A count of 0 gives no label rather than "0 subscribers".
    if (count == 0)
        return std::nullopt;
    return orvo::format::counted(count, "subscriber", "subscribers");
}

} // namespace actions
