/*
 * Builds channel, playlist and playback-source records from the JSON that yt-dlp prints, and
 * writes and reads the tab-separated "--print" template. The channel avatar and banner share one
 * rule: first the thumbnail with a fixed id, then the widest one whose shape passes a predicate.
 * The channel and playlist builders get their videos from `entries` and then set channel fields on
 * them. `print_template` and `printed_fields` must get the same field span in the same order,
 * because the parser matches printed parts to fields only by position.
 */
#include "backend/ytdlp/records.hpp"

#include "backend/ytdlp/video_from_json.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace backend::ytdlp {

namespace {

// Saturates instead of wrapping, so 5'000'000'000 becomes 4'294'967'295 rather than a small
// number.
std::uint32_t narrow_to_32_bits(std::uint64_t value)
{
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// The "url" of the first thumbnail whose "id" is `id`.
std::string thumbnail_with_id(const Json& thumbnails, std::string_view id)
{
    // Returns at the first match. A matching entry without a "url" gives an empty string, which
    // the caller treats as no match.
    for (auto const& thumbnail : thumbnails)
        if (json_string(thumbnail, "id") == id)
            return json_string(thumbnail, "url");
    return {};
}

// The "url" of the widest thumbnail that `fits`; the later one wins among equal widths.
template<class Predicate> std::string widest_thumbnail(const Json& thumbnails, Predicate fits)
{
    const Json* widest = nullptr;
    std::uint64_t widest_width = 0;
    for (auto const& thumbnail : thumbnails) {
        std::uint64_t const width = json_u64(thumbnail, "width");
        std::uint64_t const height = json_u64(thumbnail, "height");
        if (!fits(width, height))
            continue;
        // The null check lets the first fitting entry in even if its width is 0. The `>=` makes a
        // later entry of equal width replace an earlier one.
        if (widest == nullptr || width >= widest_width) {
            widest = &thumbnail;
            widest_width = width;
        }
    }
    // Empty when no entry fits the predicate.
    return widest == nullptr ? std::string {} : json_string(*widest, "url");
}

std::string chosen_thumbnail(
    const Json& value, std::string_view uncropped_id, bool (*fits)(std::uint64_t width, std::uint64_t height))
{
    // A missing or non-array "thumbnails" gives no URL at all, not even a fallback.
    const Json* const thumbnails = member(value, "thumbnails");
    if (thumbnails == nullptr || !thumbnails->is_array())
        return {};
    std::string url = thumbnail_with_id(*thumbnails, uncropped_id);
    // An empty URL, whether the id is absent or its entry has no "url", falls through to the
    // shape-based choice.
    if (!url.empty())
        return url;
    return widest_thumbnail(*thumbnails, fits);
}

// Square-like means the two sides differ by at most a quarter of the width, and by at least 1
// allowed. For example, 88x100 differs by 12 against a limit of 22 and passes, while 100x140
// differs by 40 against a limit of 25 and fails.
bool is_square_like(std::uint64_t width, std::uint64_t height)
{
    if (width == 0 || height == 0)
        return false;
    std::uint64_t const difference = width > height ? width - height : height - width;
    // The floor of 1 keeps tiny sizes usable: for 3x4, 3/4 is 0, but a difference of 1 is still
    // allowed.
    return difference <= std::max<std::uint64_t>(width / 4, 1);
}

bool is_wide(std::uint64_t width, std::uint64_t height)
{
    // The height check comes first so there is no division by zero. For example, 2560x424 has a
    // ratio of about 6.04 and counts as wide, while 1280x720 has a ratio of about 1.78 and does
    // not.
    return height > 0 && static_cast<double>(width) / static_cast<double>(height) >= 3.0;
}

} // namespace

std::string channel_avatar(const Json& value)
{
    return chosen_thumbnail(value, "avatar_uncropped", is_square_like);
}

std::string channel_banner(const Json& value)
{
    return chosen_thumbnail(value, "banner_uncropped", is_wide);
}

std::expected<BackendResult::Channel, BackendError> channel_from_json(
    const Json& value, std::string_view reference, const model::ServiceEndpoints& endpoints)
{
    model::Channel channel;
    channel.id = first_string(value, {"channel_id", "id"});
    // Without an id the uploads are never built, and the error names the caller's `reference`.
    if (channel.id.empty())
        return std::unexpected(BackendError {fmt::format("yt-dlp gave no channel id for {}", reference)});
    channel.name = first_string(value, {"channel", "uploader", "title"});
    channel.handle = first_string(value, {"uploader_id", "channel_id"});
    // The handle comes from "uploader_id", then "channel_id", then the id itself, so it is never
    // empty here.
    if (channel.handle.empty())
        channel.handle = channel.id;
    channel.subscribers = json_u64(value, "channel_follower_count");
    channel.verified = json_bool(value, "channel_is_verified");
    channel.description = json_string(value, "description");
    channel.seed = channel.id;
    channel.avatar_url = channel_avatar(value);
    channel.banner_url = channel_banner(value);

    // The uploads are tagged with category "Channel".
    std::vector<model::Video> uploads = entries(value, "Channel", endpoints);
    for (auto& upload : uploads) {
        upload.channel_id = channel.id;
        // An upload keeps its own channel name unless that name is empty or the unknown
        // placeholder. The channel id and seed are overwritten for every upload.
        if (upload.channel_name.empty() || upload.channel_name == model::unknown_channel_name)
            upload.channel_name = channel.name;
        upload.channel_seed = channel.id;
    }
    return BackendResult::Channel {std::move(channel), std::move(uploads)};
}

PlaylistContents playlist_from_json(
    const Json& value, std::string_view reference, const model::ServiceEndpoints& endpoints)
{
    PlaylistContents contents;
    // The videos are built first so the playlist can take its thumbnail from the first of them.
    contents.videos = entries(value, "Playlist", endpoints);
    model::Playlist& playlist = contents.playlist;
    playlist.id = json_string(value, "id");
    if (playlist.id.empty())
        playlist.id = std::string(reference);
    playlist.title = first_string(value, {"title", "playlist_title"});
    playlist.channel_id = first_string(value, {"channel_id", "uploader_id"});
    playlist.channel_name = first_string(value, {"channel", "uploader"});
    // An empty listing leaves the thumbnail empty.
    if (!contents.videos.empty())
        playlist.thumbnail_url = contents.videos.front().thumbnail_url;
    playlist.seed = playlist.id;
    // The count is trusted only as a non-negative integer. For example, 250 with 30 listed entries
    // gives 250, while a missing, negative, fractional or text count gives 30, the number of
    // listed videos.
    const Json* const count = member(value, "playlist_count");
    bool const has_count = count != nullptr
        && (count->is_number_unsigned() || (count->is_number_integer() && count->get<std::int64_t>() >= 0));
    playlist.video_count = has_count ? json_u64(value, "playlist_count") : contents.videos.size();
    // The ids keep listing order and include duplicates.
    for (auto const& video : contents.videos)
        playlist.video_ids.push_back(video.id);
    return contents;
}

std::expected<PlaybackSource, BackendError> playback_source_from_json(
    const Json& value, std::string_view video_id)
{
    PlaybackSource source;
    source.url = json_string(value, "url");
    // A missing or empty "url" means the selector matched nothing playable.
    if (source.url.empty())
        return std::unexpected(BackendError {fmt::format(
            "no directly-playable https format for {} (DRM-only or extraction changed)", video_id)});
    // For example, "mp4" and "avc1" give "mp4; avc1". Missing fields leave empty text around the
    // separator.
    source.codecs = fmt::format("{}; {}", json_string(value, "ext"), json_string(value, "vcodec"));
    source.quality = first_string(value, {"format_note", "resolution"});
    source.width = narrow_to_32_bits(json_u64(value, "width"));
    source.height = narrow_to_32_bits(json_u64(value, "height"));
    std::string const audio = json_string(value, "acodec");
    // yt-dlp writes "none" for video-only formats, so both "none" and empty mean no audio.
    source.has_audio = !audio.empty() && audio != "none";
    double const fps = std::round(json_f64(value, "fps"));
    // Rounded, then kept in 1..255 to fit the byte. For example, 29.97 gives 30, a missing fps (0)
    // gives 1, and 300 gives 255.
    source.fps = static_cast<std::uint8_t>(std::clamp(fps, 1.0, 255.0));
    return source;
}

std::string print_template(std::span<const std::string_view> fields)
{
    std::string text;
    for (std::string_view const field : fields) {
        if (!text.empty())
            text.push_back('\t');
        // For {"id","title"} this gives "%(id)j\t%(title)j". Each value prints as JSON, so text
        // holding spaces still parses as one part.
        text.append(fmt::format("%({})j", field));
    }
    return text;
}

Json printed_fields(std::string_view output, std::span<const std::string_view> fields)
{
    // Anything after the first newline is ignored. With no newline, `find` gives npos and the
    // whole output is used.
    std::string_view const line = output.substr(0, output.find('\n'));
    Json object = Json::object();
    std::size_t start = 0;
    // Once the last part has been read, every remaining field becomes null.
    bool parts_left = true;
    for (std::string_view const field : fields) {
        Json value = nullptr;
        if (parts_left) {
            std::size_t const end = line.find('\t', start);
            std::string_view const part
                = line.substr(start, end == std::string_view::npos ? line.size() : end - start);
            if (end == std::string_view::npos)
                parts_left = false;
            else
                start = end + 1;
            // This parse does not throw, so a bad part comes back discarded and is stored as null.
            // For example, "\"abc\"\t42" read with id, width and height gives "abc", 42 and null.
            value = Json::parse(part, nullptr, false);
            if (value.is_discarded())
                value = nullptr;
        }
        // A field named twice keeps the value of its later part.
        object[std::string(field)] = std::move(value);
    }
    return object;
}

} // namespace backend::ytdlp
