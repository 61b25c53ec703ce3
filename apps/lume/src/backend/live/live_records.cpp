/*
 * Turns the service client's records into the application's model records. Missing counts become
 * zero, missing texts become empty, a missing channel becomes the unknown channel name, and ids
 * double as seeds. best_thumbnail_url picks the image for avatars and thumbnails. channel_uploads
 * and playlist_contents build on video_from_search_item, and comment_from derives its initials
 * from the author name it has just chosen.
 */
#include "backend/live/live_records.hpp"

#include "orvo/base/text.hpp"
#include "orvo/base/utf8.hpp"
#include "skimmer/model/to_plaintext.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace backend {

std::string best_thumbnail_url(std::span<const skimmer::model::Thumbnail> images)
{
    const skimmer::model::Thumbnail* best = nullptr;
    std::uint64_t best_area = 0;
    for (const auto& image : images) {
        // Widening to 64 bits before multiplying keeps large sizes from overflowing. The >= lets a
        // later image of equal area win, e.g. 320x180 then 320x180 picks the second, and 120x90
        // then 320x180 picks 320x180.
        const std::uint64_t area = std::uint64_t {image.width} * image.height;
        if (best == nullptr || area >= best_area) {
            best = &image;
            best_area = area;
        }
    }
    if (best == nullptr) {
        return {};
    }
    if (best->url.starts_with("//")) {
        return "https://" + best->url.substr(2);
    }
    return best->url;
}

} // namespace backend

namespace backend::live {

std::string initials(std::string_view author)
{
    std::string result;
    int words = 0;
    bool in_word = false;
    std::size_t i = 0;
    // Scans code point by code point and stops once two words have begun, so "ada b lovelace"
    // gives "AB".
    while (i < author.size() && words < 2) {
        const orvo::utf8::Decoded step = orvo::utf8::decode(author, i);
        // A sequence that fails to decode never counts as whitespace, so it can start a word.
        const bool space = step.valid && orvo::text::is_whitespace(step.code_point);
        if (!space && !in_word) {
            // Only ASCII a-z is raised; any other first character, such as an accented letter, is
            // copied as its whole decoded sequence.
            const char lead = author[i];
            if (lead >= 'a' && lead <= 'z') {
                result += static_cast<char>(lead - 'a' + 'A');
            } else {
                result += author.substr(i, step.length);
            }
            ++words;
        }
        in_word = !space;
        i += step.length;
    }
    // An empty or all-whitespace name gives "?".
    return result.empty() ? std::string("?") : result;
}

model::Video video_from_search_item(skimmer::model::VideoItem item)
{
    model::Video video;
    video.id = item.id;
    video.seed = item.id;
    video.title = std::move(item.name);
    if (item.channel) {
        video.channel_id = item.channel->id;
        video.channel_seed = item.channel->id;
        video.channel_name = std::move(item.channel->name);
        video.channel_avatar_url = best_thumbnail_url(item.channel->avatar);
    } else {
        // Without a channel, only the name is set, to the unknown channel name.
        video.channel_name = model::unknown_channel_name;
    }
    video.views = item.view_count.value_or(0);
    video.published = std::move(item.publish_date_txt).value_or("");
    video.duration = item.length.value_or(0);
    video.description = std::move(item.short_description).value_or("");
    // The thumbnail comes from the video id alone, not from the item's images, and the category is
    // fixed at "Search".
    video.thumbnail_url = model::thumbnail_url(video.id);
    video.category = "Search";
    video.live = item.is_live;
    return video;
}

model::Video video_from_details(const skimmer::model::VideoDetails& details, std::string_view origin)
{
    model::Video video;
    video.id = details.id;
    video.seed = details.id;
    video.title = details.name;
    video.channel_id = details.channel.id;
    video.channel_seed = details.channel.id;
    // A page whose owner could not be read keeps the video with its channel unknown.
    video.channel_name
        = details.channel.name.empty() ? std::string(model::unknown_channel_name) : details.channel.name;
    video.channel_avatar_url = best_thumbnail_url(details.channel.avatar);
    video.views = details.view_count.value_or(0);
    video.published = details.publish_date_txt.value_or("");
    // Zero when the page does not say; the library keeps a length it already knows.
    video.duration = details.length.value_or(0);
    video.description = skimmer::model::ToPlaintext::to_plaintext(details.description, origin);
    // Likes are filled only from a watch page; video_from_search_item leaves them at the record's
    // default.
    video.likes = details.like_count.value_or(0);
    video.thumbnail_url = model::thumbnail_url(details.id);
    video.category = "Video";
    video.live = details.is_live;
    return video;
}

model::Channel channel_from_page(const skimmer::model::Channel& channel)
{
    model::Channel record;
    record.id = channel.id;
    record.seed = channel.id;
    record.name = channel.name;
    // A channel without a handle shows its id in its place, and any verification other than None
    // counts as verified.
    record.handle = channel.handle.value_or(channel.id);
    record.subscribers = channel.subscriber_count.value_or(0);
    record.verified = channel.verification != skimmer::model::Verification::None;
    record.description = channel.description;
    record.avatar_url = best_thumbnail_url(channel.avatar);
    return record;
}

std::vector<model::Video> channel_uploads(
    const model::Channel& owner, std::vector<skimmer::model::VideoItem> items)
{
    std::vector<model::Video> uploads;
    uploads.reserve(items.size());
    for (auto& item : items) {
        model::Video video = video_from_search_item(std::move(item));
        // The owner's identity always replaces the item's byline; the owner's avatar is used only
        // when the item has none.
        video.channel_id = owner.id;
        video.channel_seed = owner.seed;
        video.channel_name = owner.name;
        if (video.channel_avatar_url.empty())
            video.channel_avatar_url = owner.avatar_url;
        uploads.push_back(std::move(video));
    }
    return uploads;
}

model::Channel channel_from_item(const skimmer::model::ChannelItem& item)
{
    model::Channel record;
    record.id = item.id;
    record.seed = item.id;
    record.name = item.name;
    record.handle = item.handle.value_or(item.id);
    record.description = item.short_description;
    record.avatar_url = best_thumbnail_url(item.avatar);
    record.subscribers = item.subscriber_count.value_or(0);
    record.verified = item.verification != skimmer::model::Verification::None;
    return record;
}

model::Playlist playlist_from_item(const skimmer::model::PlaylistItem& item)
{
    model::Playlist record;
    record.id = item.id;
    record.seed = item.id;
    record.title = item.name;
    // Without a channel, the channel id is empty and the name is the unknown channel name.
    record.channel_id = item.channel ? item.channel->id : std::string();
    record.channel_name = item.channel ? item.channel->name : std::string(model::unknown_channel_name);
    record.thumbnail_url = best_thumbnail_url(item.thumbnail);
    record.video_count = item.video_count;
    return record;
}

model::Comment comment_from(const skimmer::model::Comment& comment, std::string_view origin)
{
    model::Comment record;
    // A comment without an author reads "Unknown", so its initials are "U".
    record.author = comment.author ? comment.author->name : std::string("Unknown");
    record.initials = initials(record.author);
    record.text = skimmer::model::ToPlaintext::to_plaintext(comment.text, origin);
    record.likes = comment.like_count;
    record.time_ago = comment.publish_date;
    record.pinned = comment.pinned;
    record.hearted = comment.hearted;
    record.replies = comment.reply_count.value_or(0);
    return record;
}

PlaylistContents playlist_contents(skimmer::model::Playlist playlist)
{
    PlaylistContents contents;
    // Videos convert first so that the thumbnail fallback below can use the first video's
    // thumbnail.
    for (auto& item : playlist.videos.items) {
        contents.videos.push_back(video_from_search_item(std::move(item)));
    }
    auto& record = contents.playlist;
    record.thumbnail_url = best_thumbnail_url(playlist.thumbnail);
    // The playlist's own image wins; only when it has none and the playlist has videos does the
    // first video's thumbnail stand in.
    if (record.thumbnail_url.empty() && !contents.videos.empty()) {
        record.thumbnail_url = contents.videos.front().thumbnail_url;
    }
    record.id = playlist.id;
    record.seed = playlist.id;
    record.title = std::move(playlist.name);
    record.channel_id = playlist.channel ? playlist.channel->id : std::string();
    record.channel_name
        = playlist.channel ? playlist.channel->name : std::string(model::unknown_channel_name);
    record.video_count = playlist.video_count;
    // video_ids follow the order of contents.videos.
    for (const auto& video : contents.videos) {
        record.video_ids.push_back(video.id);
    }
    return contents;
}

} // namespace backend::live
