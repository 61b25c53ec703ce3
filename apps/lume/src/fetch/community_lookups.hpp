#pragma once

#include "fetch/fetch_reply.hpp"
#include "model/service_endpoints.hpp"
#include "orvo/net/http/client.hpp"
#include "orvo/runtime/channel/sender.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace api {

// The community lookups of a video (segments, community title and thumbnail, dislike count),
// each on a thread of its own beside the fetch worker, so that the page itself and the next
// request never wait for them. Each lookup answers as soon as it has its answer, named by
// the request that asked; a stopped request's lookups answer nothing. Ending the owner ends
// every transfer at once and joins every thread. Used on the fetch worker thread.
class CommunityLookups {
public:
    // Fails only when the HTTP client cannot be built.
    [[nodiscard]] static std::optional<CommunityLookups> start(orvo::channel::Sender<FetchReply> replies,
        model::ServiceEndpoints endpoints, std::chrono::milliseconds timeout);

    CommunityLookups(CommunityLookups&&) noexcept = default;
    CommunityLookups& operator=(CommunityLookups&&) noexcept = delete;
    ~CommunityLookups();

    // Starts the three lookups of `video_id` for request number `request`.
    void enrich(const std::string& video_id, std::uint64_t request, const std::stop_token& stop);

private:
    struct Job {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // What every lookup shares; it outlives the threads that use it.
    struct Shared {
        orvo::channel::Sender<FetchReply> replies;
        model::ServiceEndpoints endpoints;
        orvo::net::http::Client client;
        std::stop_source ending;
    };

    explicit CommunityLookups(std::shared_ptr<Shared> shared);
    void launch(std::move_only_function<void(const Shared&)> lookup);

    std::shared_ptr<Shared> shared_;
    std::list<Job> jobs_;
};

} // namespace api
