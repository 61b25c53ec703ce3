#pragma once

#include "orvo/media/now_playing.hpp"
#include "orvo/media/stream_failure.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace orvo::media {

// A choice made in one of the player's settings menus, waiting for the
// application to take it.
struct SettingChange {
    std::string id; // the menu's id, e.g. "resolution"
    std::size_t choice = 0; // index of the chosen option

    bool operator==(const SettingChange&) const = default;
};

// What an open stream is waiting for before it can show or move its picture.
enum class StreamWait : std::uint8_t {
    None, // playing, paused with its picture, ended, failed, or nothing open
    Connecting, // opened, its first picture not ready yet
    Buffering, // filling its buffer, or finishing a seek
};

// What the player shows and what the application reads from it. The player
// keeps it current on every `sync`; a widget adds its own visual state around
// it.
struct PlayerState {
    // Playing was asked for last; false when paused, at the end or after an error.
    bool playing = false;
    std::int64_t position_ms = 0;
    std::optional<std::int64_t> duration_ms;
    int buffering_percent = 100;
    // The open stream played to its end (which may come before the duration its
    // metadata promised); cleared by open, play and seek.
    bool ended = false;
    // A source is open (it may still be loading or have failed).
    bool has_source = false;
    // Whether the open stream can jump to another position: false until the engine knows,
    // and for a server that answers no range requests.
    bool can_seek = false;
    StreamWait wait = StreamWait::None;
    // The engine's failure for the open source.
    std::optional<StreamFailure> error;
    NowPlaying now_playing;

    bool operator==(const PlayerState&) const = default;
};

} // namespace orvo::media
