#pragma once

#include "skimmer/model/items.hpp"
#include "skimmer/model/pages.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace backend::live {

// The last watch page and the last search that the live backends of one fetch
// worker fetched, each kept for the request it was fetched for: opening a video
// asks for its details, its related videos and its comments, and a search asks
// for its videos and then for all its items, and each of these needs the page
// only once. Request 0 (no fetch worker) keeps nothing. Thread-safe.
class SharedAnswers {
public:
    [[nodiscard]] std::optional<skimmer::model::VideoDetails> watch_page(
        std::uint64_t request, std::string_view video_id) const;
    void keep_watch_page(std::uint64_t request, const skimmer::model::VideoDetails& details);

    [[nodiscard]] std::optional<skimmer::model::SearchResult> search(
        std::uint64_t request, std::string_view query) const;
    void keep_search(
        std::uint64_t request, std::string_view query, const skimmer::model::SearchResult& result);

private:
    // No default member initialisers: the class uses this template before it is complete,
    // and clang cannot generate code for an initialiser it has not parsed yet.
    template<class T> struct Kept {
        std::uint64_t request;
        std::string key;
        T value;
    };

    mutable std::mutex mutex_;
    std::optional<Kept<skimmer::model::VideoDetails>> watch_page_; // guarded by mutex_
    std::optional<Kept<skimmer::model::SearchResult>> search_; // guarded by mutex_
};

} // namespace backend::live
