// The parts of `Library` that search the local lists and pick related videos.
#include "model/library.hpp"
#include "model/service_link.hpp"
#include "orvo/base/text.hpp"

namespace model {

namespace {

// Resolves each id through the given member lookup, drops any id whose lookup yields null, and
// keeps the order of `ids`. For ids {a, b, c} where b is unknown, the result holds the records of
// a and c.
template<class Record>
std::vector<const Record*> known_records(const std::vector<std::string>& ids,
    const Record* (Library::*lookup)(std::string_view) const, const Library& library)
{
    std::vector<const Record*> result;
    for (auto const& id : ids)
        if (const Record* const record = (library.*lookup)(id))
            result.push_back(record);
    return result;
}

bool lower_contains(std::string_view haystack, std::string_view lowered_needle)
{
    // Only the haystack is lowered here, so a needle containing capitals never matches.
    return orvo::text::to_lower(haystack).find(lowered_needle) != std::string::npos;
}

} // namespace

std::vector<const Video*> Library::search_videos(std::string_view query) const
{
    std::string const needle = model::normalized(query);
    std::vector<const Video*> result;
    for (auto const& candidate : videos) {
        // An empty needle matches every video, so a blank query returns the whole list in library
        // order; otherwise a video matches on its title, channel name or category.
        if (needle.empty() || lower_contains(candidate.title, needle)
            || lower_contains(candidate.channel_name, needle) || lower_contains(candidate.category, needle))
            result.push_back(&candidate);
    }
    return result;
}

std::vector<const Video*> Library::search_results(std::string_view query) const
{
    // Held results are used only for an exact match with `results_query` and only while at least
    // one held id still resolves; otherwise the local search runs.
    if (query == results_query) {
        auto held = known_records(result_videos, &Library::video, *this);
        if (!held.empty())
            return held;
    }
    return search_videos(query);
}

std::vector<const Channel*> Library::search_channels(std::string_view query) const
{
    // Channels come only from held results; there is no local search to fall back on, so any other
    // query gets nothing.
    if (query != results_query)
        return {};
    return known_records(result_channels, &Library::channel, *this);
}

std::vector<const Playlist*> Library::search_playlists(std::string_view query) const
{
    // Playlists follow the same rule: held results for the held query, and nothing for any other.
    if (query != results_query)
        return {};
    return known_records(result_playlists, &Library::playlist, *this);
}

std::vector<const Video*> Library::related_videos(std::string_view video_id) const
{
    if (video_id == related_for) {
        auto held = known_records(related, &Library::video, *this);
        if (!held.empty())
            return held;
    }
    return compute_related(video_id);
}

std::vector<const Video*> Library::compute_related(std::string_view video_id) const
{
    // For an unknown id, the category is empty, so videos with an empty category are ranked first.
    const Video* const current = video(video_id);
    std::string_view const category
        = current != nullptr ? std::string_view(current->category) : std::string_view {};
    std::vector<const Video*> result;
    // Two passes put same-category videos first and then all the others, each group in library
    // order, and leave out the video itself. For a cooking video, cooking videos come first, then
    // the rest.
    for (auto const& candidate : videos)
        if (candidate.id != video_id && candidate.category == category)
            result.push_back(&candidate);
    for (auto const& candidate : videos)
        if (candidate.id != video_id && candidate.category != category)
            result.push_back(&candidate);
    return result;
}

} // namespace model
