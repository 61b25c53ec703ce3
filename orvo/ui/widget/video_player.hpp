#pragma once

#include "orvo/media/media_engine.hpp"
#include "orvo/media/player_core.hpp"
#include "orvo/ui/scene/image.hpp"
#include "orvo/ui/widget/video_player_state.hpp"
#include "orvo/ui/widget/widget.hpp"

#include <expected>
#include <optional>
#include <vector>

namespace orvo_ui::widget {

// The video surface with its controls: the current picture scaled to fit, and over it a
// seek bar with sponsor marks, a play/pause button, the time and a settings menu. The
// controls show on any pointer movement and hide again a while after it while playing.
// While the stream connects or fills its buffer a turning ring says so; a failed stream
// says why in plain words, with "Try again". A stream that cannot seek keeps its seek bar
// dimmed and ignores the seek keys.
// Playback itself is the player core's; this widget only draws it and turns input into
// its calls. UI thread only.
class VideoPlayer : public Widget {
public:
    // `engine` may be absent (no GStreamer): then nothing opens and the surface stays
    // black.
    [[nodiscard]] static VideoPlayer with_engine(
        VideoPlayerState initial, std::optional<orvo::media::MediaEngine> engine);

    // Replaces the engine; the open source and its picture are dropped.
    void set_engine(orvo::media::MediaEngine engine);

    [[nodiscard]] std::expected<void, orvo::media::MediaError> open(const orvo::media::MediaSource& source);
    // Drops the open stream, its picture and time at once, and shows the connecting ring
    // while the owner finds the next stream, until the next `open`, `show_unavailable` or
    // `close`.
    void await_stream();
    // Drops the open stream, its picture and time; the surface is black.
    void close();
    void play();
    void pause();
    void toggle_play();
    // Clamped to the stream: below 0 is 0, past the known duration is its end. Before the
    // stream is ready the seek is kept for it; a ready stream that cannot seek drops it.
    void seek_to_ms(std::int64_t position_ms);
    // Pauses at the start of the stream; media controls say Stopped until the next play.
    void stop();
    // Shows the controls and restarts their hide delay.
    void reveal_controls();

    // Says over the surface why nothing plays when there is no stream to open, with a
    // "Try again" button, until the next `open`, `await_stream` or `clear_failure`.
    void show_unavailable(PlayerFailure failure);
    // Forgets the owner's message and the engine's error, as when another stream is
    // being asked for.
    void clear_failure();
    // What the surface says instead of a video: the owner's message, else the engine's
    // failure of the open stream in plain words; none while the player can play.
    [[nodiscard]] std::optional<PlayerFailure> failure() const;
    // Whether the waiting ring shows: the stream connects or fills its buffer, and nothing
    // failed. Nothing moves but the ring meanwhile.
    [[nodiscard]] bool ring_turning() const;
    // Whether "Try again" was chosen since the last call.
    [[nodiscard]] bool take_retry_request();
    // The "Try again" button (layout pixels); meaningful while `failure` is set.
    Rect retry_button_rect() const;

    // Runs the media-control commands and publishes the playback state; once a frame.
    // With an `owner`, the commands go to it rather than to this player (see
    // `orvo::media::MediaControlHandler`).
    void pump_media_controls(orvo::media::MediaControlHandler* owner = nullptr);
    void set_now_playing(
        std::string video_id, std::string title, std::string channel_name, std::string thumbnail_url);
    // `wake` is called from the media-controls thread when a command arrives; see
    // `PlayerCore::enable_mpris` for the desktop entry.
    void enable_mpris(std::string_view bus_name, std::string_view identity, std::function<void()> wake = {},
        std::string_view desktop_entry = {});
    [[nodiscard]] std::vector<orvo::media::SettingChange> take_setting_changes();

    // Fractions outside [0, 1] are clamped into it; a mark with a value that is not
    // finite, or whose start is not before its end, is dropped.
    void set_sponsor_marks(std::vector<SponsorMark> marks);
    const std::vector<SponsorMark>& sponsor_marks() const { return marks_; }
    // Adds the menu, or replaces the one with the same id.
    void set_setting(PlayerSetting setting);
    const std::vector<PlayerSetting>& settings() const { return settings_; }
    bool settings_open() const { return menu_open_; }

    const VideoPlayerState& state() const { return state_; }
    // The open stream is in the state asked for with no seek under way (as of the last
    // `sync`, which has then taken its picture).
    bool settled() const { return core_.settled(); }
    std::optional<bool> toggle_state() const;
    // Stores the value; a value equal to the stored one changes nothing.
    void set_toggle_state(bool on);

    // The parts of the controls, for input and drawing (layout pixels).
    Rect seek_bar_rect() const;
    Rect play_button_rect() const;
    Rect settings_button_rect() const;
    // The row of one option of the open settings menu; none while it is closed.
    std::optional<Rect> menu_option_rect(std::size_t menu, std::size_t option) const;

    std::string_view widget_name() const override { return "VideoPlayer"; }

    void sync(widget::FrameContext& ctx) override;
    std::expected<layout::NodeId, layout::LayoutError> build_layout(
        layout::LayoutTree& tree, widget::FrameContext& ctx) override;
    void apply_layout(const layout::LayoutTree& tree, layout::NodeId node, double x, double y) override;
    void draw(scene::Scene& scene, widget::FrameContext& ctx) override;
    Rect bounds() const override { return bounds_; }

    void handle_event(const input::Event& event, EventContext& ctx, layout::NodeId node) override;
    bool wants_pointer_capture() const override { return dragging_; }
    std::optional<CursorShape> cursor_shape(Point point) const override;
    std::optional<AccessNode> accessibility() const override;
    // Its controls: play or pause, back and forward, the settings menu, and the position; while
    // a stream failed, "Try again".
    std::vector<AccessNode> accessibility_parts() const override;
    bool perform_part_action(std::size_t part, const Action& action) override;

    bool is_focusable() const override { return true; }
    void set_focus(bool focused) override;
    bool has_focus() const override { return state_.focused; }

    bool needs_animation_frame() const override;
    std::optional<Deadline> next_wake_deadline() const override;
    bool needs_redraw() const override { return state_.redraw || ring_moved_; }
    // Only the ring's square while nothing but the ring moved.
    void collect_damage(std::vector<Rect>& damage) const override;
    void mark_drawn() override
    {
        state_.redraw = false;
        ring_moved_ = false;
    }
    bool is_layout_dirty() const override { return false; }

private:
    VideoPlayer(VideoPlayerState initial, std::optional<orvo::media::MediaEngine> engine);

    void refresh_playback();
    void take_picture();
    void hide_controls_when_due(Deadline now);
    void seek_to_fraction(double fraction);
    // Answers whether the press was taken.
    bool press_at(Point point);
    bool key_press(const input::KeyPress& key);
    void choose_option(std::size_t menu, std::size_t option);
    void draw_controls(scene::Scene& scene, widget::FrameContext& ctx) const;
    void draw_menu(scene::Scene& scene, widget::FrameContext& ctx) const;

    void request_retry();
    // Moves the position as the arrow keys do.
    void step_seek(bool forward);
    void draw_failure(scene::Scene& scene, const PlayerFailure& failure, widget::FrameContext& ctx) const;
    // What the waiting ring says; none while nothing is awaited.
    [[nodiscard]] std::optional<std::string> waiting_text() const;
    // The square the waiting ring turns in.
    Rect ring_rect() const;
    void draw_waiting(scene::Scene& scene, const std::string& text, widget::FrameContext& ctx) const;

    orvo::media::PlayerCore core_;
    VideoPlayerState state_;
    std::optional<PlayerFailure> unavailable_;
    // The owner asks for the next stream: the connecting ring shows with nothing open.
    bool awaiting_ = false;
    bool wake_installed_ = false;
    bool retry_requested_ = false;
    // The ring's step (steps since the clock's epoch) drawn last, and whether it moved since.
    std::int64_t ring_step_ = -1;
    bool ring_moved_ = false;
    std::optional<scene::Image> picture_;
    std::uint64_t picture_serial_ = 0;
    std::vector<SponsorMark> marks_;
    std::vector<PlayerSetting> settings_;
    Rect bounds_;
    std::optional<Deadline> hide_at_;
    bool menu_open_ = false;
    bool dragging_ = false;
};

} // namespace orvo_ui::widget
