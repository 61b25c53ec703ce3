#pragma once

#include "backend/backend_error.hpp"
#include "backend/backend_query.hpp"
#include "backend/backend_result.hpp"
#include "backend/playback_source.hpp"
#include "backend/playlist_contents.hpp"
#include "model/comment.hpp"

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace backend {

template<class T> using Answer = std::expected<T, BackendError>;

// A source of content: the live service, the yt-dlp program or the offline sample catalogue.
//
// A backend is used by one thread at a time and keeps no state between calls beyond what an
// implementation holds for itself. No operation ends the program: bad input and failed
// sources come back as a `BackendError`.
class Backend {
public:
    virtual ~Backend() = default;

    // The label that notes and probe output show; valid while the backend lives.
    [[nodiscard]] virtual std::string_view name() const = 0;

    // `Videos` for the query text.
    [[nodiscard]] virtual Answer<BackendResult> search(std::string_view query) const = 0;
    // `Video` for one video id.
    [[nodiscard]] virtual Answer<BackendResult> video(std::string_view video_id) const = 0;
    // `Channel` with its uploads for a channel reference (an id, a handle or an address; each
    // backend says which it accepts).
    [[nodiscard]] virtual Answer<BackendResult> channel(std::string_view reference) const = 0;
    // `Videos` related to a video.
    [[nodiscard]] virtual Answer<BackendResult> related(std::string_view video_id) const = 0;
    // `Videos` of the trending feed.
    [[nodiscard]] virtual Answer<BackendResult> trending() const = 0;

    // The operations below have a behaviour of their own that an implementation may replace.

    // Fails with "this backend cannot resolve playlists".
    [[nodiscard]] virtual Answer<PlaylistContents> playlist(std::string_view reference) const;
    // Succeeds with no comments.
    [[nodiscard]] virtual Answer<std::vector<model::Comment>> comments(std::string_view video_id) const;
    // The same as `search`.
    [[nodiscard]] virtual Answer<BackendResult> popular_search(std::string_view topic) const;
    // Fails with "this backend cannot resolve a playback source".
    [[nodiscard]] virtual Answer<PlaybackSource> resolve_source(std::string_view video_id) const;
    // The uploads of the listed channels, asked one after the other through `channel` and
    // interleaved. Channels that fail or have no uploads are left out; only when none has any
    // does it fail, with "no uploads across subscriptions".
    [[nodiscard]] virtual Answer<BackendResult> subscription_feed(
        std::span<const std::string> references) const;
    // Hands the query to the operation of its kind and returns that answer unchanged.
    [[nodiscard]] virtual Answer<BackendResult> query(BackendQuery query) const;

protected:
    // Only whole implementations are copied or moved, never their interface part.
    Backend() = default;
    Backend(const Backend&) = default;
    Backend(Backend&&) = default;
    Backend& operator=(const Backend&) = default;
    Backend& operator=(Backend&&) = default;
};

} // namespace backend
