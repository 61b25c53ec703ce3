/*
 * Adapts a model::Library to the backend interface. Each query asks the library and wraps what it
 * finds in a BackendResult, copying videos and channels so the answer owns its data. A lookup that
 * finds nothing becomes a BackendError naming the id, while search and related never fail and may
 * return an empty list.
 */
#include "sample/library_backend.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace sample {

namespace {

// Turns the library's borrowed pointers into owned values in the same order. Every pointer is
// dereferenced, so none may be null. An empty input gives an empty vector.
std::vector<model::Video> copies(const std::vector<const model::Video*>& videos)
{
    std::vector<model::Video> result;
    result.reserve(videos.size());
    for (const model::Video* video : videos)
        result.push_back(*video);
    return result;
}

} // namespace

std::string_view LibraryBackend::name() const
{
    return "offline sample";
}

backend::Answer<backend::BackendResult> LibraryBackend::search(std::string_view query) const
{
    return backend::BackendResult::Videos {copies(library_.search_videos(query))};
}

backend::Answer<backend::BackendResult> LibraryBackend::video(std::string_view video_id) const
{
    const model::Video* const found = library_.video(video_id);
    if (found == nullptr)
        return std::unexpected(backend::BackendError {fmt::format("no sample video {}", video_id)});
    return backend::BackendResult::Video {*found};
}

backend::Answer<backend::BackendResult> LibraryBackend::channel(std::string_view reference) const
{
    const model::Channel* const found = library_.channel(reference);
    if (found == nullptr)
        return std::unexpected(backend::BackendError {fmt::format("no sample channel {}", reference)});
    // The uploads come from a second lookup by the same reference, and an empty upload list still
    // yields a Channel answer.
    return backend::BackendResult::Channel {*found, copies(library_.channel_videos(reference))};
}

backend::Answer<backend::BackendResult> LibraryBackend::related(std::string_view video_id) const
{
    return backend::BackendResult::Videos {copies(library_.compute_related(video_id))};
}

backend::Answer<backend::BackendResult> LibraryBackend::trending() const
{
    std::vector<model::Video> videos = library_.videos.items();
    // Sorts the local copy, never the library, by views from highest to lowest. The sort is
    // stable, so two videos with 500 views stay in the order items() gave them.
    std::ranges::stable_sort(videos, std::ranges::greater {}, &model::Video::views);
    return backend::BackendResult::Videos {std::move(videos)};
}

} // namespace sample
