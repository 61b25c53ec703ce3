#pragma once

#include "api/fetch_reply.hpp"
#include "api/fetch_request.hpp"
#include "orvo/runtime/channel/receiver.hpp"
#include "orvo/runtime/channel/sender.hpp"

#include <expected>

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

    // Queues a request without waiting.
    [[nodiscard]] std::expected<void, SubmitError> submit(FetchRequest request);
};

} // namespace api
