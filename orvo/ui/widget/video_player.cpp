/*
 * A video surface that drives a media core, copies the core's playback state into the widget
 * state, and draws the newest frame fitted and centred with controls over it: a seek bar with
 * sponsor stretches, play/pause, the time and a settings menu. Each frame, sync installs the wake
 * callback, lets the core take in news, copies the state, takes a new picture by serial, hides
 * idle controls and advances the waiting ring. A failure comes from show_unavailable or from the
 * engine's error and replaces everything with a message and a "Try again" button. A press on that
 * button is only recorded, for take_retry_request to collect. state_.redraw damages the whole
 * surface, while ring_moved_ damages the ring's square alone.
 */
#include "orvo/ui/widget/video_player.hpp"

#include "orvo/base/format/format.hpp"
#include "orvo/ui/scene/argb_image.hpp"
#include "orvo/ui/widget/node_rect.hpp"
#include "orvo/ui/widget/pointer_clip.hpp"
#include "orvo/ui/widget/stream_failure_words.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvo_ui::widget {

namespace {

using color::Color;
using Clock = std::chrono::steady_clock;

constexpr double kSeekInset = 12.0; // from the left and right edges
constexpr double kSeekFromBottom = 44.0; // the bar's centre line above the bottom edge
constexpr double kSeekThickness = 4.0;
constexpr double kSeekHitHalf = 8.0; // pointer reach above and below the centre line
// The buttons are placed kButtonFromBottom above the bottom edge, so they span from 36 to 4 units
// above it, below the seek bar's line at 44.
constexpr double kButton = 32.0;
constexpr double kButtonFromBottom = 36.0;
constexpr double kMenuWidth = 180.0;
constexpr double kMenuRow = 28.0;
constexpr double kMenuGap = 20.0; // between the menu and the settings button, clear of the seek bar
// Each arrow key press seeks 5 seconds forwards or back.
constexpr std::int64_t kKeySeekMs = 5000;
constexpr double kFailureWidth = 420.0; // the widest the failure's text column gets
constexpr double kRetryWidth = 120.0;
constexpr double kRetryHeight = 34.0;
constexpr double kRingRadius = 18.0;
constexpr double kRingWidth = 3.5;
constexpr double kRingTurnSeconds = 1.1; // one turn of the waiting ring
// The places of the ring's arc in one turn: it moves about 22 times a second, smooth to the
// eye, and redraws only its own square.
constexpr int kRingSteps = 24;
// The step is converted to the steady clock's own duration, so sync can divide the time since the
// clock's epoch by it to count steps.
constexpr auto kRingStep = std::chrono::duration_cast<Clock::duration>(
    std::chrono::duration<double>(kRingTurnSeconds / kRingSteps));
const Color kPlayed {1.0f, 0.0f, 0.2f, 1.0f};

// The rectangle is half-open: a point on its right or bottom edge is outside.
bool inside(const Rect& rect, Point p)
{
    return p.x >= rect.x0 && p.x < rect.x1 && p.y >= rect.y0 && p.y < rect.y1;
}

// The largest rectangle of the picture's aspect ratio inside the box, centred.
Rect fit(const Rect& box, int width, int height)
{
    // The smaller of the two scale factors is taken, so the whole picture fits. A zero size counts
    // as 1 to avoid dividing by zero. A 1920×1080 frame in an 800×600 box gives factors 0.417 and
    // 0.556, so it becomes 800×450, placed 75 units down.
    const double factor = std::min(box.width() / std::max(width, 1), box.height() / std::max(height, 1));
    const double w = std::max(width, 1) * factor;
    const double h = std::max(height, 1) * factor;
    return Rect::from_size(box.x0 + (box.width() - w) / 2.0, box.y0 + (box.height() - h) / 2.0, w, h);
}

// A mark with a non-finite end is dropped. Other marks are clamped to 0..1 and kept only if they
// remain non-empty: {-0.2, 0.1} becomes {0, 0.1}, and {0.5, 0.5} is dropped.
std::optional<SponsorMark> sanitized(SponsorMark mark)
{
    if (!std::isfinite(mark.start) || !std::isfinite(mark.end)) {
        return std::nullopt;
    }
    mark.start = std::clamp(mark.start, 0.0f, 1.0f);
    mark.end = std::clamp(mark.end, 0.0f, 1.0f);
    if (mark.start >= mark.end) {
        return std::nullopt;
    }
    return mark;
}

// A negative position counts as 0 seconds, and the division truncates, so 59 999 ms reads as 59.
std::uint64_t whole_seconds(std::int64_t ms)
{
    return static_cast<std::uint64_t>(std::max<std::int64_t>(ms, 0) / 1000);
}

} // namespace

// The core starts from the initial playback state with the optional engine, and the widget keeps
// the rest of that state.
VideoPlayer::VideoPlayer(VideoPlayerState initial, std::optional<orvo::media::MediaEngine> engine)
    : core_(initial.playback, std::move(engine))
    , state_(std::move(initial))
{ }

VideoPlayer VideoPlayer::with_engine(VideoPlayerState initial, std::optional<orvo::media::MediaEngine> engine)
{
    return VideoPlayer(std::move(initial), std::move(engine));
}

// Resetting picture_serial_ to 0 lets take_picture accept the new engine's frames. The frame size
// stays 0 until a picture arrives.
void VideoPlayer::set_engine(orvo::media::MediaEngine engine)
{
    core_.set_engine(std::move(engine));
    picture_.reset();
    picture_serial_ = 0;
    state_.frame_width = 0;
    state_.frame_height = 0;
    refresh_playback();
    state_.redraw = true;
}

std::expected<void, orvo::media::MediaError> VideoPlayer::open(const orvo::media::MediaSource& source)
{
    // Picture, failure and waiting are reset only when the open succeeds. A failed open keeps what
    // was shown but still refreshes the state and redraws.
    auto opened = core_.open(source);
    if (opened) {
        picture_.reset();
        picture_serial_ = 0;
        state_.frame_width = 0;
        state_.frame_height = 0;
        unavailable_.reset();
        awaiting_ = false;
    }
    refresh_playback();
    state_.redraw = true;
    return opened;
}

// close clears awaiting_, so it must run first. awaiting_ then makes waiting_text show
// "Connecting…" before any source exists.
void VideoPlayer::await_stream()
{
    close();
    awaiting_ = true;
}

void VideoPlayer::close()
{
    core_.close();
    picture_.reset();
    picture_serial_ = 0;
    state_.frame_width = 0;
    state_.frame_height = 0;
    unavailable_.reset();
    awaiting_ = false;
    menu_open_ = false;
    dragging_ = false;
    refresh_playback();
    state_.redraw = true;
}

void VideoPlayer::play()
{
    core_.play();
    refresh_playback();
    // Playing starts the controls' hide delay.
    reveal_controls();
}

void VideoPlayer::pause()
{
    core_.pause();
    refresh_playback();
    // Paused, the controls stay until playing starts again.
    reveal_controls();
}

void VideoPlayer::toggle_play()
{
    if (state_.playback.playing) {
        pause();
    } else {
        play();
    }
}

void VideoPlayer::seek_to_ms(std::int64_t position_ms)
{
    // The target is clamped at 0 below and, when the duration is known, at the duration above.
    // Stepping back 5 s from 3 s lands at 0; with no known duration there is no upper limit.
    std::int64_t target = std::max<std::int64_t>(position_ms, 0);
    if (state_.playback.duration_ms) {
        target = std::min(target, *state_.playback.duration_ms);
    }
    core_.seek_to_ms(target);
    refresh_playback();
}

void VideoPlayer::stop()
{
    core_.stop();
    refresh_playback();
    reveal_controls();
}

void VideoPlayer::reveal_controls()
{
    // Every call pushes the hide deadline out by the full delay, but it redraws only when the
    // controls were hidden.
    hide_at_ = Clock::now() + state_.controls_hide_delay;
    if (!state_.controls_visible) {
        state_.controls_visible = true;
        state_.redraw = true;
    }
}

void VideoPlayer::show_unavailable(PlayerFailure failure)
{
    awaiting_ = false;
    // awaiting_ is cleared so the ring stops. Showing an equal failure again causes no redraw.
    if (unavailable_ != failure) {
        unavailable_ = std::move(failure);
        state_.redraw = true;
    }
}

// Both sources of failure are cleared, this widget's own and the engine's error, so failure()
// answers none afterwards unless the engine reports a new error.
void VideoPlayer::clear_failure()
{
    if (unavailable_) {
        unavailable_.reset();
        state_.redraw = true;
    }
    core_.clear_error();
    refresh_playback();
}

// The widget's own failure wins over the engine's. An engine error counts only while a source is
// open, and stream_failure_words turns it into words on each call.
std::optional<PlayerFailure> VideoPlayer::failure() const
{
    if (unavailable_) {
        return unavailable_;
    }
    if (state_.playback.has_source && state_.playback.error) {
        return stream_failure_words(*state_.playback.error);
    }
    return std::nullopt;
}

bool VideoPlayer::take_retry_request()
{
    // The flag is read and cleared at once, so each retry request is reported only once.
    return std::exchange(retry_requested_, false);
}

void VideoPlayer::request_retry()
{
    retry_requested_ = true;
    state_.redraw = true;
}

Rect VideoPlayer::retry_button_rect() const
{
    // The text column is at most 420 units wide, 48 narrower than the surface, and never negative:
    // a surface 300 wide gives 252. The button's left edge starts the column, and draw_failure
    // uses the same width.
    const double width = std::min(kFailureWidth, std::max(bounds_.width() - 48.0, 0.0));
    const double left = bounds_.center().x - width / 2.0;
    return Rect::from_size(left, bounds_.center().y + 30.0, kRetryWidth, kRetryHeight);
}

void VideoPlayer::pump_media_controls(orvo::media::MediaControlHandler* owner)
{
    core_.pump_media_controls(owner);
    refresh_playback();
}

void VideoPlayer::set_now_playing(
    std::string video_id, std::string title, std::string channel_name, std::string thumbnail_url)
{
    core_.set_now_playing(
        std::move(video_id), std::move(title), std::move(channel_name), std::move(thumbnail_url));
    refresh_playback();
}

void VideoPlayer::enable_mpris(std::string_view bus_name, std::string_view identity,
    std::function<void()> wake, std::string_view desktop_entry)
{
    core_.enable_mpris(bus_name, identity, std::move(wake), desktop_entry);
}

std::vector<orvo::media::SettingChange> VideoPlayer::take_setting_changes()
{
    return core_.take_setting_changes();
}

void VideoPlayer::set_sponsor_marks(std::vector<SponsorMark> marks)
{
    std::vector<SponsorMark> kept;
    kept.reserve(marks.size());
    for (const SponsorMark& mark : marks) {
        if (auto clean = sanitized(mark)) {
            kept.push_back(*clean);
        }
    }
    // A redraw is asked for only when the sanitized list differs from the one already held.
    if (kept != marks_) {
        marks_ = std::move(kept);
        state_.redraw = true;
    }
}

// A setting replaces the one with the same id, or else is appended. An identical setting returns
// without a redraw. The stable sort by order keeps settings with equal order in insertion order,
// and menu positions follow that order.
void VideoPlayer::set_setting(PlayerSetting setting)
{
    auto same
        = std::find_if(settings_.begin(), settings_.end(), [&](const auto& s) { return s.id == setting.id; });
    if (same != settings_.end()) {
        if (*same == setting) {
            return;
        }
        *same = std::move(setting);
    } else {
        settings_.push_back(std::move(setting));
    }
    std::stable_sort(
        settings_.begin(), settings_.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
    state_.redraw = true;
}

// This answers none until set_toggle_state has once changed the value.
std::optional<bool> VideoPlayer::toggle_state() const
{
    if (!state_.toggle_set) {
        return std::nullopt;
    }
    return state_.toggle;
}

void VideoPlayer::set_toggle_state(bool on)
{
    // Setting the value already held leaves toggle_set as it was, even on the first call.
    if (on == state_.toggle) {
        return;
    }
    state_.toggle = on;
    state_.toggle_set = true;
    state_.redraw = true;
}

void VideoPlayer::refresh_playback()
{
    // The state is copied only when it differs, so an unchanged core causes no redraw.
    if (state_.playback != core_.state()) {
        state_.playback = core_.state();
        state_.redraw = true;
    }
}

void VideoPlayer::take_picture()
{
    const orvo::media::VideoFrame* frame = core_.frame();
    // A frame is taken only when its serial changed. A frame whose pixels cannot become an image
    // is skipped without recording its serial, so the next sync tries it again.
    if (frame == nullptr || frame->serial == picture_serial_) {
        return;
    }
    auto image = scene::image_from_argb32(frame->width, frame->height, frame->pixels);
    if (!image) {
        return;
    }
    picture_ = std::move(*image);
    picture_serial_ = frame->serial;
    state_.frame_width = frame->width;
    state_.frame_height = frame->height;
    state_.redraw = true;
}

void VideoPlayer::hide_controls_when_due(Deadline now)
{
    // The controls stay while paused, while the menu is open and during a seek drag. hide_at_ is
    // cleared once they hide, so the deadline stops waking the loop.
    if (!state_.controls_visible || !state_.playback.playing || menu_open_ || dragging_) {
        return;
    }
    if (hide_at_ && now >= *hide_at_) {
        state_.controls_visible = false;
        hide_at_.reset();
        state_.redraw = true;
    }
}

void VideoPlayer::sync(widget::FrameContext& ctx)
{
    // The engine wakes the loop for what it hears, so an idle window shows a failure or a
    // picture as soon as it comes.
    if (!wake_installed_ && ctx.wake) {
        core_.set_wake(ctx.wake);
        wake_installed_ = true;
    }
    if (core_.sync()) {
        state_.redraw = true;
    }
    refresh_playback();
    take_picture();
    hide_controls_when_due(Clock::now());
    // The waiting ring moves at its own pace (its next step is a wake-up deadline).
    if (ring_turning()) {
        // The step number counts kRingStep intervals since the clock's epoch, so all players agree
        // on it. ring_moved_ is set only when the number changes, not on every sync.
        const auto step = Clock::now().time_since_epoch() / kRingStep;
        if (step != ring_step_) {
            ring_step_ = step;
            ring_moved_ = true;
        }
    }
}

bool VideoPlayer::ring_turning() const
{
    // The ring turns only while something is awaited and no failure is shown, which is the same
    // test draw uses to choose the ring.
    return waiting_text() && !failure();
}

Rect VideoPlayer::ring_rect() const
{
    const Point c = bounds_.center();
    const Point ring {c.x, c.y - 12.0};
    // The dark disc under the ring, with a pixel for its smoothed edge.
    const double reach = kRingRadius + 11.0;
    return Rect {ring.x - reach, ring.y - reach, ring.x + reach, ring.y + reach};
}

// A full redraw already covers the ring, so the ring's square is added only when nothing else
// changed.
void VideoPlayer::collect_damage(std::vector<Rect>& damage) const
{
    if (state_.redraw) {
        damage.push_back(bounds_);
    } else if (ring_moved_) {
        damage.push_back(ring_rect());
    }
}

std::expected<layout::NodeId, layout::LayoutError> VideoPlayer::build_layout(
    layout::LayoutTree& tree, widget::FrameContext& ctx)
{
    layout::Style style;
    // The surface fills its container both ways, and it is not measured.
    style.size = {layout::Dimension::percent(1.0f), layout::Dimension::percent(1.0f)};
    auto node = tree.new_leaf(style);
    if (node) {
        register_node(ctx, *node, *this);
    }
    return node;
}

void VideoPlayer::apply_layout(const layout::LayoutTree& tree, layout::NodeId node, double x, double y)
{
    move_bounds(bounds_, state_.redraw, node_rect(tree, node, x, y));
}

// The bar is centred 44 units above the bottom, 4 thick and 12 in from each side. On a 640×360
// surface at the origin it spans x 12..628 and y 314..318.
Rect VideoPlayer::seek_bar_rect() const
{
    const double y = bounds_.y1 - kSeekFromBottom;
    return Rect {
        bounds_.x0 + kSeekInset, y - kSeekThickness / 2.0, bounds_.x1 - kSeekInset, y + kSeekThickness / 2.0};
}

Rect VideoPlayer::play_button_rect() const
{
    return Rect::from_size(bounds_.x0 + 8.0, bounds_.y1 - kButtonFromBottom, kButton, kButton);
}

Rect VideoPlayer::settings_button_rect() const
{
    return Rect::from_size(bounds_.x1 - 8.0 - kButton, bounds_.y1 - kButtonFromBottom, kButton, kButton);
}

// With two settings showing 3 and 2 options, the row counts are 4 and 3, 7 in all. Option 1 of the
// second menu is row 4+1+1 = 6, at 6×28 below a top that is 20 + 7×28 above the button. Options
// beyond max_visible get no rectangle.
std::optional<Rect> VideoPlayer::menu_option_rect(std::size_t menu, std::size_t option) const
{
    if (!menu_open_ || menu >= settings_.size()) {
        return std::nullopt;
    }
    // Menus stack upwards from the settings button, the first at the top; each has a
    // title row and its visible options.
    auto rows_of
        = [](const PlayerSetting& s) { return 1 + std::min<std::size_t>(s.options.size(), s.max_visible); };
    std::size_t total = 0;
    for (const auto& s : settings_) {
        total += rows_of(s);
    }
    // rows_of minus one is the number of visible options, so any index at or past it gets none.
    if (option >= rows_of(settings_[menu]) - 1) {
        return std::nullopt;
    }
    std::size_t row = 0;
    for (std::size_t i = 0; i < menu; ++i) {
        row += rows_of(settings_[i]);
    }
    row += 1 + option;
    const Rect button = settings_button_rect();
    const double top = button.y0 - kMenuGap - static_cast<double>(total) * kMenuRow;
    return Rect::from_size(
        button.x1 - kMenuWidth, top + static_cast<double>(row) * kMenuRow, kMenuWidth, kMenuRow);
}

void VideoPlayer::seek_to_fraction(double fraction)
{
    // The press is ignored without a known duration or when the stream cannot seek.
    if (!state_.playback.duration_ms || !state_.playback.can_seek) {
        return;
    }
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    // A fraction of 0.25 of 200 000 ms rounds to a seek to 50 000 ms.
    seek_to_ms(
        static_cast<std::int64_t>(std::llround(clamped * static_cast<double>(*state_.playback.duration_ms))));
}

void VideoPlayer::choose_option(std::size_t menu, std::size_t option)
{
    // menu must be a valid index, as in press_at's loop. The menu always closes, but a change is
    // queued for take_setting_changes only when the choice differs.
    PlayerSetting& setting = settings_[menu];
    menu_open_ = false;
    state_.redraw = true;
    if (setting.selected != option) {
        setting.selected = option;
        core_.push_setting_change({setting.id, option});
    }
}

bool VideoPlayer::press_at(Point p)
{
    // While a failure shows, every press inside the surface is taken so nothing behind it acts,
    // and only a press on the retry button requests a retry.
    if (failure()) {
        // Nothing plays: the only control is "Try again".
        if (inside(retry_button_rect(), p)) {
            request_retry();
        }
        return true;
    }
    // Menu rows are tested first, so a row lying over the seek bar or the picture wins the press.
    if (menu_open_) {
        for (std::size_t m = 0; m < settings_.size(); ++m) {
            for (std::size_t o = 0; o < settings_[m].options.size(); ++o) {
                const auto row = menu_option_rect(m, o);
                if (row && inside(*row, p)) {
                    choose_option(m, o);
                    return true;
                }
            }
        }
    }
    // Any other press closes the menu. was_open remembers it was open, so the settings button
    // toggles the menu and a press on the picture only closes it without toggling play.
    const bool was_open = menu_open_;
    if (menu_open_) {
        menu_open_ = false;
        state_.redraw = true;
    }
    if (state_.controls_visible) {
        if (inside(play_button_rect(), p)) {
            toggle_play();
            return true;
        }
        if (inside(settings_button_rect(), p)) {
            // The menu opens only if it was closed and there are settings; a press while it is
            // open closes it.
            menu_open_ = !was_open && !settings_.empty();
            state_.redraw = true;
            return true;
        }
        const Rect bar = seek_bar_rect();
        const double centre = (bar.y0 + bar.y1) / 2.0;
        // The hit zone reaches 8 units above and below the centre line, wider than the 4-unit bar,
        // and includes both ends.
        if (p.x >= bar.x0 && p.x <= bar.x1 && std::abs(p.y - centre) <= kSeekHitHalf) {
            // A stream that cannot seek takes the press and stays where it is.
            if (state_.playback.can_seek) {
                dragging_ = true;
                seek_to_fraction((p.x - bar.x0) / std::max(bar.width(), 1.0));
            }
            return true;
        }
    }
    // A press on the picture itself toggles play, unless that press only closed the menu.
    if (!was_open) {
        toggle_play();
    }
    return true;
}

void VideoPlayer::step_seek(bool forward)
{
    seek_to_ms(state_.playback.position_ms + (forward ? kKeySeekMs : -kKeySeekMs));
}

bool VideoPlayer::key_press(const input::KeyPress& key)
{
    // Keys with Ctrl, Alt or Super are left for shortcuts elsewhere.
    if (key.modifiers.ctrl || key.modifiers.alt || key.modifiers.super) {
        return false;
    }
    if (key.key.is(input::NamedKey::Escape) && menu_open_) {
        menu_open_ = false;
        state_.redraw = true;
        return true;
    }
    // Only the arrows act on repeat, so holding Space does not flip play on and off.
    if (key.repeat && !key.key.is(input::NamedKey::ArrowLeft) && !key.key.is(input::NamedKey::ArrowRight)) {
        return false;
    }
    // With a failure shown, Enter or Space retries; every other key passes on.
    if (failure()) {
        if (key.key.is(input::NamedKey::Enter) || key.key.is(input::NamedKey::Space)) {
            request_retry();
            return true;
        }
        return false;
    }
    if (key.key.is(input::NamedKey::Space) || key.key.text() == "k") {
        toggle_play();
    } else if (key.key.is(input::NamedKey::ArrowLeft) && state_.playback.can_seek) {
        step_seek(false);
    } else if (key.key.is(input::NamedKey::ArrowRight) && state_.playback.can_seek) {
        step_seek(true);
    } else {
        return false;
    }
    reveal_controls();
    return true;
}

void VideoPlayer::handle_event(const input::Event& event, EventContext& ctx, layout::NodeId node)
{
    // A scale of zero or less counts as 1. Positions are divided by the scale into layout units
    // before any hit test.
    const double scale = ctx.scale > 0.0 ? ctx.scale : 1.0;
    if (const auto* move = std::get_if<input::PointerMove>(&event)) {
        const Point p {move->position.x / scale, move->position.y / scale};
        if (dragging_) {
            const Rect bar = seek_bar_rect();
            seek_to_fraction((p.x - bar.x0) / std::max(bar.width(), 1.0));
        }
        // Any movement over the surface shows the controls and restarts the hide delay.
        if (inside(bounds_, p)) {
            reveal_controls();
        }
        return;
    }
    if (const auto* press = std::get_if<input::PointerPress>(&event)) {
        const Point p {press->position.x / scale, press->position.y / scale};
        if (ctx.handled || press->button != input::PointerButton::Primary || !inside(bounds_, p)) {
            return;
        }
        reveal_controls();
        if (press_at(p)) {
            ctx.handled = true;
            ctx.target = node;
        }
        return;
    }
    if (const auto* release = std::get_if<input::PointerRelease>(&event)) {
        // A release ends a drag and restarts the hide delay from that moment.
        if (release->button == input::PointerButton::Primary && dragging_) {
            dragging_ = false;
            reveal_controls();
            ctx.handled = true;
        }
        return;
    }
    if (const auto* key = std::get_if<input::KeyPress>(&event)) {
        // Keys are taken only while the surface has focus and nothing earlier claimed them.
        if (state_.focused && !ctx.handled && key_press(*key)) {
            ctx.handled = true;
        }
    }
}

std::optional<CursorShape> VideoPlayer::cursor_shape(Point point) const
{
    if (!inside(bounds_, point)) {
        return std::nullopt;
    }
    return CursorShape::Pointer;
}

void VideoPlayer::set_focus(bool focused)
{
    if (focused != state_.focused) {
        state_.focused = focused;
        state_.redraw = true;
    }
}

bool VideoPlayer::needs_animation_frame() const
{
    // Pictures come while playing; while the stream connects or fills its buffer the engine
    // wakes the loop for what changes, and the ring asks for its steps by deadline.
    return state_.playback.has_source && state_.playback.playing && !waiting_text();
}

std::optional<Deadline> VideoPlayer::next_wake_deadline() const
{
    std::optional<Deadline> soonest;
    // The hide deadline counts only while the controls show during playback, matching
    // hide_controls_when_due.
    if (state_.controls_visible && state_.playback.playing) {
        soonest = hide_at_;
    }
    // A stream that stops moving is given up at its stall deadline, also when nothing else
    // wakes the loop.
    if (const auto stall = core_.stall_deadline(); stall && (!soonest || *stall < *soonest)) {
        soonest = stall;
    }
    if (ring_turning()) {
        // The next step starts (ring_step_ + 1) steps after the clock's epoch, which is the same
        // count sync uses, so the wake lands on the step change.
        const Deadline next {(ring_step_ + 1) * kRingStep};
        if (!soonest || next < *soonest) {
            soonest = next;
        }
    }
    return soonest;
}

// awaiting_ shows "Connecting…" before a source exists, unless a failure is set. Otherwise, no
// source or an engine error means no text. Buffering at 37 reads "Buffering… 37%", a negative
// percent reads 0%, and 100 or more reads "Loading…".
std::optional<std::string> VideoPlayer::waiting_text() const
{
    if (awaiting_ && !unavailable_) {
        return "Connecting…";
    }
    if (!state_.playback.has_source || state_.playback.error) {
        return std::nullopt;
    }
    switch (state_.playback.wait) {
    case orvo::media::StreamWait::Connecting:
        return "Connecting…";
    case orvo::media::StreamWait::Buffering:
        if (state_.playback.buffering_percent < 100) {
            return fmt::format("Buffering… {}%", std::max(state_.playback.buffering_percent, 0));
        }
        return "Loading…";
    case orvo::media::StreamWait::None:
        break;
    }
    return std::nullopt;
}

void VideoPlayer::draw(scene::Scene& scene, widget::FrameContext& ctx)
{
    if (bounds_.is_empty()) {
        return;
    }
    // The black fill shows as bars wherever the fitted picture leaves room.
    scene.fill_rounded_rect(bounds_, 0.0, Color::black());
    const auto failed = failure();
    // Why nothing plays is said on black, not over the last picture.
    if (picture_ && !failed) {
        scene.draw_image(*picture_, fit(bounds_, picture_->width(), picture_->height()),
            scene::ClipShape::rectangle(bounds_), scene::ImageMotion::Video);
    }
    // A failure replaces both the waiting ring and the controls.
    if (failed) {
        draw_failure(scene, *failed, ctx);
    } else {
        if (const auto waiting = waiting_text()) {
            draw_waiting(scene, *waiting, ctx);
        }
        if (state_.controls_visible) {
            draw_controls(scene, ctx);
        }
    }
    if (state_.focused) {
        scene.stroke_rounded_rect(bounds_.inset(1.0), 0.0, 2.0, ctx.theme.accent);
    }
}

// A column in the middle of the surface: an info icon, the headline, the reason
// (up to three lines) and the "Try again" button under them.
void VideoPlayer::draw_failure(
    scene::Scene& scene, const PlayerFailure& failure, widget::FrameContext& ctx) const
{
    (void)ctx;
    const Rect button = retry_button_rect();
    // This matches retry_button_rect's width, so the text column and the button share a left edge.
    const double width = std::min(kFailureWidth, std::max(bounds_.width() - 48.0, 0.0));
    const double left = button.x0;
    // The column starts 86 above the centre: the icon at top, the title 32 below it, the reason 58
    // below, and the button 116 below, at centre + 30.
    const double top = bounds_.center().y - 86.0;
    const Color dim = Color::white().with_alpha(0.72f);
    scene.draw_icon(icon::Icon::Info, Rect::from_size(left, top, 24.0, 24.0), dim);

    text::TextStyle title_style;
    title_style.size = 16.0f;
    title_style.weight = text::FontWeight::Semibold;
    title_style.wrap_width = static_cast<float>(width);
    title_style.overflow = text::Overflow::Ellipsis;
    title_style.max_lines = 1;
    scene.draw_text(failure.title, title_style, {left, top + 32.0}, Color::white());

    text::TextStyle detail_style;
    detail_style.size = 12.5f;
    detail_style.wrap_width = static_cast<float>(width);
    detail_style.overflow = text::Overflow::Ellipsis;
    detail_style.max_lines = 3;
    scene.draw_text(failure.detail, detail_style, {left, top + 58.0}, dim);

    scene.fill_rounded_rect(button, kRetryHeight / 2.0, Color::white().with_alpha(0.16f));
    text::TextStyle button_style;
    button_style.size = 13.0f;
    button_style.weight = text::FontWeight::Semibold;
    scene.draw_text("Try again", button_style, {button.x0 + 28.0, button.y0 + 8.0}, Color::white());
}

// A ring in the middle of the surface with a turning arc, and what is awaited under it.
void VideoPlayer::draw_waiting(scene::Scene& scene, const std::string& text, widget::FrameContext& ctx) const
{
    const Point c = bounds_.center();
    const Point ring {c.x, c.y - 12.0};
    scene.fill_circle(ring, kRingRadius + 10.0, Color::black().with_alpha(0.45f));
    scene.stroke_circle(ring, kRingRadius, kRingWidth, Color::white().with_alpha(0.25f));
    double turn = 0.0;
    if (!ctx.still) {
        // The step within the turn sets the angle: step 30 is step 6 of 24, a quarter turn. The
        // arc spans a further quarter turn, and a still frame fixes it at 0.
        turn = static_cast<double>(ring_step_ % kRingSteps) / kRingSteps * 2.0 * std::numbers::pi;
    }
    scene::Path arc;
    arc.arc(ring.x, ring.y, kRingRadius, turn, turn + std::numbers::pi / 2.0);
    scene.stroke_path(std::move(arc), kRingWidth, Color::white());

    text::TextStyle style;
    style.size = 13.0f;
    style.weight = text::FontWeight::Medium;
    // The label is centred by its measured width, 16 units below the ring's edge.
    const auto size = ctx.text.measure(text, style);
    scene.draw_text(
        text, style, {c.x - size.width / 2.0, ring.y + kRingRadius + 16.0}, Color::white().with_alpha(0.85f));
}

void VideoPlayer::draw_controls(scene::Scene& scene, widget::FrameContext& ctx) const
{
    // The shade covers the bottom 80 units, or less on a shorter surface, fading from transparent
    // to 70% black behind the controls.
    const Rect shade {bounds_.x0, std::max(bounds_.y0, bounds_.y1 - 80.0), bounds_.x1, bounds_.y1};
    scene.fill_rounded_rect(shade, 0.0,
        scene::LinearGradient {{shade.x0, shade.y0}, {shade.x0, shade.y1}, Color::black().with_alpha(0.0f),
            Color::black().with_alpha(0.7f)});

    const Rect bar = seek_bar_rect();
    const bool seekable = state_.playback.can_seek;
    scene.fill_rounded_rect(bar, 2.0, Color::white().with_alpha(seekable ? 0.3f : 0.15f));
    // Sponsor stretches are drawn over the track and before the played part, so the played fill
    // covers them up to the knob.
    for (const SponsorMark& mark : marks_) {
        const Rect stretch {
            bar.x0 + bar.width() * mark.start, bar.y0, bar.x0 + bar.width() * mark.end, bar.y1};
        scene.fill_rounded_rect(stretch, 0.0, mark.color);
    }
    const auto duration = state_.playback.duration_ms;
    double played = 0.0;
    // An unknown duration or a duration of 0 leaves the played part at 0, which avoids dividing by
    // zero.
    if (duration && *duration > 0) {
        played = std::clamp(
            static_cast<double>(state_.playback.position_ms) / static_cast<double>(*duration), 0.0, 1.0);
    }
    const double knob_x = bar.x0 + bar.width() * played;
    // A stream that cannot seek shows how far it played, with no knob to take.
    scene.fill_rounded_rect(
        Rect {bar.x0, bar.y0, knob_x, bar.y1}, 2.0, seekable ? kPlayed : Color::white().with_alpha(0.5f));
    if (seekable) {
        scene.fill_circle({knob_x, (bar.y0 + bar.y1) / 2.0}, 6.0, kPlayed);
    }

    const Rect play = play_button_rect();
    const Point c = play.center();
    // Two bars are drawn while playing and a triangle otherwise.
    if (state_.playback.playing) {
        scene.fill_rounded_rect(Rect {c.x - 7.0, c.y - 8.0, c.x - 2.0, c.y + 8.0}, 1.0, Color::white());
        scene.fill_rounded_rect(Rect {c.x + 2.0, c.y - 8.0, c.x + 7.0, c.y + 8.0}, 1.0, Color::white());
    } else {
        scene::Path triangle;
        triangle.move_to(c.x - 6.0, c.y - 9.0).line_to(c.x - 6.0, c.y + 9.0).line_to(c.x + 9.0, c.y).close();
        scene.fill_path(std::move(triangle), Color::white());
    }

    // With nothing open there is no time to tell.
    if (state_.playback.has_source) {
        // The position and duration are cut to whole seconds before formatting, so 61 500 ms shows
        // as 61 seconds.
        std::string time = orvo::format::timecode(whole_seconds(state_.playback.position_ms));
        if (duration) {
            time += " / " + orvo::format::timecode(whole_seconds(*duration));
        }
        text::TextStyle style;
        style.size = 12.5f;
        scene.draw_text(std::move(time), style, {play.x1 + 8.0, play.y0 + 8.0}, Color::white());
    }

    // The gear, and with it the menu, appears only when there is at least one setting.
    if (!settings_.empty()) {
        const Rect gear = settings_button_rect();
        scene.draw_icon(icon::Icon::Settings, gear.inset(6.0), Color::white());
        if (menu_open_) {
            draw_menu(scene, ctx);
        }
    }
}

void VideoPlayer::draw_menu(scene::Scene& scene, widget::FrameContext& ctx) const
{
    (void)ctx;
    text::TextStyle title_style;
    title_style.size = 12.0f;
    title_style.weight = text::FontWeight::Semibold;
    text::TextStyle option_style;
    option_style.size = 12.5f;
    for (std::size_t m = 0; m < settings_.size(); ++m) {
        const PlayerSetting& setting = settings_[m];
        // Each menu shows at most max_visible options. A setting with none to show draws nothing
        // here.
        const std::size_t shown = std::min<std::size_t>(setting.options.size(), setting.max_visible);
        if (shown == 0) {
            continue;
        }
        const Rect first = *menu_option_rect(m, 0);
        const Rect last = *menu_option_rect(m, shown - 1);
        // The panel reaches one row above its first option to hold the setting's title.
        const Rect panel {first.x0, first.y0 - kMenuRow, first.x1, last.y1};
        scene.fill_rounded_rect(panel, 6.0, Color {0.08f, 0.08f, 0.08f, 0.92f});
        scene.draw_text(
            setting.title, title_style, {panel.x0 + 12.0, panel.y0 + 7.0}, Color::white().with_alpha(0.7f));
        for (std::size_t o = 0; o < shown; ++o) {
            const Rect row = *menu_option_rect(m, o);
            // The selected option gets a light highlight and a check mark at its right end.
            if (o == setting.selected) {
                scene.fill_rounded_rect(row.inset(2.0), 4.0, Color::white().with_alpha(0.15f));
                scene.draw_icon(icon::Icon::Check, Rect::from_size(row.x1 - 24.0, row.y0 + 7.0, 14.0, 14.0),
                    Color::white());
            }
            scene.draw_text(setting.options[o], option_style, {row.x0 + 12.0, row.y0 + 6.0}, Color::white());
        }
    }
}

} // namespace orvo_ui::widget
