#pragma once

#include "model/library.hpp"
#include "orvo/ui/search/search_catalog.hpp"
#include "orvo/ui/search/search_provider.hpp"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace app {

inline constexpr std::size_t kCatalogRecordsPerKind = 100;

// A new catalogue named "Lume" with the library's records: the first 100 videos, then
// the first 100 creators, the first 100 playlists, and the first 100 history entries
// (an entry whose video the library lacks gives no record but counts).
[[nodiscard]] orvo_ui::search::SharedSearchCatalog build_search_catalog(const model::Library& library);

// The application's provider for the platform's own search, over one catalogue (or none).
// Thread-safe: the catalogue guards itself.
class LumeSearchProvider final : public orvo_ui::search::SearchProvider {
public:
    explicit LumeSearchProvider(orvo_ui::search::SharedSearchCatalog catalog);

    std::string_view name() const override { return "Lume"; }
    std::optional<orvo_ui::search::SearchStats> stats() const override;
    bool cursor_is_current(const orvo_ui::search::SearchCursor& cursor) const override;
    using SearchProvider::query;
    std::vector<orvo_ui::search::SearchResult> query(std::string_view text, std::size_t limit) const override;
    orvo_ui::search::SearchPage query_page(std::string_view text,
        std::optional<orvo_ui::search::SearchCursor> cursor, std::size_t start, std::size_t page_size,
        std::size_t limit) const override;

private:
    orvo_ui::search::SharedSearchCatalog catalog_; // may be null
};

} // namespace app
