#pragma once

#include "orvo/media/media_error.hpp"
#include "orvo/media/media_event.hpp"
#include "orvo/media/media_source.hpp"
#include "orvo/media/player_state.hpp"
#include "orvo/media/video_frame.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvo::media {

enum class AudioOutput {
    DefaultDevice, // the desktop's default sink; silent when the machine has no sound device
    Silent, // decoded and timed, never played
};

struct MediaEngineOptions {
    AudioOutput audio = AudioOutput::DefaultDevice;
    // A stream that waits this long without any progress (no picture, no position moved, no
    // change in its buffer, no step of its start or seek) is given up as stalled.
    std::chrono::milliseconds stall_timeout {10'000};
};

// Plays one stream at a time on GStreamer and hands its decoded pictures to the
// UI thread. The real engine decodes what it opens (`playbin`); the synthesized
// engine shows a moving generated test picture whatever it opens.
//
// UI thread only (movable, not shareable; a moved-from engine may only be
// destroyed or assigned to): GStreamer's own threads decode, and pictures reach
// this object by value through a one-frame mailbox. Nothing happens between
// calls to `poll`: call it every frame, and when the wake-up given to `set_wake` is
// called, and at `stall_deadline`.
class MediaEngine {
public:
    // Fails when GStreamer or one of its needed elements is missing.
    [[nodiscard]] static std::expected<MediaEngine, MediaError> create(MediaEngineOptions options = {});
    [[nodiscard]] static std::expected<MediaEngine, MediaError> create_synthesized();

    MediaEngine(MediaEngine&&) noexcept;
    MediaEngine& operator=(MediaEngine&&) noexcept;
    ~MediaEngine();

    // True for the engine that decodes the streams it opens, false for the
    // synthesized one.
    [[nodiscard]] bool real_decode() const;

    // Loads `source` paused, dropping the previous stream and its picture.
    // Refuses URLs that are not http or https.
    [[nodiscard]] std::expected<void, MediaError> open(const MediaSource& source);
    // The URL of the open source; empty before the first open.
    [[nodiscard]] const std::string& url() const;
    // Drops the open stream and its picture; nothing is open afterwards.
    void close();

    // Called from GStreamer's threads whenever the stream has news for `poll` (a step of
    // its start, a seek done, its buffer, its end, a failure, a picture while paused), so
    // that an idle frame loop wakes for it. Must be cheap and thread-safe; it is never
    // called after it is replaced or the engine is gone.
    void set_wake(std::function<void()> wake);

    void play();
    void pause();
    // Accurate seek; before the stream is ready it is kept and done once it is.
    void seek_to_ms(std::int64_t position_ms);

    // Whether playing was asked for last (play) rather than pausing (pause, the
    // end of the stream, an error).
    [[nodiscard]] bool is_playing() const;
    [[nodiscard]] std::int64_t position_ms() const;
    [[nodiscard]] std::optional<std::int64_t> duration_ms() const;
    // 100 unless the stream is filling its buffer.
    [[nodiscard]] int buffering_percent() const;
    // Whether the open stream can jump to another position, as of the last `poll`: false
    // until it is ready, when its pipeline cannot seek, and when its server takes no range
    // requests (it says so, or it ignored one: then the stream plays on from its start).
    // A seek asked for when it cannot is dropped.
    [[nodiscard]] bool can_seek() const;
    // What the stream waits for, as of the last `poll`.
    [[nodiscard]] StreamWait waiting() const;
    // When `poll` gives the stream up as stalled should nothing move before; none while
    // nothing is expected to move (nothing open, paused with its picture, ended, failed).
    [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> stall_deadline() const;
    // True once the open stream is in the state last asked for (playing or
    // paused) with no seek kept or under way, as of the last `poll`. Until then
    // GStreamer may still hand over pictures of its own accord: a stream that
    // was just opened or moved shows its new picture only when it has settled.
    // False with nothing open and after an error.
    [[nodiscard]] bool settled() const;

    // Reads what happened since the last call: takes the newest picture and the
    // pipeline's messages (without a GLib main loop) and returns the events.
    [[nodiscard]] std::vector<MediaEvent> poll();

    // The newest picture taken by `poll`; valid until the next `poll` or `open`.
    [[nodiscard]] const VideoFrame* latest_frame() const;

    struct Impl;

private:
    explicit MediaEngine(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace orvo::media
