// Opening videos, keeping the player on the video of the screen, segment skipping and
// autoplay.

#include "app/log.hpp"
#include "app/lume_app.hpp"
#include "model/sponsor_category.hpp"
#include "orvo/media/url_check.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

namespace app {

void LumeApp::open_video(std::string_view video_id)
{
    const std::string id(video_id);
    record_history(id);
    navigate(model::Screen::watch(id));
    library_.position = 0.0;
    library_.playing = true;
    // The sample catalogue carries its own segments and titles and never reaches out.
    submit_request_if_live(api::FetchRequest::Enrich {id});
    if (const auto* video = library_.video(id)) {
        request_channel_once(video->channel_id);
    }
    submit_request_if_live(api::FetchRequest::Video {id});
    set_dirty();
}

void LumeApp::sync_player_with_screen()
{
    if (!live_) {
        return;
    }
    const auto& screen = library_.screen;
    if (screen.kind == model::Screen::Kind::Watch) {
        if (player_video_ == screen.text) {
            return;
        }
        player_video_ = screen.text;
        stream_video_.reset();
        player_->pause();
        submit_request_if_live(api::FetchRequest::Stream {screen.text});
        return;
    }
    if (player_video_) {
        player_video_.reset();
        stream_video_.reset();
        player_->pause();
    }
}

bool LumeApp::open_stream(const api::FetchReply::Stream& stream)
{
    const auto& screen = library_.screen;
    if (screen.kind != model::Screen::Kind::Watch || screen.text != stream.video_id) {
        return false;
    }
    // Stream addresses come from outside (yt-dlp, proxy instances): only web addresses
    // may reach the media engine.
    if (!orvo::media::is_http_url(stream.url)) {
        logger()->warn("refused a stream for {} that is not an http or https address", stream.video_id);
        library_.push_notice("This video's stream could not be opened.");
        return true;
    }
    ensure_media_engine();
    if (auto opened = player_->open(orvo::media::MediaSource::from_url(stream.url)); !opened) {
        logger()->warn("could not open the stream of {}: {}", stream.video_id, opened.error().message);
        library_.push_notice("This video's stream could not be opened.");
        return true;
    }
    player_->play();
    if (const auto* video = library_.video(stream.video_id)) {
        const bool community_titles = library_.settings.dearrow && library_.settings.dearrow_titles;
        player_->set_now_playing(
            video->id, video->display_title(community_titles), video->channel_name, video->thumbnail_url);
    }
    if (live_ && !mpris_enabled_) {
        mpris_enabled_ = true;
        player_->enable_mpris("orvo-lume", "Orvo Lume");
    }
    stream_video_ = stream.video_id;
    skip_pass_.reset();
    library_.playing = true;
    logger()->info("stream loaded into player: video={} quality={} audio={}", stream.video_id, stream.quality,
        stream.has_audio);
    return true;
}

bool LumeApp::skip_segments()
{
    const auto& screen = library_.screen;
    if (!library_.settings.sponsorblock || screen.kind != model::Screen::Kind::Watch) {
        return false;
    }
    const auto* video = library_.video(screen.text);
    if (video == nullptr) {
        return false;
    }
    skip_pass_.follow(video->id, library_.position);
    for (const auto& segment : video->sponsor) {
        if (library_.settings.segment_mode(segment.category) != model::SegmentMode::Skip
            || skip_pass_.skipped(segment)) {
            continue;
        }
        if (segment.start <= library_.position && library_.position < segment.end) {
            // Once per pass: a seek cut short by the duration, or a position the engine
            // reports a step short of the end, must not skip it again on the next frame.
            skip_pass_.mark_skipped(segment);
            library_.position = segment.end;
            player_->seek_to_ms(ms_at_or_after(segment.end));
            library_.push_notice(fmt::format("Skipped {} ({}–{})", model::category_label(segment.category),
                timecode(segment.start), timecode(segment.end)));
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
        logger()->warn("dropped a {} segment of {} with the bounds [{}, {})", model::category_key(segment.category),
            video.id, segment.start, segment.end);
        return true;
    });
    if (video.duration > 0) {
        fit_segments_logged(video.id, segments, static_cast<double>(video.duration));
    }
    video.sponsor = std::move(segments);
}

void LumeApp::fit_segments_to_stream(std::int64_t duration_ms)
{
    const auto& screen = library_.screen;
    if (duration_ms <= 0 || screen.kind != model::Screen::Kind::Watch) {
        return;
    }
    const auto found = std::ranges::find(library_.videos, screen.text, &model::Video::id);
    if (found == library_.videos.end()) {
        return;
    }
    const double duration = static_cast<double>(duration_ms) / 1000.0;
    if (std::ranges::none_of(found->sponsor, [duration](const model::Segment& segment) { return segment.end > duration; })) {
        return;
    }
    fit_segments_logged(found->id, found->sponsor, duration);
    set_dirty();
}

std::optional<double> LumeApp::current_video_duration() const
{
    const auto& screen = library_.screen;
    if (screen.kind != model::Screen::Kind::Watch) {
        return std::nullopt;
    }
    if (const auto* video = library_.video(screen.text)) {
        return static_cast<double>(video->duration);
    }
    return std::nullopt;
}

bool LumeApp::autoplay_next(bool stream_at_end)
{
    if (!library_.settings.autoplay) {
        return false;
    }
    const auto duration = current_video_duration();
    if (!duration) {
        return false;
    }
    if (!stream_at_end && library_.position < *duration - 0.001) {
        return false;
    }
    const std::string current = library_.screen.text;
    const auto related = library_.related_videos(current);
    if (related.empty() || related.front()->id == current) {
        return false;
    }
    const std::string next = related.front()->id;
    open_video(next);
    return true;
}

std::int64_t ms_at_or_after(double seconds)
{
    constexpr double kLongestMs = 365.0 * 24 * 3600 * 1000;
    if (!(seconds > 0.0)) {
        return 0;
    }
    double ms = std::ceil(seconds * 1000.0);
    if (ms / 1000.0 < seconds) {
        ms += 1.0;
    }
    return static_cast<std::int64_t>(std::min(ms, kLongestMs));
}

} // namespace app
