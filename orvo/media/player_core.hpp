#pragma once

#include "orvo/media/media_control_handler.hpp"
#include "orvo/media/media_engine.hpp"
#include "orvo/media/mpris_server.hpp"
#include "orvo/media/player_state.hpp"

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace orvo::media {

// The video player without its pictures on screen: it drives a media engine,
// keeps the state record the application reads, holds the newest frame, runs
// media-control commands and queues settings changes. The video player widget
// wraps one and draws from `frame()` and `state()`.
//
// UI thread only.
class PlayerCore {
public:
    // `engine` may be absent (GStreamer missing): then nothing opens.
    PlayerCore(PlayerState initial, std::optional<MediaEngine> engine);

    // Replaces the engine; the open source and its picture are dropped. The engine gets the
    // wake-up given to `set_wake`.
    void set_engine(MediaEngine engine);
    // Called from the engine's threads when the stream has news for `sync` (see
    // `MediaEngine::set_wake`); kept for every later engine.
    void set_wake(std::function<void()> wake);
    [[nodiscard]] MediaEngine* engine() { return engine_ ? &*engine_ : nullptr; }

    // Opens a stream, paused. Fails without an engine or for a refused URL.
    [[nodiscard]] std::expected<void, MediaError> open(const MediaSource& source);
    void play();
    void pause();
    void toggle_play();
    void seek_to_ms(std::int64_t position_ms);
    // Drops the open stream and its picture: nothing is open, the position is 0 and the
    // length unknown.
    void close();
    // Pauses and goes back to the start; the media controls then say Stopped until the next
    // play or open. Nothing happens while nothing is open.
    void stop();
    // Forgets the engine's last error (the stream stays stopped until the next open,
    // play or seek).
    void clear_error() { state_.error.reset(); }
    // When `sync` gives the open stream up as stalled should nothing move before; none while
    // nothing is expected to move.
    [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> stall_deadline() const;

    // Polls the engine: takes the newest frame and events into the state.
    // Returns whether anything on screen changed (a new frame or new state).
    bool sync();

    [[nodiscard]] const PlayerState& state() const { return state_; }
    // The engine's `settled` as of the last `sync`; false without an engine.
    [[nodiscard]] bool settled() const { return engine_ && engine_->settled(); }
    // The newest frame, valid until the next `sync`, `open` or `set_engine`.
    [[nodiscard]] const VideoFrame* frame() const { return engine_ ? engine_->latest_frame() : nullptr; }

    // What media controls show; an unchanged value changes nothing.
    void set_now_playing(
        std::string video_id, std::string title, std::string channel_name, std::string thumbnail_url);

    // Starts the media-controls server once. Where there is no session bus (or
    // the name is taken) media controls stay off; this is logged, never raised.
    // `wake` is called from the server's thread when a command arrives, so that
    // an idle frame loop runs `pump_media_controls` at once.
    // With a `desktop_entry` (its name without ".desktop"), the desktop finds the application's
    // entry and may ask to raise its window (see `MprisServer::start`).
    void enable_mpris(std::string_view bus_name, std::string_view identity, std::function<void()> wake = {},
        std::string_view desktop_entry = {});
    [[nodiscard]] bool mpris_enabled() const { return mpris_ != nullptr; }

    // Runs the media-control commands received since the last call and
    // publishes the playback state to media controls. Call once a frame. With an
    // `owner`, each command goes to it (see `MediaControlHandler`); without one the
    // player carries them out itself. A relative seek is turned into a position
    // within the stream first; a seek of a stream that cannot seek does nothing.
    void pump_media_controls(MediaControlHandler* owner = nullptr);

    // The settings menus of the widget put the user's choices here.
    void push_setting_change(SettingChange change);
    [[nodiscard]] std::vector<SettingChange> take_setting_changes();

private:
    void refresh_state();
    void publish_playback();

    PlayerState state_;
    std::optional<MediaEngine> engine_;
    std::function<void()> wake_;
    std::unique_ptr<MprisServer> mpris_;
    bool mpris_tried_ = false;
    // Stopped from media controls: nothing plays and the position is back at the
    // start until the next play or open.
    bool stopped_ = false;
    std::uint64_t shown_serial_ = 0;
    std::vector<SettingChange> setting_changes_;
};

} // namespace orvo::media
