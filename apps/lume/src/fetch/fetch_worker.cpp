#include "fetch/fetch_worker.hpp"

#include "community/logger.hpp"
#include "fetch/fetch_session.hpp"
#include "fetch/stream_lane.hpp"
#include "orvo/runtime/channel/channel.hpp"
#include "orvo/runtime/worker_thread.hpp"

#include <fmt/format.h>

namespace api {

FetchHandle spawn_fetch_worker(FetchWorkerSetup setup)
{
    if (!setup.scope) {
        setup.scope = std::make_shared<backend::RequestScope>();
    }
    std::shared_ptr<backend::RequestScope> scope = setup.scope;
    auto [request_sender, request_receiver] = orvo::channel::bounded<FetchRequest>(kRequestQueueCapacity);
    auto [reply_sender, reply_receiver] = orvo::channel::bounded<FetchReply>(kReplyQueueCapacity);
    auto [stream_sender, stream_receiver] = orvo::channel::bounded<FetchRequest>(kStreamQueueCapacity);
    // When the thread cannot start, the body is destroyed with the worker's channel ends in
    // it, so the application finds both channels closed.
    auto thread = orvo::spawn_worker_thread("lume-fetch",
        [replies = std::move(reply_sender), requests = std::move(request_receiver), setup = std::move(setup),
            streams = StreamQueue {std::move(stream_receiver), stream_sender}]() mutable {
            run_fetch_worker(std::move(replies), std::move(requests), std::move(setup), std::move(streams));
        });
    std::shared_ptr<orvo::WorkerThread> worker;
    if (thread) {
        worker = std::move(*thread);
    } else {
        logger()->error("failed to spawn the lume-fetch worker thread: {}", thread.error().message);
    }
    return FetchHandle {std::move(request_sender), std::move(reply_receiver), std::move(scope), 0,
        std::move(worker), std::move(stream_sender)};
}

FetchHandle spawn_fetch_worker()
{
    return spawn_fetch_worker(FetchWorkerSetup::standard());
}

void run_fetch_worker(orvo::channel::Sender<FetchReply> replies,
    orvo::channel::Receiver<FetchRequest> requests, FetchWorkerSetup setup,
    std::optional<StreamQueue> streams)
{
    // Locals end in reverse order, also when an exception ends the worker: the request
    // channel closes before the reply channel, so an application that finds the replies
    // disconnected can no longer queue a request that nobody will serve.
    orvo::channel::Sender<FetchReply> reply_end = std::move(replies);
    orvo::channel::Receiver<FetchRequest> request_end = std::move(requests);
    if (!setup.scope) {
        setup.scope = std::make_shared<backend::RequestScope>();
    }
    std::shared_ptr<backend::RequestScope> scope = setup.scope;
    auto session = FetchSession::start(reply_end, std::move(setup), std::move(streams));
    if (!session) {
        return;
    }
    std::uint64_t received = 0;
    while (auto request = request_end.recv()) {
        // Requests queued through a handle carry their numbers (the stream lane takes some);
        // others are numbered as they come.
        const std::uint64_t number = request->number != 0 ? request->number : received + 1;
        received = number;
        session->serve(std::move(*request), scope->begin(number), number);
    }
}

} // namespace api
