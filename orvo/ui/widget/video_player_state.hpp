#pragma once

#include "orvo/media/player_state.hpp"
#include "orvo/ui/color/color.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvo_ui::widget {

// A coloured stretch of the seek bar, such as a sponsored segment; start and end are
// fractions of the duration.
struct SponsorMark {
    float start = 0.0f;
    float end = 0.0f;
    color::Color color;

    friend bool operator==(const SponsorMark&, const SponsorMark&) = default;
};

// One menu of the player's settings button: the options in order and the chosen one.
struct PlayerSetting {
    std::string id; // given back with the user's choice, e.g. "resolution"
    std::string title;
    std::vector<std::string> options;
    std::size_t selected = 0;
    // At most this many options are listed; the rest are left out of the menu.
    std::uint32_t max_visible = 9;
    // Menus are listed by this number, lowest first (equal numbers keep their order).
    std::uint32_t order = 1;

    friend bool operator==(const PlayerSetting&, const PlayerSetting&) = default;
};

// Why the player shows no video: a headline and the reason under it.
struct PlayerFailure {
    std::string title;
    std::string detail;

    friend bool operator==(const PlayerFailure&, const PlayerFailure&) = default;
};

// What the video player shows and what its owner reads: the playback record of the player
// core, refreshed on every call that may change it, and the widget's own visual state.
struct VideoPlayerState {
    orvo::media::PlayerState playback;
    // The size of the newest picture; zero before the first one.
    std::int32_t frame_width = 0;
    std::int32_t frame_height = 0;
    bool focused = false;
    // Something new to show since the last mark_drawn.
    bool redraw = true;
    // An on/off value kept for the platform; `toggle_set` stays false until it is stored.
    bool toggle = false;
    bool toggle_set = false;
    bool controls_visible = true;
    // While playing, the controls hide this long after the last reveal.
    std::chrono::milliseconds controls_hide_delay {3000};
};

} // namespace orvo_ui::widget
