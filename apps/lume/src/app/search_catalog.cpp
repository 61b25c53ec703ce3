#include "app/search_catalog.hpp"

#include "actions/control_record.hpp"
#include "app/lume_app.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>

namespace app {
namespace {

using orvo_ui::search::SearchResult;

constexpr std::uint16_t kVideoIcon = 74;
constexpr std::uint16_t kCreatorIcon = 4;
constexpr std::uint16_t kPlaylistIcon = 64;
constexpr std::uint16_t kHistoryIcon = 60;

// A record opened by the "open" action of the resource `id`. The desktop's search offers the
// catalogue's records: none for one whose address it could not hand back as it is.
std::optional<SearchResult> record(std::string id, std::string section, std::string title,
    std::string subtitle, std::uint16_t icon, std::string text)
{
    if (!actions::control_address_for_shell(id, "open")) {
        return std::nullopt;
    }
    SearchResult result;
    result.resource = id;
    result.id = std::move(id);
    result.action = "open";
    result.section = std::move(section);
    result.title = std::move(title);
    result.subtitle = std::move(subtitle);
    result.icon = icon;
    result.text = std::move(text);
    return result;
}

void offer(orvo_ui::search::SearchCatalog& catalog, std::optional<SearchResult> result)
{
    if (result) {
        catalog.update(std::move(*result));
    }
}

std::string joined(std::string_view a, std::string_view b, std::string_view c)
{
    std::string text;
    text.reserve(a.size() + b.size() + c.size() + 2);
    text.append(a).push_back('\0');
    text.append(b).push_back('\0');
    text.append(c);
    return text;
}

} // namespace

orvo_ui::search::SharedSearchCatalog build_search_catalog(const model::Library& library)
{
    auto catalog = std::make_shared<orvo_ui::search::SearchCatalog>("Lume");
    const bool community = library.settings.dearrow && library.settings.dearrow_titles;
    const auto videos = std::min(library.videos.size(), kCatalogRecordsPerKind);
    for (std::size_t i = 0; i < videos; ++i) {
        const model::Video& video = library.videos[i];
        offer(*catalog,
            record(fmt::format("lume.video:{}", video.id), "Videos", video.display_title(community),
                video.channel_name, kVideoIcon, joined(video.title, video.channel_name, video.id)));
    }
    const auto channels = std::min(library.channels.size(), kCatalogRecordsPerKind);
    for (std::size_t i = 0; i < channels; ++i) {
        const model::Channel& channel = library.channels[i];
        offer(*catalog,
            record(fmt::format("lume.channel:{}", channel.id), "Creators", channel.name, channel.handle,
                kCreatorIcon, joined(channel.name, channel.handle, channel.id)));
    }
    const auto playlists = std::min(library.playlists.size(), kCatalogRecordsPerKind);
    for (std::size_t i = 0; i < playlists; ++i) {
        const model::Playlist& playlist = library.playlists[i];
        offer(*catalog,
            record(fmt::format("lume.playlist:{}", playlist.id), "Playlists", playlist.title,
                playlist.channel_name, kPlaylistIcon,
                joined(playlist.title, playlist.channel_name, playlist.id)));
    }
    const auto history = std::min(library.history.size(), kCatalogRecordsPerKind);
    for (std::size_t i = 0; i < history; ++i) {
        if (const model::Video* video = library.video(library.history[i])) {
            offer(*catalog,
                record(fmt::format("lume.history:{}", video->id), "Watch history",
                    video->display_title(community), video->channel_name, kHistoryIcon,
                    joined(video->title, video->channel_name, video->id)));
        }
    }
    return catalog;
}

LumeSearchProvider::LumeSearchProvider(orvo_ui::search::SharedSearchCatalog catalog)
    : catalog_(std::move(catalog))
{ }

std::optional<orvo_ui::search::SearchStats> LumeSearchProvider::stats() const
{
    if (!catalog_) {
        return std::nullopt;
    }
    return catalog_->stats();
}

bool LumeSearchProvider::cursor_is_current(const orvo_ui::search::SearchCursor& cursor) const
{
    return catalog_ && catalog_->cursor_is_current(cursor);
}

std::vector<SearchResult> LumeSearchProvider::query(std::string_view text, std::size_t limit) const
{
    return query_page(text, std::nullopt, 0, kMaxResults, std::min(limit, kMaxResults)).results;
}

orvo_ui::search::SearchPage LumeSearchProvider::query_page(std::string_view text,
    std::optional<orvo_ui::search::SearchCursor> cursor, std::size_t start, std::size_t page_size,
    std::size_t limit) const
{
    if (!catalog_) {
        return {};
    }
    return catalog_->query_page(text, cursor, start, page_size, limit);
}

std::vector<std::unique_ptr<orvo_ui::search::SearchProvider>> LumeApp::search_providers() const
{
    std::vector<std::unique_ptr<orvo_ui::search::SearchProvider>> providers;
    providers.push_back(std::make_unique<LumeSearchProvider>(build_search_catalog(state_.library)));
    return providers;
}

} // namespace app
