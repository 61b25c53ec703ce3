/*
 * Adapts one owned live backend to the `LiveCatalogue` interface that the fetch worker uses. Every
 * query method forwards its argument to the backend and returns the backend's answer; only
 * `search_items` reshapes a result. `create` builds a catalogue from client settings and a share,
 * and returns the start error as text instead of a catalogue.
 */
#pragma once

#include "backend/live/live_backend.hpp"
#include "fetch/live_catalogue.hpp"
#include "skimmer/client/settings.hpp"

#include <expected>
#include <memory>
#include <string>

namespace api {

// The live backend as the fetch worker's catalogue.
class LiveServiceCatalogue final : public LiveCatalogue {
public:
    // Takes ownership of a backend that has already started. Every method dereferences it without
    // a check, so it must not be null.
    explicit LiveServiceCatalogue(std::unique_ptr<backend::live::LiveBackend> backend)
        : backend_(std::move(backend))
    { }

    // A metadata-only live backend with the given client settings.
    [[nodiscard]] static std::expected<std::unique_ptr<LiveCatalogue>, std::string> create(
        skimmer::client::ClientSettings settings = {}, backend::live::LiveShare share = {});

    [[nodiscard]] std::string_view name() const override { return backend_->name(); }
    [[nodiscard]] backend::Answer<backend::BackendResult> search(std::string_view query) const override
    {
        return backend_->search(query);
    }
    [[nodiscard]] backend::Answer<backend::BackendResult> video(std::string_view video_id) const override
    {
        return backend_->video(video_id);
    }
    [[nodiscard]] backend::Answer<backend::BackendResult> channel(std::string_view reference) const override
    {
        return backend_->channel(reference);
    }
    [[nodiscard]] backend::Answer<backend::BackendResult> related(std::string_view video_id) const override
    {
        return backend_->related(video_id);
    }
    [[nodiscard]] backend::Answer<backend::BackendResult> trending() const override
    {
        return backend_->trending();
    }
    [[nodiscard]] backend::Answer<std::vector<model::Comment>> comments(
        std::string_view video_id) const override
    {
        return backend_->comments(video_id);
    }
    [[nodiscard]] backend::Answer<backend::BackendResult> popular_search(
        std::string_view topic) const override
    {
        return backend_->popular_search(topic);
    }

    // Defined in the source file: it moves the backend's videos, playlists and channels into a
    // `SearchItems`, and each list keeps its order.
    [[nodiscard]] std::expected<SearchItems, backend::BackendError> search_items(
        std::string_view query) const override;
    [[nodiscard]] std::expected<backend::PlaylistContents, backend::BackendError> fetch_playlist(
        std::string_view playlist_id) const override
    {
        return backend_->fetch_playlist(playlist_id);
    }

private:
    // The catalogue is the backend's sole owner, and this unique pointer is what makes the
    // catalogue impossible to copy.
    std::unique_ptr<backend::live::LiveBackend> backend_;
};

} // namespace api
