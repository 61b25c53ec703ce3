#pragma once

#include "orvo/ui/search/search_provider.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvo_ui::search {

// The text as the catalogue indexes and matches it: lower-cased (independent of the
// locale), every character that is not a letter or a digit turned into a space, runs of
// spaces joined, no space at either end.
[[nodiscard]] std::string normalize_search_text(std::string_view text);

// The words of a normalised text, in order, without repeats.
[[nodiscard]] std::vector<std::string> index_tokens(std::string_view normalized);

// The distinct three-byte grams of every word of a normalised text (words shorter than
// three bytes give none).
[[nodiscard]] std::vector<std::string> index_grams(std::string_view normalized);

// An in-memory index of search records for one provider: records by their action
// address, with posting lists from tokens and from character grams to records.
//
// Thread-safe: queries take the read lock, updates the write lock; handles share one
// catalogue through `std::shared_ptr`.
class SearchCatalog {
public:
    explicit SearchCatalog(std::string provider);

    [[nodiscard]] const std::string& provider() const { return provider_; }

    // Adds the record under its action address, or replaces the one there when a field
    // differs; an identical record changes nothing. Answers whether anything changed.
    bool update(SearchResult record);
    // Removes the record with the action address; answers whether there was one.
    bool remove(std::string_view action_address);

    // Every record whose normalised text holds every word of the normalised query (a word
    // of three bytes or more anywhere, a shorter one at the start of a word), best first:
    // records with more whole-word matches first, then more word-start matches, then in
    // the order they were first added. An empty query finds nothing.
    [[nodiscard]] std::vector<SearchResult> query(std::string_view text, std::size_t limit) const;
    // One page of the same results; see SearchProvider::query_page. A cursor that is not
    // current starts again from `start`.
    [[nodiscard]] SearchPage query_page(std::string_view text, std::optional<SearchCursor> cursor,
        std::size_t start, std::size_t page_size, std::size_t limit) const;

    [[nodiscard]] SearchStats stats() const;
    // True while no change was applied since the cursor was taken.
    [[nodiscard]] bool cursor_is_current(const SearchCursor& cursor) const;

private:
    struct Entry {
        SearchResult record;
        std::string normalized;
        std::vector<std::string> tokens;
        std::vector<std::string> grams;
        std::uint64_t order = 0;
        bool live = false;
    };
    // Token postings are ordered so that a short query word finds every token it starts.
    using TokenPostings = std::map<std::string, std::vector<std::uint32_t>, std::less<>>;
    using GramPostings = std::unordered_map<std::string, std::vector<std::uint32_t>>;

    void add_postings(std::uint32_t slot);
    void remove_postings(std::uint32_t slot);
    // The matching entries, best first for the first `limit` of them; `total` counts all.
    std::vector<std::uint32_t> matches(
        std::string_view normalized_query, std::size_t limit, std::size_t& total) const;
    // The entries that can hold the query word: by its grams, or by the tokens it starts.
    std::vector<std::uint32_t> candidates(std::string_view word) const;

    const std::string provider_;
    mutable std::shared_mutex mutex_;
    // Guarded by mutex_.
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::uint32_t> slots_; // action address to entry
    std::vector<std::uint32_t> free_slots_;
    TokenPostings tokens_;
    GramPostings grams_;
    std::uint64_t generation_ = 0;
    std::uint64_t next_order_ = 0;
};

using SharedSearchCatalog = std::shared_ptr<SearchCatalog>;

} // namespace orvo_ui::search
