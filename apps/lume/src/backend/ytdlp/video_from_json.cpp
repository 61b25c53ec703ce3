/*
 * Turns yt-dlp video objects into `model::Video` values, filling gaps with empty text, zeros, a
 * placeholder channel name and a default thumbnail address. `entries` reads the day number once
 * and passes it to every video, so one listing measures all published texts from the same day. The
 * overload without `today` reads the clock on each call. `whole_seconds` and `best_thumbnail` are
 * the numeric and thumbnail helpers it uses.
 */
#include "backend/ytdlp/video_from_json.hpp"

#include "backend/ytdlp/published_text.hpp"
#include "model/has_nonempty_id.hpp"

#include <cmath>
#include <limits>

namespace backend::ytdlp {

std::uint32_t whole_seconds(double seconds)
{
    // The negated comparison also sends NaN to 0, along with zero and negatives.
    if (!(seconds > 0.0))
        return 0;
    constexpr auto largest = std::numeric_limits<std::uint32_t>::max();
    // Capping before the cast matters because converting a double outside the uint32 range is
    // undefined.
    if (seconds >= static_cast<double>(largest))
        return largest;
    // Truncates, so 125.9 seconds gives 125.
    return static_cast<std::uint32_t>(std::trunc(seconds));
}

std::string best_thumbnail(const Json& value)
{
    const Json* const thumbnails = member(value, "thumbnails");
    if (thumbnails == nullptr || !thumbnails->is_array())
        return {};
    std::string best;
    std::uint64_t best_score = 0;
    for (auto const& thumbnail : *thumbnails) {
        std::string url = json_string(thumbnail, "url");
        if (url.empty())
            continue;
        // For example, 1280x720 with preference 0 scores 921'600 and beats 320x180, which scores
        // 57'600.
        std::uint64_t const score = json_u64(thumbnail, "width") * json_u64(thumbnail, "height")
            + json_u64(thumbnail, "preference");
        // The empty check accepts the first entry with a URL even if it scores 0. The `>=` lets a
        // later entry win ties.
        if (best.empty() || score >= best_score) {
            best = std::move(url);
            best_score = score;
        }
    }
    return best;
}

model::Video video_from_json(const Json& value, std::string_view category, std::int64_t today,
    const model::ServiceEndpoints& endpoints)
{
    model::Video video;
    video.id = json_string(value, "id");
    video.title = first_string(value, {"title", "fulltitle"});
    video.channel_id = first_string(value, {"channel_id", "uploader_id"});
    // After "channel" and "uploader", the uploader id serves as a last readable name before the
    // placeholder.
    video.channel_name = first_string(value, {"channel", "uploader", "uploader_id"});
    if (video.channel_name.empty())
        video.channel_name = model::unknown_channel_name;
    // Without a channel id, the video's own id is used as the channel seed.
    video.channel_seed = video.channel_id.empty() ? video.id : video.channel_id;
    video.views = json_u64(value, "view_count");
    video.likes = json_u64(value, "like_count");
    video.duration = whole_seconds(json_f64(value, "duration"));
    // An "upload_date" that is not a YYYYMMDD date passes through unchanged.
    video.published = published_text(json_string(value, "upload_date"), today);
    video.description = json_string(value, "description");
    video.thumbnail_url = best_thumbnail(value);
    if (video.thumbnail_url.empty())
        video.thumbnail_url = model::thumbnail_url(video.id, endpoints);
    video.seed = video.id;
    video.category = std::string(category);
    video.live = json_bool(value, "is_live");
    return video;
}

model::Video video_from_json(
    const Json& value, std::string_view category, const model::ServiceEndpoints& endpoints)
{
    return video_from_json(value, category, today_day_number(), endpoints);
}

std::vector<model::Video> entries(
    const Json& value, std::string_view category, const model::ServiceEndpoints& endpoints)
{
    std::vector<model::Video> videos;
    const Json* const list = member(value, "entries");
    if (list == nullptr || !list->is_array())
        return videos;
    // Read once so every entry of one listing measures age from the same day.
    std::int64_t const today = today_day_number();
    for (auto const& entry : *list)
        if (model::has_nonempty_id(entry))
            videos.push_back(video_from_json(entry, category, today, endpoints));
    return videos;
}

} // namespace backend::ytdlp
