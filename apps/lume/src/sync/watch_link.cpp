/*
 * Pulls a video id out of a watch link. The text is trimmed and must start with http or https. It
 * then either matches the short host followed by a path, or one of four host prefixes before the
 * main host followed by "/watch?", with the id taken from the `v` query value. Every candidate id
 * passes the same length and character check.
 */
#include "sync/watch_link.hpp"

#include "orvo/base/text.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace device_sync {

namespace {

constexpr std::size_t video_id_length = 11;
constexpr std::string_view short_host = "youtu.be";

// Returns a copy of `id` only if it is exactly 11 letters, digits, '-' or '_'. For example, "abc"
// and "abcdefghij!" both fail.
std::optional<std::string> valid_id(std::string_view id)
{
    auto const allowed
        = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_'; };
    if (id.size() != video_id_length || !std::ranges::all_of(id, allowed))
        return std::nullopt;
    return std::string(id);
}

// The value of `v` in a query ("a=1&v=ID&t=5"), ended by '&' or '#'.
std::optional<std::string_view> query_video(std::string_view query)
{
    // The fragment is cut off first, so "v=ID#t=5" yields "ID". The first pair starting with "v="
    // wins. "vv=x" does not match, and "v=" alone gives an empty value that valid_id rejects.
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        auto const end = query.find('&');
        std::string_view const pair = query.substr(0, end);
        if (pair.starts_with("v="))
            return pair.substr(2);
        if (end == std::string_view::npos)
            break;
        query.remove_prefix(end + 1);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> video_id_from_watch_link(
    std::string_view link, const model::ServiceEndpoints& endpoints)
{
    link = orvo::text::trim(link, orvo::text::ascii_whitespace);
    if (link.empty())
        return std::nullopt;
    using orvo::text::remove_prefix_ignoring_ascii_case;
    if (!remove_prefix_ignoring_ascii_case(link, "https://")
        && !remove_prefix_ignoring_ascii_case(link, "http://"))
        return std::nullopt;

    // The short host must be followed directly by '/', so "youtu.bex/..." falls through to the
    // loop. The id ends at '?' or '#'; anything after it in the path, such as "ID/x", changes the
    // length and is rejected.
    if (std::string_view rest = link;
        remove_prefix_ignoring_ascii_case(rest, short_host) && rest.starts_with('/')) {
        rest.remove_prefix(1);
        return valid_id(rest.substr(0, rest.find_first_of("?#")));
    }
    for (std::string_view const sub : std::array<std::string_view, 4> {"", "www.", "m.", "music."}) {
        std::string_view rest = link;
        if (!remove_prefix_ignoring_ascii_case(rest, sub)
            || !remove_prefix_ignoring_ascii_case(rest, endpoints.main_host))
            continue;
        if (!rest.starts_with("/watch?"))
            return std::nullopt;
        // The 7 characters skipped are "/watch?".
        auto const id = query_video(rest.substr(7));
        return id ? valid_id(*id) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace device_sync
