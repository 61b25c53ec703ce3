/*
 * Mirrors an optional media engine into the PlayerState record the UI reads. Each command (open,
 * play, pause, seek, close, set_engine) goes to the engine, clears the flags the command makes
 * stale, and calls refresh_state to copy the engine's playing, position, duration, buffering, seek
 * and wait values. sync then adds the error and end events the engine polled, and spots a new
 * frame by its serial. Media-control commands from the MPRIS server go to a MediaControlHandler:
 * the caller's, or a stack adapter over this player. The resulting status is then published back
 * to the server, and setting changes wait in a queue until taken.
 */
#include "orvo/media/player_core.hpp"

#include "orvo/media/logger.hpp"

#include <algorithm>

namespace orvo::media {
namespace {

// The player as the owner of its own media controls.
class OwnControls final : public MediaControlHandler {
public:
    explicit OwnControls(PlayerCore& player)
        : player_(player)
    { }
    void play() override { player_.play(); }
    void pause() override { player_.pause(); }
    void toggle_play() override { player_.toggle_play(); }
    void stop() override { player_.stop(); }
    void seek_to_ms(std::int64_t position_ms) override { player_.seek_to_ms(position_ms); }

private:
    // Borrowed: the one OwnControls is built on the stack of pump_media_controls and ends with
    // that call.
    PlayerCore& player_;
};

} // namespace

PlayerCore::PlayerCore(PlayerState initial, std::optional<MediaEngine> engine)
    : state_(std::move(initial))
    , engine_(std::move(engine))
{ }

void PlayerCore::set_engine(MediaEngine engine)
{
    // The new engine has nothing open, so the old stream's flags are cleared and shown_serial_
    // goes back to 0.
    engine_ = std::move(engine);
    // Handed on only if set_wake ran earlier; with no wake-up stored, the new engine is left as it
    // came.
    if (wake_) {
        engine_->set_wake(wake_);
    }
    state_.has_source = false;
    state_.ended = false;
    state_.error.reset();
    stopped_ = false;
    shown_serial_ = 0;
    refresh_state();
}

void PlayerCore::set_wake(std::function<void()> wake)
{
    wake_ = std::move(wake);
    if (engine_) {
        engine_->set_wake(wake_);
    }
}

void PlayerCore::close()
{
    if (!engine_) {
        return;
    }
    // The same reset as set_engine, keeping the engine; refresh_state then reads the closed
    // engine's position and length.
    engine_->close();
    state_.has_source = false;
    state_.ended = false;
    state_.error.reset();
    stopped_ = false;
    shown_serial_ = 0;
    refresh_state();
}

std::optional<std::chrono::steady_clock::time_point> PlayerCore::stall_deadline() const
{
    return engine_ ? engine_->stall_deadline() : std::nullopt;
}

std::expected<void, MediaError> PlayerCore::open(const MediaSource& source)
{
    if (!engine_) {
        return std::unexpected(MediaError {"no media engine is available"});
    }
    auto opened = engine_->open(source);
    // A refused open returns before any field changes, so the previous stream's state stands.
    if (!opened) {
        return opened;
    }
    state_.has_source = true;
    state_.ended = false;
    state_.error.reset();
    stopped_ = false;
    shown_serial_ = 0;
    refresh_state();
    return {};
}

void PlayerCore::play()
{
    if (engine_) {
        engine_->play();
        state_.ended = false;
        // Clearing stopped_ lets publish_playback report Playing or Paused again.
        stopped_ = false;
        // Playing after an error starts the stream again: the error is past.
        state_.error.reset();
        refresh_state();
    }
}

void PlayerCore::pause()
{
    if (engine_) {
        engine_->pause();
        refresh_state();
    }
}

void PlayerCore::toggle_play()
{
    // Decided from state_.playing as of the last refresh, not by asking the engine.
    if (state_.playing) {
        pause();
    } else {
        play();
    }
}

void PlayerCore::seek_to_ms(std::int64_t position_ms)
{
    if (engine_) {
        engine_->seek_to_ms(position_ms);
        state_.ended = false;
        state_.error.reset(); // as for play: the stream starts again, paused, there
        refresh_state();
    }
}

void PlayerCore::stop()
{
    if (state_.has_source) {
        // seek_to_ms leaves stopped_ alone, so setting it after the pause and seek keeps it; with
        // no source the media controls already say Stopped.
        pause();
        seek_to_ms(0);
        stopped_ = true;
    }
}

bool PlayerCore::sync()
{
    if (!engine_) {
        return false;
    }
    // Kept so that a change in any field, such as a moved position, makes sync return true.
    const PlayerState before = state_;
    // Events are applied in order, so a later error replaces an earlier one; ended is only set
    // here, never cleared.
    for (auto& event : engine_->poll()) {
        if (auto* error = std::get_if<ErrorEvent>(&event)) {
            state_.error = std::move(*error);
        } else if (std::holds_alternative<EndOfStreamEvent>(event)) {
            state_.ended = true;
        }
    }
    refresh_state();
    const VideoFrame* newest = engine_->latest_frame();
    // For example, with shown_serial_ 7 and a newest serial of 8, the frame counts as new and 8 is
    // stored; another sync that sees serial 8 reports no new frame.
    const bool new_frame = newest != nullptr && newest->serial != shown_serial_;
    if (new_frame) {
        shown_serial_ = newest->serial;
    }
    return new_frame || before != state_;
}

void PlayerCore::refresh_state()
{
    // Reads engine_ without a check: every caller has checked that it holds an engine first.
    state_.playing = engine_->is_playing();
    state_.position_ms = engine_->position_ms();
    state_.duration_ms = engine_->duration_ms();
    state_.buffering_percent = engine_->buffering_percent();
    state_.can_seek = engine_->can_seek();
    state_.wait = engine_->waiting();
}

void PlayerCore::set_now_playing(
    std::string video_id, std::string title, std::string channel_name, std::string thumbnail_url)
{
    NowPlaying now {std::move(video_id), std::move(title), std::move(channel_name), std::move(thumbnail_url)};
    // An unchanged value returns early, so the server is not told again.
    if (now == state_.now_playing) {
        return;
    }
    state_.now_playing = std::move(now);
    if (mpris_) {
        mpris_->set_now_playing(state_.now_playing);
    }
}

void PlayerCore::enable_mpris(std::string_view bus_name, std::string_view identity,
    std::function<void()> wake, std::string_view desktop_entry)
{
    if (mpris_tried_) {
        return;
    }
    // Set before the start, so a failed start is never tried again.
    mpris_tried_ = true;
    auto server = MprisServer::start(bus_name, identity, std::move(wake), desktop_entry);
    if (!server) {
        logger()->info("media controls are off: {}", server.error().message);
        return;
    }
    mpris_ = std::move(*server);
    mpris_->set_now_playing(state_.now_playing);
    publish_playback();
}

void PlayerCore::pump_media_controls(MediaControlHandler* owner)
{
    if (!mpris_) {
        return;
    }
    OwnControls own(*this);
    MediaControlHandler& target = owner != nullptr ? *owner : own;
    // For example, a duration of 60000 and a target of 63000 gives 60000, and -2000 gives 0; with
    // no known duration only the lower bound applies.
    const auto within_stream = [&](std::int64_t position_ms) {
        if (state_.duration_ms) {
            position_ms = std::min(position_ms, *state_.duration_ms);
        }
        return std::max<std::int64_t>(position_ms, 0);
    };
    for (const MediaCommand& command : mpris_->take_commands()) {
        // Taken per command, so a relative seek counts from the position left by the command
        // before it; offset_us / 1000 drops any fraction of a millisecond.
        const std::int64_t before_ms = state_.position_ms;
        switch (command.kind) {
        case MediaCommandKind::Play:
            target.play();
            break;
        case MediaCommandKind::Pause:
            target.pause();
            break;
        case MediaCommandKind::PlayPause:
            target.toggle_play();
            break;
        case MediaCommandKind::Seek:
            if (state_.can_seek) {
                target.seek_to_ms(within_stream(before_ms + command.offset_us / 1000));
            }
            break;
        case MediaCommandKind::SetPosition:
            if (state_.can_seek) {
                target.seek_to_ms(within_stream(command.position_us / 1000));
            }
            break;
        case MediaCommandKind::Stop:
            target.stop();
            break;
        case MediaCommandKind::Raise:
            target.raise();
            break;
        }
        // The desktop is told of a jump it asked for, and only when one happened (the owner
        // may have found the command unavailable).
        const bool seek
            = command.kind == MediaCommandKind::Seek || command.kind == MediaCommandKind::SetPosition;
        // The position moves only if the target really seeked and this player's refresh_state ran
        // for it.
        if (seek && state_.position_ms != before_ms) {
            mpris_->announce_seeked(state_.position_ms * 1000);
        }
    }
    publish_playback();
}

void PlayerCore::publish_playback()
{
    // No source, or stopped from media controls, reads as Stopped; otherwise the last refreshed
    // playing flag picks Playing or Paused.
    const PlaybackStatus status = !state_.has_source || stopped_ ? PlaybackStatus::Stopped
        : state_.playing                                         ? PlaybackStatus::Playing
                                                                 : PlaybackStatus::Paused;
    std::optional<std::int64_t> length_us;
    if (state_.duration_ms) {
        length_us = *state_.duration_ms * 1000;
    }
    // Only reached after mpris_ has been checked or just set; milliseconds become the microseconds
    // the server takes.
    mpris_->set_playback(status, state_.position_ms * 1000, length_us, state_.can_seek);
}

void PlayerCore::push_setting_change(SettingChange change)
{
    setting_changes_.push_back(std::move(change));
}

std::vector<SettingChange> PlayerCore::take_setting_changes()
{
    // Leaves the queue empty, so each change is handed out once.
    return std::exchange(setting_changes_, {});
}

} // namespace orvo::media
