#pragma once

#include "fetch/fetch_reply.hpp"
#include "model/service_endpoints.hpp"
#include "orvo/net/http/client.hpp"
#include "orvo/runtime/channel/sender.hpp"
#include "orvo/runtime/worker_thread.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace api {

// The community lookups of a video (segments, community title and thumbnail, dislike count),
// run by a small pool of threads of their own ("lume-community", started with the first
// lookup) beside the fetch worker, so that the page itself and the next request never wait
// for them. Each lookup answers as soon as it has its answer, named by the request that
// asked; a stopped request's lookups answer nothing, and those still waiting are skipped.
// At most `kQueuedLookups` wait: a lookup beyond that pushes out the oldest waiting one,
// which answers that it was dropped. When no thread can be started, a lookup runs on the
// caller's thread, within the lookups' short time-out. Ending the owner ends every transfer
// at once and waits for the threads (at most `kEndWait`; one stuck in a send to an
// application that stopped draining is left to end with the program). Used on the fetch
// worker thread.
class CommunityLookups {
public:
    static constexpr std::size_t kThreads = 3;
    static constexpr std::size_t kQueuedLookups = 24;
    static constexpr std::chrono::milliseconds kEndWait {2000};

    // Fails only when the HTTP client cannot be built.
    [[nodiscard]] static std::optional<CommunityLookups> start(orvo::channel::Sender<FetchReply> replies,
        model::ServiceEndpoints endpoints, std::chrono::milliseconds timeout);

    CommunityLookups(CommunityLookups&&) noexcept = default;
    CommunityLookups& operator=(CommunityLookups&&) noexcept = delete;
    ~CommunityLookups();

    // Queues the three lookups of `video_id` for request number `request`.
    void enrich(const std::string& video_id, std::uint64_t request, const std::stop_token& stop);

    // The threads started so far; for tests.
    [[nodiscard]] std::size_t threads() const { return workers_.size(); }

private:
    struct Shared;
    struct Lookup {
        std::string service; // names the lookup in its failure notes: "SponsorBlock", ...
        std::uint64_t request = 0;
        std::stop_token stop;
        // Runs the lookup to its answer or its failure note.
        std::move_only_function<FetchReply(const orvo::net::http::Client&, const model::ServiceEndpoints&)>
            run;
    };
    // What every lookup shares; it outlives the threads that use it.
    struct Shared {
        Shared(orvo::channel::Sender<FetchReply> replies, model::ServiceEndpoints endpoints,
            orvo::net::http::Client client, std::stop_source ending);

        orvo::channel::Sender<FetchReply> replies;
        model::ServiceEndpoints endpoints;
        orvo::net::http::Client client;
        std::stop_source ending;

        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Lookup> waiting; // guarded by mutex
        bool closed = false; // guarded by mutex

        // Sends the lookup's reply unless its request was stopped or the lookups end.
        void answer(const Lookup& lookup, FetchReply reply) const;
        // A pool thread's body: runs waiting lookups until the lookups end.
        void serve();
    };

    explicit CommunityLookups(std::shared_ptr<Shared> shared);
    void queue(Lookup lookup);
    // Starts the pool's threads that are not running yet; answers whether any runs.
    bool start_threads();

    std::shared_ptr<Shared> shared_;
    std::vector<std::shared_ptr<orvo::WorkerThread>> workers_;
};

} // namespace api
