/*
 * Builds the live catalogue on top of a started live backend and reshapes the backend's search
 * answer into `SearchItems`, passing any error through unchanged.
 */
#include "fetch/live_service_catalogue.hpp"

namespace api {

std::expected<std::unique_ptr<LiveCatalogue>, std::string> LiveServiceCatalogue::create(
    skimmer::client::ClientSettings settings, backend::live::LiveShare share)
{
    // When the backend fails to start, its error text is returned as is and no catalogue is made.
    auto backend = backend::live::LiveBackend::create(std::move(settings), std::move(share));
    if (!backend) {
        return std::unexpected(std::move(backend.error()));
    }
    return std::make_unique<LiveServiceCatalogue>(std::move(*backend));
}

std::expected<SearchItems, backend::BackendError> LiveServiceCatalogue::search_items(
    std::string_view query) const
{
    auto items = backend_->search_items(query);
    if (!items) {
        return std::unexpected(std::move(items.error()));
    }
    return SearchItems {std::move(items->videos), std::move(items->playlists), std::move(items->channels)};
}

} // namespace api
