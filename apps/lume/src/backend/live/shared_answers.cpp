/*
 * Keeps one watch page and one search answer, each tagged with the request number and the key it
 * was fetched for, so that later calls for the same request can reuse them. A lookup answers only
 * when both the request and the key match. Keeping an answer replaces the previous one of its
 * kind, and every access holds the single mutex.
 */
#include "backend/live/shared_answers.hpp"

namespace backend::live {

std::optional<skimmer::model::VideoDetails> SharedAnswers::watch_page(
    std::uint64_t request, std::string_view video_id) const
{
    std::lock_guard lock(mutex_);
    if (request == 0 || !watch_page_.has_value()) {
        return std::nullopt;
    }
    const auto& kept = *watch_page_;
    // A different request or key misses, so an answer never passes to another request, even one
    // for the same video or query.
    if (kept.request != request || kept.key != video_id) {
        return std::nullopt;
    }
    return kept.value;
}

void SharedAnswers::keep_watch_page(std::uint64_t request, const skimmer::model::VideoDetails& details)
{
    if (request == 0) {
        return;
    }
    std::lock_guard lock(mutex_);
    watch_page_ = Kept<skimmer::model::VideoDetails> {request, details.id, details};
}

std::optional<skimmer::model::SearchResult> SharedAnswers::search(
    std::uint64_t request, std::string_view query) const
{
    std::lock_guard lock(mutex_);
    if (request == 0 || !search_.has_value()) {
        return std::nullopt;
    }
    const auto& kept = *search_;
    if (kept.request != request || kept.key != query) {
        return std::nullopt;
    }
    return kept.value;
}

void SharedAnswers::keep_search(
    std::uint64_t request, std::string_view query, const skimmer::model::SearchResult& result)
{
    if (request == 0) {
        return;
    }
    std::lock_guard lock(mutex_);
    search_ = Kept<skimmer::model::SearchResult> {request, std::string(query), result};
}

} // namespace backend::live
