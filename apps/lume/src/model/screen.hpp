#pragma once

#include "orvo/base/json/read.hpp"
#include "orvo/base/json/value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace model {

// One page of the application. Watch, Channel, Playlist and Search carry a text (video id,
// channel id, playlist id or query); the other kinds carry nothing and keep `text` empty.
// What else each kind has (names, titles, rail entry) is in `screen_table`
// (model/screen_info.hpp): a new kind gets its row there.
struct Screen {
    enum class Kind : std::uint8_t {
        Home,
        Trending,
        Subscriptions,
        Queue,
        Watch,
        Channel,
        Playlist,
        Search,
        History,
        Settings,
    };

    Kind kind = Kind::Home;
    std::string text;

    [[nodiscard]] static Screen home() { return {Kind::Home, {}}; }
    [[nodiscard]] static Screen trending() { return {Kind::Trending, {}}; }
    [[nodiscard]] static Screen subscriptions() { return {Kind::Subscriptions, {}}; }
    [[nodiscard]] static Screen queue() { return {Kind::Queue, {}}; }
    [[nodiscard]] static Screen watch(std::string video_id) { return {Kind::Watch, std::move(video_id)}; }
    [[nodiscard]] static Screen channel(std::string channel_id)
    {
        return {Kind::Channel, std::move(channel_id)};
    }
    [[nodiscard]] static Screen playlist(std::string playlist_id)
    {
        return {Kind::Playlist, std::move(playlist_id)};
    }
    [[nodiscard]] static Screen search(std::string query) { return {Kind::Search, std::move(query)}; }
    [[nodiscard]] static Screen history() { return {Kind::History, {}}; }
    [[nodiscard]] static Screen settings() { return {Kind::Settings, {}}; }

    // True for the four kinds that carry a text.
    [[nodiscard]] static bool carries_text(Kind kind);
    [[nodiscard]] bool carries_text() const { return carries_text(kind); }

    friend bool operator==(const Screen&, const Screen&) = default;
};

// These read the table of screens and are defined beside it (screen_info.cpp).
[[nodiscard]] std::string_view variant_name(Screen::Kind kind);
[[nodiscard]] std::optional<Screen::Kind> screen_kind_from_name(std::string_view name);

// `Home`, or `Watch("abc")` for the kinds with a text.
void debug_fmt(std::string& out, const Screen& screen);

// JSON form: "Home" for the kinds without text, {"Watch": "id"} for the others.
[[nodiscard]] orvo::json::Value to_value(const Screen& screen);
[[nodiscard]] orvo::json::Result<void> read(const orvo::json::Value& value, Screen& out);

} // namespace model
