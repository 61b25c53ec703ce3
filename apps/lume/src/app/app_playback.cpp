// Opening videos, keeping the player on the video of the screen, segment skipping and
// autoplay.

#include "app/log.hpp"
#include "app/lume_app.hpp"
#include "model/sponsor_category.hpp"
#include "orvo/media/media_control_handler.hpp"
#include "orvo/media/url_check.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace app {

// What the desktop's media controls ask for is what the window's own commands do: the same
// bodies, with the same availability and the same state kept beside the player.
class LumeApp::MediaControls final : public orvo::media::MediaControlHandler {
public:
    explicit MediaControls(LumeApp& app)
        : app_(app)
    { }

    void play() override { carried_out(&LumeApp::start_playback); }
    void pause() override { carried_out(&LumeApp::pause_playback); }
    void toggle_play() override { carried_out(&LumeApp::toggle_playback); }
    void stop() override { carried_out(&LumeApp::stop_playback); }
    void seek_to_ms(std::int64_t position_ms) override
    {
        app_.seek_playback(static_cast<double>(position_ms) / 1000.0);
        app_.set_dirty();
    }
    void raise() override { app_.raise_requested_ = true; }

private:
    void carried_out(void (LumeApp::*command)())
    {
        (app_.*command)();
        app_.set_dirty();
    }

    LumeApp& app_;
};

void LumeApp::pump_media_controls()
{
    MediaControls controls(*this);
    player_->pump_media_controls(&controls);
}

void LumeApp::ensure_media_engine()
{
    if (!engine_wanted_) {
        return;
    }
    engine_wanted_ = false;
    if (auto engine = make_engine(PlayerEngine::Real)) {
        player_->set_engine(std::move(*engine));
    }
}

void LumeApp::open_video(std::string_view video_id)
{
    const std::string id(video_id);
    record_history(id);
    navigate(model::Screen::watch(id));
    state_.library.position = 0.0;
    state_.library.playing = true;
    // The sample catalogue carries its own segments and titles and never reaches out.
    submit_request_if_live(api::FetchRequest::Enrich {id});
    if (const auto* video = state_.library.video(id)) {
        request_channel_once(video->channel_id);
    }
    // A page shown again has asked for the parts it lacked already.
    const auto& parts = state_.library.page_parts;
    const bool asked = std::ranges::any_of(std::array {"video:" + id, "related:" + id, "comments:" + id},
        [&parts](const std::string& part) { return parts.state(part) == model::PartState::Loading; });
    if (!asked) {
        submit_request_if_live(api::FetchRequest::Video {id});
    }
    set_dirty();
}

void LumeApp::sync_player_with_screen()
{
    if (!state_.live) {
        return;
    }
    const auto& screen = state_.screen();
    if (screen.kind == model::Screen::Kind::Watch) {
        if (state_.player_video == screen.text) {
            return;
        }
        state_.player_video = screen.text;
        state_.stream_video.reset();
        state_.resume_at.reset();
        // The previous video's picture, time and failure are not this one's: the player
        // drops them at once and shows that it connects.
        player_->await_stream();
        submit_request_if_live(api::FetchRequest::Stream {screen.text});
        return;
    }
    if (state_.player_video) {
        state_.player_video.reset();
        state_.stream_video.reset();
        player_->pause();
    }
}

void LumeApp::retry_stream()
{
    const auto& screen = state_.screen();
    if (screen.kind != model::Screen::Kind::Watch) {
        player_->clear_failure();
        return;
    }
    // The viewer's place is kept: the new stream starts there once it can seek.
    if (state_.player_video == screen.text && state_.library.position >= 1.0) {
        state_.resume_at = state_.library.position;
    }
    player_->await_stream();
    state_.player_video = screen.text;
    state_.stream_video.reset();
    state_.library.playing = true;
    logger()->info("asking for the stream of {} again, to resume at {:.1f} s", screen.text,
        state_.resume_at.value_or(0.0));
    submit_request_if_live(api::FetchRequest::Stream {screen.text});
    set_dirty();
}

bool LumeApp::open_stream(const api::FetchReply::Stream& stream)
{
    const auto& screen = state_.screen();
    if (screen.kind != model::Screen::Kind::Watch || screen.text != stream.video_id) {
        return false;
    }
    // The player says why nothing plays; the page around it stays as it is.
    const auto unavailable = [&](std::string title, std::string detail) {
        player_->show_unavailable({std::move(title), std::move(detail)});
        state_.stream_video.reset();
        state_.library.playing = false;
    };
    if (stream.error) {
        logger()->warn("no stream for {}: {}", stream.video_id, *stream.error);
        unavailable(std::string(kNoStreamTitle), stream_failure_words(*stream.error, stream.cause));
        return true;
    }
    // Stream addresses come from outside (yt-dlp, proxy instances): only web addresses
    // may reach the media engine.
    if (!orvo::media::is_http_url(stream.url)) {
        logger()->warn("refused a stream for {} that is not an http or https address", stream.video_id);
        unavailable(
            std::string(kStreamNotOpenedTitle), "The source gave an address that is not a web address.");
        return true;
    }
    ensure_media_engine();
    if (auto opened = player_->open(orvo::media::MediaSource::from_url(stream.url)); !opened) {
        logger()->warn("could not open the stream of {}: {}", stream.video_id, opened.error().message);
        unavailable(std::string(kStreamNotOpenedTitle), opened.error().message);
        return true;
    }
    player_->play();
    if (const auto* video = state_.library.video(stream.video_id)) {
        const bool community_titles
            = state_.library.settings.dearrow && state_.library.settings.dearrow_titles;
        player_->set_now_playing(
            video->id, video->display_title(community_titles), video->channel_name, video->thumbnail_url);
    }
    if (state_.live && !mpris_enabled_) {
        mpris_enabled_ = true;
        // A command from the desktop wakes the frame loop, which runs it at once.
        player_->enable_mpris("orvo-lume", "Orvo Lume", services_.wake(), kApplicationId);
    }
    state_.stream_video = stream.video_id;
    state_.skip_pass.reset();
    state_.library.playing = true;
    logger()->info("stream loaded into player: video={} quality={} audio={}", stream.video_id, stream.quality,
        stream.has_audio);
    return true;
}

bool LumeApp::stream_cannot_seek() const
{
    const auto& screen = state_.screen();
    return screen.kind == model::Screen::Kind::Watch && state_.stream_video == screen.text
        && !player_->state().playback.can_seek;
}

bool LumeApp::skip_segments()
{
    const auto& screen = state_.screen();
    if (!state_.library.settings.sponsorblock || screen.kind != model::Screen::Kind::Watch
        || stream_cannot_seek()) {
        return false;
    }
    const auto* video = state_.library.video(screen.text);
    if (video == nullptr) {
        return false;
    }
    state_.skip_pass.follow(video->id, state_.library.position);
    for (const auto& segment : video->sponsor) {
        if (state_.library.settings.segment_mode(segment.category) != model::SegmentMode::Skip
            || state_.skip_pass.skipped(segment)) {
            continue;
        }
        if (segment.start <= state_.library.position && state_.library.position < segment.end) {
            // Once per pass: a seek cut short by the duration, or a position the engine
            // reports a step short of the end, must not skip it again on the next frame.
            state_.skip_pass.mark_skipped(segment);
            state_.library.position = segment.end;
            player_->seek_to_ms(ms_at_or_after(segment.end));
            state_.library.push_notice(
                fmt::format("Skipped {} ({}–{})", model::category_label(segment.category),
                    timecode(segment.start), timecode(segment.end)),
                model::NoticeTone::Info);
            logger()->info("skipped the {} segment [{}, {}) of {}", model::category_key(segment.category),
                segment.start, segment.end, video->id);
            return true;
        }
    }
    return false;
}

namespace {

// Fits segments to a duration, saying in the log which ones it drops.
void fit_segments_logged(std::string_view video_id, std::vector<model::Segment>& segments, double duration)
{
    for (const auto& removed : model::fit_segments_to_duration(segments, duration)) {
        logger()->warn("dropped a {} segment of {} that starts at {} s, after its end at {} s",
            model::category_key(removed.category), video_id, removed.start, duration);
    }
}

} // namespace

void LumeApp::install_segments(model::Video& video, std::vector<model::Segment> segments)
{
    std::erase_if(segments, [&](const model::Segment& segment) {
        if (model::has_playable_bounds(segment)) {
            return false;
        }
        logger()->warn("dropped a {} segment of {} with the bounds [{}, {})",
            model::category_key(segment.category), video.id, segment.start, segment.end);
        return true;
    });
    if (video.duration > 0) {
        fit_segments_logged(video.id, segments, static_cast<double>(video.duration));
    }
    video.sponsor = std::move(segments);
}

void LumeApp::fit_segments_to_stream(std::int64_t duration_ms)
{
    const auto& screen = state_.screen();
    if (duration_ms <= 0 || screen.kind != model::Screen::Kind::Watch) {
        return;
    }
    const auto* found = state_.library.videos.find(screen.text);
    if (found == nullptr) {
        return;
    }
    const double duration = static_cast<double>(duration_ms) / 1000.0;
    if (std::ranges::none_of(
            found->sponsor, [duration](const model::Segment& segment) { return segment.end > duration; })) {
        return;
    }
    state_.library.videos.update(
        screen.text, [&](model::Video& video) { fit_segments_logged(video.id, video.sponsor, duration); });
    set_dirty();
}

std::optional<double> LumeApp::current_video_duration() const
{
    const auto& screen = state_.screen();
    if (screen.kind != model::Screen::Kind::Watch) {
        return std::nullopt;
    }
    const auto* video = state_.library.video(screen.text);
    if (video != nullptr && video->duration > 0) {
        return static_cast<double>(video->duration);
    }
    // A video whose metadata has no length (the live backend's watch page) takes its
    // stream's own.
    if (const auto length = stream_length_ms(); length && *length > 0) {
        return static_cast<double>(*length) / 1000.0;
    }
    if (video != nullptr) {
        return static_cast<double>(video->duration);
    }
    return std::nullopt;
}

std::optional<std::int64_t> LumeApp::stream_length_ms() const
{
    const auto& screen = state_.screen();
    if (screen.kind != model::Screen::Kind::Watch || state_.stream_video != screen.text) {
        return std::nullopt;
    }
    return player_->state().playback.duration_ms;
}

bool LumeApp::autoplay_next(bool stream_at_end)
{
    if (!state_.library.settings.autoplay) {
        return false;
    }
    const auto duration = current_video_duration();
    if (!duration) {
        return false;
    }
    if (!stream_at_end && state_.library.position < *duration - 0.001) {
        return false;
    }
    const std::string current = state_.screen().text;
    const auto related = state_.library.related_videos(current);
    if (related.empty() || related.front()->id == current) {
        return false;
    }
    const std::string next = related.front()->id;
    open_video(next);
    return true;
}

} // namespace app
