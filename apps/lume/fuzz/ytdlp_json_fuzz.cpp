// libFuzzer target: the readers of what yt-dlp prints. The input is taken both as a JSON
// listing (as a search, channel, playlist or video command prints it) and as the
// tab-separated line of a "--print" template; every reader makes a record or an error of
// it and keeps the promises its header makes.

#include "backend/ytdlp/json.hpp"
#include "backend/ytdlp/published_text.hpp"
#include "backend/ytdlp/records.hpp"
#include "backend/ytdlp/video_from_json.hpp"
#include "model/service_endpoints.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace backend::ytdlp;

// 15 December 2026, so that published texts do not depend on the day of the run.
constexpr std::int64_t today = 20802;

constexpr std::array<std::string_view, 11> video_fields {"id", "title", "channel", "channel_id",
    "uploader_id", "view_count", "like_count", "duration", "upload_date", "description", "is_live"};
constexpr std::array<std::string_view, 9> stream_fields {
    "url", "width", "height", "fps", "format_note", "resolution", "ext", "vcodec", "acodec"};

void check(bool holds)
{
    if (!holds)
        std::abort();
}

void check_videos(const std::vector<model::Video>& videos)
{
    for (const auto& video : videos)
        check(!video.id.empty());
}

void check_stream(const Json& value)
{
    auto source = playback_source_from_json(value, "Kq3vTz8LmP0");
    if (source)
        check(!source->url.empty() && source->fps >= 1);
    else
        check(!source.error().message.empty());
}

void read_listing(const Json& value)
{
    const auto& endpoints = model::ServiceEndpoints::public_default();
    check_videos(entries(value, "Search", endpoints));
    if (auto channel = channel_from_json(value, "@reference", endpoints))
        check_videos(channel->uploads);
    check_videos(playlist_from_json(value, "PLreference", endpoints).videos);
    (void)video_from_json(value, "Video", today, endpoints);
    (void)best_thumbnail(value);
    check_stream(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The backend hands over the program's output as it does here: parse errors are thrown.
    try {
        read_listing(Json::parse(text));
    } catch (const Json::exception&) { }

    const Json video = printed_fields(text, video_fields);
    check(video.is_object() && video.size() == video_fields.size());
    (void)video_from_json(video, "Video", today);
    const Json stream = printed_fields(text, stream_fields);
    check(stream.is_object() && stream.size() == stream_fields.size());
    check_stream(stream);

    (void)published_text(text, today);
    return 0;
}
