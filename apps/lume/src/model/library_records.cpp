// The parts of `Library` that add or merge records: upserts, channel stubs and avatars, feeds.
#include "model/library.hpp"
#include "model/service_link.hpp"

#include <algorithm>

namespace model {

namespace {

template<class Record> Record* find_mut(std::vector<Record>& records, std::string_view id)
{
    auto const it = std::ranges::find_if(records, [&](const Record& record) { return record.id == id; });
    return it == records.end() ? nullptr : &*it;
}

} // namespace

void Library::upsert_video(Video video)
{
    Video* const old = find_mut(videos, video.id);
    if (old == nullptr) {
        videos.push_back(std::move(video));
        return;
    }
    if (video.sponsor.empty())
        video.sponsor = std::move(old->sponsor);
    if (video.comments.empty())
        video.comments = std::move(old->comments);
    if (!video.dearrow_title)
        video.dearrow_title = std::move(old->dearrow_title);
    if (video.thumbnail_url.empty())
        video.thumbnail_url = std::move(old->thumbnail_url);
    *old = std::move(video);
}

bool Library::keep_video(Video video)
{
    for (auto& kept : kept_videos) {
        if (kept.id != video.id)
            continue;
        if (kept == video)
            return false;
        kept = std::move(video);
        return true;
    }
    kept_videos.push_back(std::move(video));
    return true;
}

void Library::upsert_channel(Channel channel)
{
    Channel* const old = find_mut(channels, channel.id);
    if (old == nullptr) {
        channels.push_back(std::move(channel));
        return;
    }
    if (channel.avatar_url.empty())
        channel.avatar_url = std::move(old->avatar_url);
    if (channel.banner_url.empty())
        channel.banner_url = std::move(old->banner_url);
    *old = std::move(channel);
}

void Library::upsert_playlist(Playlist playlist)
{
    Playlist* const old = find_mut(playlists, playlist.id);
    if (old == nullptr) {
        playlists.push_back(std::move(playlist));
        return;
    }
    if (playlist.video_ids.empty())
        playlist.video_ids = std::move(old->video_ids);
    *old = std::move(playlist);
}

void Library::ensure_channel(std::string_view id, std::string_view name)
{
    if (id.empty() || channel(id) != nullptr)
        return;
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
    Channel* const known = find_mut(channels, id);
    if (known != nullptr && known->avatar_url.empty())
        known->avatar_url = std::string(url);
}

bool Library::fill_channel_avatar(std::string_view id, std::string_view name, std::string_view url)
{
    if (url.empty())
        return false;
    std::string const wanted_name = model::normalized(name);
    bool changed = false;
    for (auto& candidate : channels) {
        if (!candidate.avatar_url.empty())
            continue;
        bool const id_matches = !id.empty() && candidate.id == id;
        bool const name_matches = !wanted_name.empty() && model::normalized(candidate.name) == wanted_name;
        if (id_matches || name_matches) {
            candidate.avatar_url = std::string(url);
            changed = true;
        }
    }
    return changed;
}

void Library::share_channel_avatars()
{
    std::map<std::string, std::string> by_name;
    for (auto const& candidate : channels)
        if (!candidate.avatar_url.empty())
            by_name.try_emplace(model::normalized(candidate.name), candidate.avatar_url);
    if (by_name.empty())
        return;
    for (auto& candidate : channels) {
        if (!candidate.avatar_url.empty())
            continue;
        auto const found = by_name.find(model::normalized(candidate.name));
        if (found != by_name.end())
            candidate.avatar_url = found->second;
    }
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
