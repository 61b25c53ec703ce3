/*
 * Pairs each screen kind with its rail and header icon and the function that builds its page, in
 * one constexpr table whose rows are checked at compile time against model::screen_table. Each
 * builder is a captureless lambda, so it converts to the plain function pointer that
 * ScreenView::page holds. It unpacks a PageRequest into whatever arguments its screen function
 * takes. Lookup by kind is plain indexing into the table, so it depends on the row order that the
 * static asserts enforce.
 */
#include "screens/screen_views.hpp"

#include "model/screen_info.hpp"
#include "orvo/runtime/wall_clock.hpp"
#include "screens/browse.hpp"
#include "screens/channel.hpp"
#include "screens/headers.hpp"
#include "screens/history.hpp"
#include "screens/queue.hpp"
#include "screens/search.hpp"
#include "screens/settings.hpp"
#include "screens/watch.hpp"

#include <array>

namespace screens {
namespace {

using orvo_ui::icon::Icon;

// Bundles the lazy-list windows with the content width and viewport height, for the screens that
// build only the rows near the view.
PageRoom page_room(const PageRequest& r)
{
    return PageRoom {r.grid_windows, r.content_width, r.viewport_height};
}

// The screen's text argument, which Watch, Channel, Playlist and Search each take as their
// subject.
const std::string& screen_text(const PageRequest& r)
{
    return r.screen.text;
}

// One row per kind, in the order of screen_table. A kind added to that table needs its row here at
// the same position, or the asserts below stop the build.
constexpr std::array screen_views {
    ScreenView {model::Screen::Kind::Home, Icon::Home,
        [](const PageRequest& r) { return home(r.library, r.theme, r.intents, r.images, page_room(r)); }},
    ScreenView {model::Screen::Kind::Trending, Icon::Trending,
        [](const PageRequest& r) { return trending(r.library, r.theme, r.intents, r.images, page_room(r)); }},
    ScreenView {model::Screen::Kind::Subscriptions, Icon::Subscriptions,
        [](const PageRequest& r) {
            return subscriptions(r.library, r.theme, r.intents, r.images, page_room(r));
        }},
    ScreenView {model::Screen::Kind::Queue, Icon::Queue,
        [](const PageRequest& r) {
            // Queue takes the content width on its own as well as inside the PageRoom.
            return queue(r.library, r.theme, r.intents, r.images, r.content_width, page_room(r));
        }},
    ScreenView {model::Screen::Kind::Watch, Icon::Video,
        [](const PageRequest& r) {
            // Watch takes its own request, with the player, the viewport height and whether the
            // video can play.
            return watch(WatchRequest {r.library, r.theme, r.intents, r.images, screen_text(r), r.player,
                r.content_width, r.viewport_height, r.playable});
        }},
    ScreenView {model::Screen::Kind::Channel, Icon::Channel,
        [](const PageRequest& r) {
            return channel(r.library, r.theme, r.intents, r.images, screen_text(r));
        }},
    ScreenView {model::Screen::Kind::Playlist, Icon::Playlist,
        [](const PageRequest& r) {
            return playlist(r.library, r.theme, r.intents, r.images, screen_text(r));
        }},
    ScreenView {model::Screen::Kind::Search, Icon::Search,
        [](const PageRequest& r) { return search(r.library, r.theme, r.intents, r.images, screen_text(r)); }},
    ScreenView {model::Screen::Kind::History, Icon::History,
        [](const PageRequest& r) { return history(r.library, r.theme, r.intents, r.images, page_room(r)); }},
    ScreenView {model::Screen::Kind::Settings, Icon::Settings,
        [](const PageRequest& r) {
            // Settings reads the sync status, the invite and the pending revoke from the handle,
            // and the wall clock at build time, so peer ages are measured against the moment of
            // this build.
            return settings(SettingsRequest {r.library, r.theme, r.intents, r.device_sync.status(),
                r.device_sync.invite(), orvo::runtime::unix_seconds_now(), r.device_sync.revoke_asked()});
        }},
};

template<std::size_t... I> consteval bool views_in_order(std::index_sequence<I...>)
{
    return ((screen_views[I].kind == model::screen_table[I].kind) && ...);
}

static_assert(
    screen_views.size() == model::screen_table.size(), "screen_views: one row per row of screen_table");
static_assert(views_in_order(std::make_index_sequence<screen_views.size()>()),
    "screen_views: rows in the order of screen_table");

} // namespace

// Indexes by the kind's numeric value, which lands on the matching row only while that value
// equals the kind's position in screen_table; the kind must be one the table holds.
const ScreenView& screen_view(model::Screen::Kind kind)
{
    return screen_views[static_cast<std::size_t>(kind)];
}

orvo_ui::icon::Icon screen_icon(model::Screen::Kind kind)
{
    return screen_view(kind).icon;
}

} // namespace screens
