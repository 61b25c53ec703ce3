#pragma once

#include "backend/backend.hpp"
#include "fetch/backend_factory.hpp"
#include "fetch/fetch_handle.hpp"
#include "fetch/fetch_reply.hpp"
#include "fetch/fetch_request.hpp"
#include "fetch/fetch_worker_setup.hpp"
#include "fetch/live_catalogue.hpp"
#include "fetch/stream_lane.hpp"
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
// ends once the handle (its request sender) is dropped; an owner may wait for that through
// the handle's `thread`. If the thread
// cannot start, the failure is logged and the handle's channels are already closed.
[[nodiscard]] FetchHandle spawn_fetch_worker(FetchWorkerSetup setup);
// The same with the public services and the program's backends.
[[nodiscard]] FetchHandle spawn_fetch_worker();

// The worker's body: builds its client and backends, then serves requests one at a time
// until every request sender is gone; stream requests sent to `streams` are served beside
// them by the stream lane (`StreamLane`). Replies are sent with a blocking send, so a full
// reply queue makes the worker wait for the application.
void run_fetch_worker(orvo::channel::Sender<FetchReply> replies,
    orvo::channel::Receiver<FetchRequest> requests, FetchWorkerSetup setup,
    std::optional<StreamQueue> streams = std::nullopt);

} // namespace api
