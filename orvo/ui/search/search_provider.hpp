#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the platform's search asks of an application: providers of records that a query
// finds, each record naming the action that opens it.
namespace orvo_ui::search {

// One record a provider can find.
struct SearchResult {
    std::string id; // the record's id, such as "lume.video:abc"
    std::string resource; // the resource of the action that opens it
    std::string action; // the action on that resource, such as "open"
    std::string section; // the group the record is listed under ("Videos")
    std::string title;
    std::string subtitle;
    std::uint16_t icon = 0; // a platform icon number
    std::string text; // what a query is matched against; fields joined by NUL characters

    // The text of its action's address (`orvo::actions::ActionAddress::encode`): the key of
    // the record in a catalogue and its id in the desktop's search.
    [[nodiscard]] std::string action_address() const;

    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

// Where a paged query goes on. It names the catalogue state it was taken from, so that a
// cursor taken before a change is recognised as stale.
struct SearchCursor {
    std::uint64_t generation = 0;
    std::size_t offset = 0; // the index of the next result

    friend bool operator==(const SearchCursor&, const SearchCursor&) = default;
};

struct SearchPage {
    std::vector<SearchResult> results;
    // Present while more results follow this page.
    std::optional<SearchCursor> next;
    // How many results the query has in all (before the limit).
    std::size_t total = 0;
};

struct SearchStats {
    std::size_t records = 0;
    std::size_t tokens = 0; // distinct indexed tokens
    std::size_t grams = 0; // distinct indexed character grams
    std::size_t postings = 0; // entries over all posting lists
    std::uint64_t generation = 0; // changes applied so far
};

// A source of search results. Providers may be queried from any thread.
class SearchProvider {
public:
    static constexpr std::size_t kMaxResults = 256;

    virtual ~SearchProvider() = default;

    [[nodiscard]] virtual std::string_view name() const = 0;
    [[nodiscard]] virtual std::optional<SearchStats> stats() const = 0;
    [[nodiscard]] virtual bool cursor_is_current(const SearchCursor& cursor) const = 0;
    // At most `limit` (capped at kMaxResults) results, best first.
    [[nodiscard]] virtual std::vector<SearchResult> query(std::string_view text, std::size_t limit) const = 0;
    [[nodiscard]] std::vector<SearchResult> query(std::string_view text) const
    {
        return query(text, kMaxResults);
    }
    // The page of at most `page_size` results from `cursor` (or from `start` without one),
    // counting only the first `limit` results of the query.
    [[nodiscard]] virtual SearchPage query_page(std::string_view text, std::optional<SearchCursor> cursor,
        std::size_t start, std::size_t page_size, std::size_t limit) const = 0;
};

} // namespace orvo_ui::search
