#pragma once

#include "api/backend_factory.hpp"
#include "api/fetch_handle.hpp"
#include "api/fetch_reply.hpp"
#include "api/fetch_request.hpp"
#include "api/fetch_worker_setup.hpp"
#include "api/live_catalogue.hpp"
#include "backend/backend.hpp"
#include "orvo/runtime/channel/receiver.hpp"
#include "orvo/runtime/channel/sender.hpp"

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <stop_token>

// The fetch worker: one thread, "lume-fetch", that does all network and subprocess work
// so that the interface thread never waits.
namespace api {

inline constexpr std::size_t kRequestQueueCapacity = 32;
inline constexpr std::size_t kReplyQueueCapacity = 128;

// Starts the worker thread and answers the application's ends of its channels. The thread
// is not joined: it ends once the handle (its request sender) is dropped. If the thread
// cannot start, the failure is logged and the handle's channels are already closed.
[[nodiscard]] FetchHandle spawn_fetch_worker(FetchWorkerSetup setup);
// The same with the public services and the program's backends.
[[nodiscard]] FetchHandle spawn_fetch_worker();

// The worker's body: builds its client and backends, then serves requests one at a time
// until every request sender is gone. Replies are sent with a blocking send, so a full
// reply queue makes the worker wait for the application.
void run_fetch_worker(orvo::channel::Sender<FetchReply> replies,
    orvo::channel::Receiver<FetchRequest> requests, FetchWorkerSetup setup);

// Runs one query on the primary backend. With no primary backend it answers the error
// kNoBackendText without a note; a failure becomes the note "live {query:?}: {error}" (none
// once `stop` is asked to stop) and answers the error.
inline constexpr std::string_view kNoBackendText = "no content backend is available (yt-dlp and the live service both failed to start)";
[[nodiscard]] std::expected<backend::BackendResult, std::string> serve_backend_query(const backend::Backend* primary,
    backend::BackendQuery query, orvo::channel::Sender<FetchReply>& replies, const std::stop_token& stop = {});

// Sends `Connection` "live (skimmer)" (live) or "offline — no live data" (not live).
void send_live_status(orvo::channel::Sender<FetchReply>& replies, bool live);

// Builds a live backend; on failure sends the note "skimmer enrichment unavailable ({})"
// and answers none.
[[nodiscard]] std::unique_ptr<LiveCatalogue> try_live_backend(
    BackendFactory& factory, orvo::channel::Sender<FetchReply>& replies);

// Sends one reply, waiting while the queue is full. A reply the application can no longer
// take is dropped.
void send_reply(orvo::channel::Sender<FetchReply>& replies, FetchReply reply);

} // namespace api
