#pragma once

#include "backend/backend.hpp"
#include "backend/playlist_contents.hpp"
#include "fetch/search_items.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace api {

// The live service as the fetch worker uses it: a `Backend`, plus the mixed search and the
// playlist fetch that only the live service offers. Errors are texts for the user with
// their causes.
class LiveCatalogue : public backend::Backend {
public:
    // Videos, playlists and channels of one search.
    [[nodiscard]] virtual std::expected<SearchItems, backend::BackendError> search_items(
        std::string_view query) const = 0;
    // A playlist with its videos.
    [[nodiscard]] virtual std::expected<backend::PlaylistContents, backend::BackendError> fetch_playlist(
        std::string_view playlist_id) const = 0;
};

} // namespace api
