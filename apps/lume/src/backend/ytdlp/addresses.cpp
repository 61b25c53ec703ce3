/*
 * Turns video ids, channel references and playlist references into the page addresses handed to
 * yt-dlp, refusing anything that could steer the request elsewhere. Bare ids must use only the id
 * alphabet. Handles may use any non-ASCII characters, and among ASCII only the id alphabet and
 * ".". References starting with "http" must trim to themselves and pass canonical_service_link for
 * the endpoints. Each failure comes back as a BackendError naming the refused reference.
 */
#include "backend/ytdlp/addresses.hpp"

#include "model/service_link.hpp"
#include "orvo/base/text.hpp"
#include "orvo/base/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace backend::ytdlp {

namespace {

bool is_ascii_alphanumeric(char c)
{
    // Plain character ranges, unlike std::isalnum, give the same answer in every locale.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_id_character(char c)
{
    return is_ascii_alphanumeric(c) || c == '_' || c == '-';
}

// Handles may hold letters of any script, so only ASCII is restricted: to the characters a
// handle can have, which keeps "/", "?", "#" and the like out of the address.
bool is_handle_text(std::string_view text)
{
    if (text.empty() || !orvo::utf8::is_valid(text))
        return false;
    // Bytes of 0x80 and above pass one at a time; the text as a whole was already checked to be
    // valid UTF-8.
    return std::ranges::all_of(
        text, [](char c) { return static_cast<unsigned char>(c) >= 0x80 || is_id_character(c) || c == '.'; });
}

// Addresses come from outside too (subscriptions synced from other devices), so only
// addresses on the service's own site are handed on: yt-dlp would fetch any other one.
bool is_service_address(std::string_view reference, const model::ServiceEndpoints& endpoints)
{
    // Leading or trailing whitespace fails the size comparison, so such a reference is refused
    // even where the link parser would accept it.
    return orvo::text::trim(reference).size() == reference.size()
        && model::canonical_service_link(reference, endpoints).has_value();
}

std::unexpected<BackendError> failure(std::string message)
{
    return std::unexpected(BackendError {std::move(message)});
}

} // namespace

bool is_id_text(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, is_id_character);
}

bool is_channel_id(std::string_view text)
{
    // "UC" plus 22 id characters makes 24 in all; a 23-character text starting with "UC" is
    // treated as a handle instead.
    return text.size() == 24 && text.starts_with("UC") && is_id_text(text);
}

std::expected<std::string, BackendError> watch_url(
    std::string_view video_id, const model::ServiceEndpoints& endpoints)
{
    if (!is_id_text(video_id))
        return failure(fmt::format("not a video id: {}", video_id));
    return fmt::format("{}/watch?v={}", endpoints.site, video_id);
}

std::expected<std::string, BackendError> channel_url(
    std::string_view reference, const model::ServiceEndpoints& endpoints)
{
    std::string url;
    // Anything starting with "http", even a handle such as "httpfan", is taken as an address and
    // must pass the site check.
    if (reference.starts_with("http")) {
        if (!is_service_address(reference, endpoints))
            return failure(fmt::format("not a channel id, handle or address: {}", reference));
        // find_last_not_of gives npos only for an all-slash text, which becomes empty; otherwise
        // an address ending in "@name//" loses both slashes.
        auto const end = reference.find_last_not_of('/');
        url = reference.substr(0, end == std::string_view::npos ? 0 : end + 1);
    } else if (is_channel_id(reference)) {
        url = fmt::format("{}/channel/{}", endpoints.site, reference);
    } else {
        std::string_view handle = reference;
        // Only one "@" is removed; "@@name" keeps one, and that "@" then fails the handle check.
        if (handle.starts_with('@'))
            handle.remove_prefix(1);
        if (!is_handle_text(handle))
            return failure(fmt::format("not a channel id, handle or address: {}", reference));
        url = fmt::format("{}/@{}", endpoints.site, handle);
    }
    // An address already ending in "/videos" gets no second one; "{site}/@name" becomes
    // "{site}/@name/videos".
    if (!url.ends_with("/videos"))
        url.append("/videos");
    return url;
}

std::expected<std::string, BackendError> playlist_url(
    std::string_view reference, const model::ServiceEndpoints& endpoints)
{
    if (reference.starts_with("http")) {
        if (!is_service_address(reference, endpoints))
            return failure(fmt::format("not a playlist id or address: {}", reference));
        // Playlist addresses pass through unchanged, trailing slashes included.
        return std::string(reference);
    }
    if (!is_id_text(reference))
        return failure(fmt::format("not a playlist id or address: {}", reference));
    return fmt::format("{}/playlist?list={}", endpoints.site, reference);
}

} // namespace backend::ytdlp
