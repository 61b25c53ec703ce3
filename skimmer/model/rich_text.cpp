/*
 * Turns formatted text pieces and their link endpoints into plain text with absolute addresses.
 * link_target builds an address for each endpoint kind against the given origin. Outside URLs are
 * made absolute and, when they point at the origin's redirect page, replaced by the decoded q
 * parameter; watch, browse and playlist endpoints are formatted into the origin's watch, playlist
 * or channel paths. RichText::to_plaintext_yt_host joins the pieces, putting that address in place
 * of outside links and of video links that are not time stamps, and keeping the piece's own text
 * otherwise or when no address results.
 */
#include "skimmer/model/rich_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <variant>

namespace skimmer::model::richtext {
namespace {

using client::response::url_endpoint::NavigationEndpoint;
using client::response::url_endpoint::PageType;

int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // Returns -1 for a non-hex character; callers test for >= 0 before using the value.
    return -1;
}

// A query value with its "%XX" escapes and "+" decoded; a broken escape stays as it is.
std::string decoded_query_value(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // '+' stands for a space, and '%' needs two hex digits after it: "a%20b+c" becomes "a b
        // c", while "%4" or "%zz" is copied unchanged.
        if (text[i] == '+') {
            out.push_back(' ');
        } else if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0
            && hex_digit_value(text[i + 2]) >= 0) {
            out.push_back(
                static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The "q" parameter of the service's redirect page, when `url` is that page and
// the parameter names an http or https address.
std::optional<std::string> redirect_target(std::string_view url, std::string_view origin)
{
    const std::string page = fmt::format("{}/redirect?", origin);
    if (!url.starts_with(page)) {
        return std::nullopt;
    }
    std::string_view query = url.substr(page.size());
    // The fragment is cut off before splitting, so it never becomes part of the last parameter's
    // value.
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        const std::string_view pair = query.substr(0, query.find('&'));
        // Skips the pair and its '&'; min covers the last pair, which has no '&' after it.
        query.remove_prefix(std::min(query.size(), pair.size() + 1));
        if (pair.starts_with("q=")) {
            std::string target = decoded_query_value(pair.substr(2));
            // A q value that is not http or https is passed over, and a later q in the same query
            // may still match.
            if (target.starts_with("https://") || target.starts_with("http://")) {
                return target;
            }
        }
    }
    return std::nullopt;
}

std::string absolute(std::string_view url, std::string_view origin)
{
    // Checked before the single-slash case, which "//" would also match; scheme-relative addresses
    // get https.
    if (url.starts_with("//")) {
        return fmt::format("https:{}", url);
    }
    if (url.starts_with('/')) {
        return fmt::format("{}{}", origin, url);
    }
    return std::string(url);
}

// "1:05", "12:00:31": a jump to a time of the video.
bool is_time_stamp(std::string_view text)
{
    return !text.empty() && text.front() != ':' && text.back() != ':'
        && text.find(':') != std::string_view::npos
        && std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || c == ':'; });
}

} // namespace

std::string link_target(const NavigationEndpoint& link, std::string_view origin)
{
    if (const auto* url = std::get_if<NavigationEndpoint::Url>(&link.value)) {
        std::string target = absolute(url->url_endpoint.url, origin);
        // Runs after absolute, so a relative "/redirect?..." link is unwrapped as well.
        if (auto redirected = redirect_target(target, origin)) {
            return std::move(*redirected);
        }
        return target;
    }
    if (const auto* watch = std::get_if<NavigationEndpoint::Watch>(&link.value)) {
        const auto& endpoint = watch->watch_endpoint;
        std::string target = fmt::format("{}/watch?v={}", origin, endpoint.video_id);
        // A start of zero adds no time parameter, while 90 adds "&t=90s".
        if (endpoint.start_time_seconds > 0) {
            target += fmt::format("&t={}s", endpoint.start_time_seconds);
        }
        return target;
    }
    if (const auto* browse = std::get_if<NavigationEndpoint::Browse>(&link.value)) {
        const auto& endpoint = browse->browse_endpoint;
        // The endpoint's own page type wins, the command metadata's web page type is the fallback,
        // and with neither the type stays empty.
        const std::optional<PageType> type = endpoint.page_type ? endpoint.page_type
            : browse->command_metadata
            ? std::optional<PageType>(browse->command_metadata->web_command_metadata.web_page_type)
            : std::nullopt;
        if (type == PageType::PlaylistPage) {
            return fmt::format("{}/playlist?list={}", origin, endpoint.browse_id);
        }
        // Without a page type, a browse id starting with "UC" is still taken for a channel; any
        // other browse page gives no address.
        if (type == PageType::ChannelPage || endpoint.browse_id.starts_with("UC")) {
            return fmt::format("{}/channel/{}", origin, endpoint.browse_id);
        }
        return {};
    }
    if (const auto* playlist = std::get_if<NavigationEndpoint::WatchPlaylist>(&link.value)) {
        return fmt::format("{}/playlist?list={}", origin, playlist->watch_playlist_endpoint.playlist_id);
    }
    return {};
}

std::string RichText::to_plaintext_yt_host(std::string_view origin) const
{
    std::string text;
    for (const auto& component : components) {
        if (!component.link) {
            text += component.text;
            continue;
        }
        // Only outside links and video links whose text is not a time stamp show an address; a
        // "1:05" jump, a channel link or a playlist link keeps its text.
        const bool shows_address = std::holds_alternative<NavigationEndpoint::Url>(component.link->value)
            || (std::holds_alternative<NavigationEndpoint::Watch>(component.link->value)
                && !is_time_stamp(component.text));
        std::string target = shows_address ? link_target(*component.link, origin) : std::string();
        // An empty target, as from an unresolvable browse link, falls back to the piece's own
        // text.
        text += target.empty() ? component.text : target;
    }
    return text;
}

} // namespace skimmer::model::richtext
