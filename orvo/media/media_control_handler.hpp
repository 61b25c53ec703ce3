#pragma once

#include <cstdint>

namespace orvo::media {

// The owner of a player that carries out the desktop's media-control commands itself, so that
// a command asked for by the media controls does exactly what the same command asked for in
// the window does (what the owner keeps beside the player, whether the command is available
// now). Its functions are called on the UI thread, from `PlayerCore::pump_media_controls`,
// once per command in the order the commands arrived; they reach the player through the
// owner's own calls. A command the owner finds unavailable is simply not carried out.
class MediaControlHandler {
public:
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void toggle_play() = 0;
    // Pause and go back to the start.
    virtual void stop() = 0;
    // To `position_ms` of the current stream, already within [0, its known duration].
    virtual void seek_to_ms(std::int64_t position_ms) = 0;
    // Bring the owner's window to the front; an owner without one does nothing.
    virtual void raise() { }

protected:
    MediaControlHandler() = default;
    ~MediaControlHandler() = default;
    MediaControlHandler(const MediaControlHandler&) = default;
    MediaControlHandler& operator=(const MediaControlHandler&) = default;
};

} // namespace orvo::media
