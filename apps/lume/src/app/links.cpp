/*
 * Builds and parses the application's own links by prefix: building joins the fixed prefix and an
 * id, and parsing gives back the rest only when the text starts with that prefix.
 */
#include "app/links.hpp"

namespace app {
namespace {

// The match is exact and case-sensitive, so the bare prefix yields an empty string rather than
// none.
std::optional<std::string> rest_after(std::string_view link, std::string_view prefix)
{
    if (!link.starts_with(prefix)) {
        return std::nullopt;
    }
    return std::string(link.substr(prefix.size()));
}

} // namespace

std::string watch_link(std::string_view video_id)
{
    return std::string(kWatchLinkPrefix) + std::string(video_id);
}

std::string channel_link(std::string_view channel_id)
{
    return std::string(kChannelLinkPrefix) + std::string(channel_id);
}

std::optional<std::string> parse_watch_link(std::string_view link)
{
    return rest_after(link, kWatchLinkPrefix);
}

std::optional<std::string> parse_channel_link(std::string_view link)
{
    return rest_after(link, kChannelLinkPrefix);
}

} // namespace app
