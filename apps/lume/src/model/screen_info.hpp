#pragma once

#include "model/screen.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace model {

// Where a screen's entry sits in the navigation rail.
enum class RailPlace : std::uint8_t {
    None, // no entry: the screen is reached from a page
    Top, // with the other entries, under the brand mark
    Bottom, // alone at the foot of the rail
};

// What the application knows of one kind of screen. Every place that names screens reads
// this table; the screens layer adds each screen's icon and page (screens/screen_views.cpp).
struct ScreenInfo {
    Screen::Kind kind;
    // The variant name of the JSON form and of diagnostics: "Home".
    std::string_view name;
    // The screen's word: the key of its scroll position (followed by ":" and the text for
    // the kinds that carry one), of its rail entry, and its `--route` value.
    std::string_view word;
    // The window's title when the page has nothing more particular to say.
    std::string_view title;
    // The title of the command that opens it (the navigation action and the Navigate
    // intent's accessible action); "Open view" for the screens opened from a page.
    std::string_view open_title;
    // The id of its action in the navigation resource; empty when it has none.
    std::string_view action_id;
    RailPlace rail = RailPlace::None;
    // The rail entry's label; its widget id is "nav_" and the label in lower case.
    std::string_view rail_label;
    // The kind carries a text: a video id, channel id, playlist id or query.
    bool carries_text = false;
    // A `--route` value "{word}:{text}" opens it.
    bool text_route = false;
};

// One row per kind, in the order of `Screen::Kind`.
inline constexpr std::array screen_table {
    ScreenInfo {Screen::Kind::Home, "Home", "home", "Home", "Open Home", "home", RailPlace::Top, "Home"},
    ScreenInfo {Screen::Kind::Trending, "Trending", "trending", "Trending", "Open Trending", "trending",
        RailPlace::Top, "Trending"},
    ScreenInfo {Screen::Kind::Subscriptions, "Subscriptions", "subs", "Subscriptions", "Open subscriptions",
        "subscriptions", RailPlace::Top, "Subs"},
    ScreenInfo {Screen::Kind::Queue, "Queue", "queue", "Shared watch queue", "Open shared watch queue",
        "queue", RailPlace::Top, "Queue"},
    ScreenInfo {
        Screen::Kind::Watch, "Watch", "watch", "Video", "Open view", "", RailPlace::None, "", true, true},
    ScreenInfo {
        Screen::Kind::Channel, "Channel", "channel", "Creator", "Open view", "", RailPlace::None, "", true},
    ScreenInfo {Screen::Kind::Playlist, "Playlist", "playlist", "Playlist", "Open view", "", RailPlace::None,
        "", true},
    ScreenInfo {Screen::Kind::Search, "Search", "search", "Search results", "Open view", "", RailPlace::None,
        "", true, true},
    ScreenInfo {Screen::Kind::History, "History", "history", "Watch history", "Open watch history", "history",
        RailPlace::Top, "History"},
    ScreenInfo {Screen::Kind::Settings, "Settings", "settings", "Settings", "Open settings", "settings",
        RailPlace::Bottom, "Settings"},
};

namespace screen_table_check {

// Whether `V` names an enumerator: the compiler spells a named value by its name and any
// other value as a cast, "(model::Screen::Kind)10".
template<auto V> consteval bool is_enumerator()
{
    const std::string_view signature = __PRETTY_FUNCTION__;
    const auto value = signature.substr(signature.rfind('=') + 1);
    return value.find('(') == std::string_view::npos;
}

template<std::size_t... I> consteval bool rows_in_order(std::index_sequence<I...>)
{
    return ((screen_table[I].kind == static_cast<Screen::Kind>(I)) && ...);
}

template<std::size_t... I> consteval bool kinds_named(std::index_sequence<I...>)
{
    return (is_enumerator<static_cast<Screen::Kind>(I)>() && ...);
}

} // namespace screen_table_check

// Every kind has exactly one row, in order: the rows name the kinds 0 to N-1, and N is no kind.
static_assert(screen_table_check::rows_in_order(std::make_index_sequence<screen_table.size()>()),
    "screen_table: one row per Screen::Kind, in the enum's order");
static_assert(screen_table_check::kinds_named(std::make_index_sequence<screen_table.size()>()),
    "screen_table: a row for a value that is no Screen::Kind");
static_assert(!screen_table_check::is_enumerator<static_cast<Screen::Kind>(screen_table.size())>(),
    "screen_table: a Screen::Kind has no row");
static_assert(screen_table_check::is_enumerator<Screen::Kind::Settings>());

// The variant names in kind order, for the JSON reader.
inline constexpr auto screen_names = [] {
    std::array<std::string_view, screen_table.size()> names {};
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = screen_table[i].name;
    }
    return names;
}();

[[nodiscard]] constexpr const ScreenInfo& screen_info(Screen::Kind kind)
{
    return screen_table[static_cast<std::size_t>(kind)];
}

// The key under which a screen keeps its scroll position: its word, followed by ":" and its
// text for the kinds that carry one ("home", "watch:abc").
[[nodiscard]] std::string screen_key(const Screen& screen);

} // namespace model
