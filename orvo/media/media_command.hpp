#pragma once

#include <cstdint>

namespace orvo::media {

enum class MediaCommandKind {
    Play,
    Pause,
    PlayPause,
    Seek, // by `offset_us`, forwards or (negative) backwards
    Stop, // pause and go back to the start
    SetPosition, // to `position_us` in the current track
    Raise, // bring the application's window to the front
};

// A playback request from the desktop's media controls, run on the UI thread.
struct MediaCommand {
    MediaCommandKind kind = MediaCommandKind::PlayPause;
    std::int64_t offset_us = 0;
    std::int64_t position_us = 0;

    bool operator==(const MediaCommand&) const = default;
};

} // namespace orvo::media
