#pragma once

#include "backend/backend.hpp"
#include "backend/live/shared_answers.hpp"
#include "backend/playlist_contents.hpp"
#include "backend/request_scope.hpp"
#include "model/channel.hpp"
#include "model/playlist.hpp"
#include "model/video.hpp"
#include "skimmer/client/settings.hpp"
#include "skimmer/client/skimmer.hpp"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::net::async {
class Runtime;
}

namespace backend::live {

// Whether the service's bot-guard attestation, and with it stream access, is
// available to the client.
class BotguardProvider {
public:
    virtual ~BotguardProvider() = default;
    [[nodiscard]] virtual std::string_view label() const = 0;
    [[nodiscard]] virtual std::uint8_t kind() const = 0;
    [[nodiscard]] virtual bool is_available() const = 0;
};

// No attestation: the client reads metadata only.
class MetadataOnlySink final : public BotguardProvider {
public:
    [[nodiscard]] std::string_view label() const override { return "null (metadata-only)"; }
    [[nodiscard]] std::uint8_t kind() const override { return 2; }
    [[nodiscard]] bool is_available() const override { return false; }
};

// What the live backends of one fetch worker share. Every part may be absent:
// then every query runs on its own and is never stopped from outside, and the
// backend has a runtime of its own.
struct LiveShare {
    // The request being served: its token stops a query at once, and its number
    // keeps answers for the rest of that request.
    std::shared_ptr<const RequestScope> scope;
    std::shared_ptr<SharedAnswers> answers;
    // The runtime the queries run on.
    std::shared_ptr<orvo::net::async::Runtime> runtime;
};

// Every item of one search, sorted by kind; each list keeps the answer's order.
struct LiveSearchItems {
    std::vector<model::Video> videos;
    std::vector<model::Playlist> playlists;
    std::vector<model::Channel> channels;
};

// The live service through the service client. Each operation blocks the
// calling thread while one query runs on the backend's runtime (two workers,
// its own or the share's), for at most the client's query deadline, and returns at once when
// the request it serves is stopped; it never resolves streams. Used by one
// thread at a time.
class LiveBackend final : public Backend {
public:
    inline static constexpr std::size_t kMaxComments = 60;
    // The error text of a query stopped from outside (the request was dropped).
    inline static constexpr std::string_view kStoppedText = "stopped";

    // A metadata-only backend with the client's default settings.
    [[nodiscard]] static std::expected<std::unique_ptr<LiveBackend>, std::string> create(
        skimmer::client::ClientSettings settings = {}, LiveShare share = {});
    [[nodiscard]] static std::expected<std::unique_ptr<LiveBackend>, std::string> with_provider(
        const BotguardProvider& provider, skimmer::client::ClientSettings settings = {},
        LiveShare share = {});

    // A runtime for live backends to share (`LiveShare::runtime`).
    [[nodiscard]] static std::expected<std::shared_ptr<orvo::net::async::Runtime>, std::string> new_runtime();

    ~LiveBackend() override;
    LiveBackend(const LiveBackend&) = delete;
    LiveBackend& operator=(const LiveBackend&) = delete;

    [[nodiscard]] std::string_view name() const override { return note_; }
    [[nodiscard]] Answer<BackendResult> search(std::string_view query) const override;
    [[nodiscard]] Answer<BackendResult> video(std::string_view video_id) const override;
    [[nodiscard]] Answer<BackendResult> channel(std::string_view channel_id) const override;
    [[nodiscard]] Answer<BackendResult> related(std::string_view video_id) const override;
    [[nodiscard]] Answer<BackendResult> trending() const override;
    [[nodiscard]] Answer<std::vector<model::Comment>> comments(std::string_view video_id) const override;
    // A filtered search with the client's attempts, as every other query has.
    [[nodiscard]] Answer<BackendResult> popular_search(std::string_view topic) const override;
    using Backend::playlist;

    // Videos, playlists and channels of one search.
    [[nodiscard]] std::expected<LiveSearchItems, BackendError> search_items(std::string_view query) const;
    // A playlist with its videos.
    [[nodiscard]] std::expected<PlaylistContents, BackendError> fetch_playlist(
        std::string_view playlist_id) const;

private:
    LiveBackend(std::shared_ptr<orvo::net::async::Runtime> runtime, skimmer::client::Skimmer client,
        std::string_view note, LiveShare share);

    // Waits for one query task; a failure, a stop or the deadline gives its text and cause.
    template<class T>
    [[nodiscard]] std::expected<T, BackendError> wait_for(
        asio::awaitable<std::expected<T, skimmer::error::Error>> task) const;
    // A watch page or a search, fetched once per request.
    [[nodiscard]] std::expected<skimmer::model::VideoDetails, BackendError> watch_page(
        std::string_view video_id) const;
    [[nodiscard]] std::expected<skimmer::model::SearchResult, BackendError> search_answer(
        std::string_view query) const;
    [[nodiscard]] std::uint64_t request_index() const;

    std::shared_ptr<orvo::net::async::Runtime> runtime_;
    skimmer::client::Skimmer client_;
    std::string_view note_;
    LiveShare share_;
};

} // namespace backend::live
