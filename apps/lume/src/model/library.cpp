/*
 * Answers the UI's questions about the library (lookups by id, like and dislike counts, the
 * thumbnail to show, a channel's videos, the history) and keeps the watch history and the notice
 * list in order. Lookups return pointers into the lists, or nullptr when nothing matches. History
 * stays newest first and at most `history_limit` long, and is only reassigned when the rebuilt
 * list differs. Notices and their tones change together in `push_notice`.
 */
#include "model/library.hpp"

#include <algorithm>

namespace model {

const std::string* Library::load_failure(std::string_view part) const
{
    return page_parts.failure(part);
}

const Video* Library::video(std::string_view id) const
{
    // The feed is searched first, so an id held in both lists resolves to the feed's record.
    if (const Video* in_feed = videos.find(id))
        return in_feed;
    return kept_videos.find(id);
}
const Channel* Library::channel(std::string_view id) const
{
    return channels.find(id);
}
const Playlist* Library::playlist(std::string_view id) const
{
    return playlists.find(id);
}

bool Library::is_liked(std::string_view video_id) const
{
    return likes.contains(video_id);
}
bool Library::is_queued(std::string_view video_id) const
{
    return queue.contains(video_id);
}

std::uint64_t Library::like_count(const Video& video) const
{
    return video.likes + (is_liked(video.id) ? 1 : 0);
}

std::optional<std::uint64_t> Library::dislike_count(std::string_view video_id) const
{
    // The map's default comparator takes only `std::string`, so the view is copied for the lookup.
    auto const entry = dislikes.find(std::string(video_id));
    if (entry == dislikes.end())
        return std::nullopt;
    return entry->second;
}

const std::string& Library::display_thumbnail(const Video& video) const
{
    if (settings.dearrow && settings.dearrow_thumbnails) {
        auto const entry = community_thumbnails.find(video.id);
        // A known but empty community thumbnail counts as none and falls back to the video's own.
        if (entry != community_thumbnails.end() && !entry->second.empty())
            return entry->second;
    }
    return video.thumbnail_url;
}

std::vector<const Video*> Library::channel_videos(std::string_view channel_id) const
{
    std::vector<const Video*> result;
    for (auto const& candidate : videos)
        if (candidate.channel_id == channel_id)
            result.push_back(&candidate);
    return result;
}

std::vector<const Video*> Library::history_videos() const
{
    std::vector<const Video*> result;
    // Ids whose video is in neither list are skipped, so the result can be shorter than `history`.
    for (auto const& id : history)
        if (const Video* const known = video(id))
            result.push_back(known);
    return result;
}

void Library::record_watched(std::string_view video_id)
{
    std::vector<std::string> next;
    next.reserve(std::min(history.size() + 1, history_limit));
    next.emplace_back(video_id);
    // Example: history [a, b, c] and watching b gives [b, a, c]; with 50 entries and a new id, the
    // oldest is dropped.
    for (auto const& id : history) {
        if (next.size() == history_limit)
            break;
        if (id != video_id)
            next.push_back(id);
    }
    // Watching the newest video again builds an equal list, and skipping the assignment leaves the
    // list untouched.
    if (history != next)
        history = std::move(next);
}

void Library::set_history(const std::map<std::string, std::uint64_t>& entries)
{
    std::vector<std::pair<std::uint64_t, const std::string*>> ordered;
    ordered.reserve(entries.size());
    for (auto const& [id, watched_at] : entries)
        ordered.emplace_back(watched_at, &id);
    // Latest watch time first, equal times by id ascending: {x: 5, y: 9, z: 5} gives y, x, z.
    std::ranges::sort(ordered, [](auto const& a, auto const& b) {
        if (a.first != b.first)
            return a.first > b.first;
        return *a.second < *b.second;
    });
    std::vector<std::string> next;
    next.reserve(std::min(ordered.size(), history_limit));
    for (std::size_t i = 0; i < ordered.size() && i < history_limit; ++i)
        next.push_back(*ordered[i].second);
    if (history != next)
        history = std::move(next);
}

void Library::push_notice(std::string text, NoticeTone tone)
{
    // The same notice again is one notice, now the newest, never a second copy.
    std::erase(notices, text);
    // Tones of notices no longer shown go, so the map stays as small as the list.
    std::erase_if(notice_tones, [&](const auto& entry) {
        // The repeated text's old tone goes too, or a Problem repeat would keep the earlier tone.
        return entry.first == text || std::ranges::find(notices, entry.first) == notices.end();
    });
    // Problem is never stored; `notice_tone` answers it for any text without an entry.
    if (tone != NoticeTone::Problem)
        notice_tones.emplace(text, tone);
    notices.insert(notices.begin(), std::move(text));
    ++notice_pushes;
    if (notices.size() > notice_limit)
        notices.resize(notice_limit);
}

void Library::push_notice_str(std::string_view text, NoticeTone tone)
{
    push_notice(std::string(text), tone);
}

NoticeTone Library::notice_tone(std::string_view text) const
{
    const auto found = notice_tones.find(text);
    return found == notice_tones.end() ? NoticeTone::Problem : found->second;
}

} // namespace model
