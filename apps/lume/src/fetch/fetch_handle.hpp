#pragma once

#include "backend/request_scope.hpp"
#include "fetch/fetch_reply.hpp"
#include "fetch/fetch_request.hpp"
#include "orvo/runtime/channel/receiver.hpp"
#include "orvo/runtime/channel/sender.hpp"
#include "orvo/runtime/worker_thread.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

namespace api {

// Why a request was not queued.
enum class SubmitError {
    Full, // the queue of waiting requests is full; the worker is still there
    WorkerEnded, // the worker is gone: drop the handle, and the next request starts a new one
};

// The application's ends of the fetch worker's channels. Used on the interface thread.
struct FetchHandle {
    orvo::channel::Sender<FetchRequest> requests;
    orvo::channel::Receiver<FetchReply> replies;
    // The request the worker is serving; none for a handle without a worker.
    std::shared_ptr<backend::RequestScope> scope;
    // Requests queued so far; the worker numbers them the same way, from 1.
    std::uint64_t submitted = 0;
    // The worker's thread, for the owner that waits for it at the end; none for a handle
    // without a worker.
    std::shared_ptr<orvo::WorkerThread> thread;
    // Where stream requests go when the worker has a lane for them (`api::StreamLane`): they
    // then never wait behind a page's other requests. Without one they queue with the rest.
    std::optional<orvo::channel::Sender<FetchRequest>> streams;

    // Queues a request without waiting, numbered as the next one. A request not stamped with
    // the moment it was asked is stamped now: its deadline counts from there.
    [[nodiscard]] std::expected<void, SubmitError> submit(FetchRequest request);
    // Stops every request queued before this call, the one the worker is serving
    // and those still waiting: its live queries return at once, it sends nothing
    // more, and a waiting one is never served. Used when the screen that asked
    // for it is left, and when the application ends.
    void stop_running() const;
};

} // namespace api
