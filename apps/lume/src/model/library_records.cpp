// The parts of `Library` that add or merge records: upserts, channel stubs and avatars, feeds.
#include "model/library.hpp"
#include "model/service_link.hpp"

#include <algorithm>

namespace model {

namespace {

// A text the new record lacks keeps the old one.
void keep_text(std::string& fresh, std::string& old)
{
    if (fresh.empty())
        fresh = std::move(old);
}

template<class Number> void keep_number(Number& fresh, Number old)
{
    if (fresh == 0)
        fresh = old;
}

template<class Item> void keep_list(std::vector<Item>& fresh, std::vector<Item>& old)
{
    if (fresh.empty())
        fresh = std::move(old);
}

// A name that only stands in for one not known: empty, the placeholder of a record whose
// channel could not be read, or the id itself (a stub).
bool is_placeholder_name(std::string_view name, std::string_view id)
{
    return name.empty() || name == unknown_channel_name || name == id;
}

// Where the new record names the same channel as the old, or none it could read, what is known
// of that channel stays: its id, and its name where the new one only stands in for it. Returns
// whether the channel is the same, so that the caller keeps the rest of what it knows of it.
bool keep_channel(std::string& fresh_id, std::string& fresh_name, std::string& old_id, std::string& old_name)
{
    if (!fresh_id.empty() && fresh_id != old_id)
        return false;
    if (fresh_id.empty())
        fresh_id = std::move(old_id);
    if (is_placeholder_name(fresh_name, fresh_id) && !is_placeholder_name(old_name, fresh_id))
        fresh_name = std::move(old_name);
    keep_text(fresh_name, old_name);
    return true;
}

// Moves `video` into `old`, keeping what `old` knows and `video` lacks.
void merge_video(Video video, Video& old)
{
    keep_text(video.title, old.title);
    if (!video.dearrow_title)
        video.dearrow_title = std::move(old.dearrow_title);
    if (keep_channel(video.channel_id, video.channel_name, old.channel_id, old.channel_name)) {
        keep_text(video.channel_seed, old.channel_seed);
        keep_text(video.channel_avatar_url, old.channel_avatar_url);
    }
    keep_number(video.views, old.views);
    keep_text(video.published, old.published);
    keep_number(video.duration, old.duration);
    keep_text(video.description, old.description);
    keep_number(video.likes, old.likes);
    keep_text(video.seed, old.seed);
    keep_text(video.thumbnail_url, old.thumbnail_url);
    keep_text(video.category, old.category);
    // No backend knows of community thumbnails; only a branding reply changes the flag.
    video.dearrow_thumb = video.dearrow_thumb || old.dearrow_thumb;
    keep_list(video.sponsor, old.sponsor);
    keep_list(video.comments, old.comments);
    old = std::move(video);
}

// Moves `channel` into `old`, keeping what `old` knows and `channel` lacks.
void merge_channel(Channel channel, Channel& old)
{
    if (is_placeholder_name(channel.name, channel.id) && !is_placeholder_name(old.name, channel.id))
        channel.name = std::move(old.name);
    keep_text(channel.name, old.name);
    // A source without a handle puts the id in its place.
    if ((channel.handle.empty() || channel.handle == channel.id) && !old.handle.empty())
        channel.handle = std::move(old.handle);
    keep_number(channel.subscribers, old.subscribers);
    channel.verified = channel.verified || old.verified;
    keep_text(channel.description, old.description);
    keep_text(channel.seed, old.seed);
    keep_text(channel.avatar_url, old.avatar_url);
    keep_text(channel.banner_url, old.banner_url);
    old = std::move(channel);
}

// Moves `playlist` into `old`, keeping what `old` knows and `playlist` lacks.
void merge_playlist(Playlist playlist, Playlist& old)
{
    keep_text(playlist.title, old.title);
    keep_channel(playlist.channel_id, playlist.channel_name, old.channel_id, old.channel_name);
    keep_text(playlist.thumbnail_url, old.thumbnail_url);
    keep_text(playlist.seed, old.seed);
    // No count, or one that could not be read, keeps the count known before.
    if (old.video_count.value_or(0) != 0 && playlist.video_count.value_or(0) == 0)
        playlist.video_count = old.video_count;
    keep_list(playlist.video_ids, old.video_ids);
    old = std::move(playlist);
}

} // namespace

void Library::upsert_video(Video video)
{
    std::string const id = video.id;
    if (videos.update(id, [&](Video& old) { merge_video(std::move(video), old); }))
        return;
    // A video the user's files name enters the feed with what is known of it.
    if (const Video* const kept = kept_videos.find(id)) {
        Video known = *kept;
        merge_video(std::move(video), known);
        videos.push_back(std::move(known));
        return;
    }
    videos.push_back(std::move(video));
}

bool Library::keep_video(Video video)
{
    const Video* const known = kept_videos.find(video.id);
    if (known == nullptr)
        return kept_videos.push_back(std::move(video));
    if (*known == video)
        return false;
    std::string const id = video.id;
    kept_videos.update(id, [&](Video& kept) { kept = std::move(video); });
    return true;
}

void Library::upsert_channel(Channel channel)
{
    std::string const id = channel.id;
    if (!channels.update(id, [&](Channel& old) { merge_channel(std::move(channel), old); }))
        channels.push_back(std::move(channel));
}

void Library::upsert_playlist(Playlist playlist)
{
    std::string const id = playlist.id;
    if (!playlists.update(id, [&](Playlist& old) { merge_playlist(std::move(playlist), old); }))
        playlists.push_back(std::move(playlist));
}

void Library::ensure_channel(std::string_view id, std::string_view name)
{
    if (id.empty())
        return;
    if (const Channel* const known = channels.find(id)) {
        // A stub learns the channel's name once one is known.
        if (is_placeholder_name(known->name, id) && !is_placeholder_name(name, id))
            channels.update(id, [&](Channel& stub) { stub.name = std::string(name); });
        return;
    }
    Channel stub;
    stub.id = std::string(id);
    stub.name = std::string(name);
    stub.handle = stub.id;
    stub.seed = stub.id;
    channels.push_back(std::move(stub));
}

void Library::set_channel_avatar(std::string_view id, std::string_view url)
{
    if (id.empty() || url.empty())
        return;
    const Channel* const known = channels.find(id);
    if (known != nullptr && known->avatar_url.empty())
        channels.update(id, [&](Channel& channel) { channel.avatar_url = std::string(url); });
}

bool Library::fill_channel_avatar(std::string_view id, std::string_view name, std::string_view url)
{
    if (url.empty())
        return false;
    std::string const wanted_name = model::normalized(name);
    auto const wanted = [&](const Channel& candidate) {
        return candidate.avatar_url.empty()
            && ((!id.empty() && candidate.id == id)
                || (!wanted_name.empty() && model::normalized(candidate.name) == wanted_name));
    };
    if (std::ranges::none_of(channels, wanted))
        return false;
    channels.update_each([&](Channel& candidate) {
        if (wanted(candidate))
            candidate.avatar_url = std::string(url);
    });
    return true;
}

void Library::share_channel_avatars()
{
    std::map<std::string, std::string> by_name;
    for (auto const& candidate : channels)
        if (!candidate.avatar_url.empty())
            by_name.try_emplace(model::normalized(candidate.name), candidate.avatar_url);
    if (by_name.empty())
        return;
    channels.update_each([&](Channel& candidate) {
        if (!candidate.avatar_url.empty())
            return;
        auto const found = by_name.find(model::normalized(candidate.name));
        if (found != by_name.end())
            candidate.avatar_url = found->second;
    });
}

void Library::replace_videos(std::vector<Video> new_videos, std::string label)
{
    for (auto const& fetched : new_videos) {
        ensure_channel(fetched.channel_id, fetched.channel_name);
        fill_channel_avatar(fetched.channel_id, fetched.channel_name, fetched.channel_avatar_url);
    }
    videos = std::move(new_videos);
    share_channel_avatars();
    result_videos.clear();
    results_query.clear();
    related.clear();
    related_for.clear();
    connection = std::move(label);
    live = true;
}

} // namespace model
