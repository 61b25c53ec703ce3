#include "fetch/fetch_worker.hpp"

#include "community/logger.hpp"
#include "fetch/fetch_session.hpp"
#include "orvo/runtime/channel/channel.hpp"
#include "orvo/runtime/named_thread.hpp"

#include <fmt/format.h>

#include <future>

namespace api {

FetchHandle spawn_fetch_worker(FetchWorkerSetup setup)
{
    if (!setup.scope) {
        setup.scope = std::make_shared<backend::RequestScope>();
    }
    std::shared_ptr<backend::RequestScope> scope = setup.scope;
    auto [request_sender, request_receiver] = orvo::channel::bounded<FetchRequest>(kRequestQueueCapacity);
    auto [reply_sender, reply_receiver] = orvo::channel::bounded<FetchReply>(kReplyQueueCapacity);
    // When the thread cannot start, the body is destroyed with the worker's channel ends in
    // it, so the application finds both channels closed.
    std::promise<void> ended;
    std::shared_future<void> worker_ended = ended.get_future().share();
    auto thread = orvo::spawn_named("lume-fetch",
        [replies = std::move(reply_sender), requests = std::move(request_receiver), setup = std::move(setup),
            ended = std::move(ended)]() mutable {
            run_fetch_worker(std::move(replies), std::move(requests), std::move(setup));
            // Everything the worker owned is gone by now.
            ended.set_value();
        });
    std::shared_ptr<WorkerThread> worker;
    if (thread) {
        worker = std::make_shared<WorkerThread>(std::move(*thread), std::move(worker_ended));
    } else {
        logger()->error("failed to spawn the lume-fetch worker thread: {}", thread.error().message);
    }
    return FetchHandle {
        std::move(worker), std::move(request_sender), std::move(reply_receiver), std::move(scope), 0};
}

FetchHandle spawn_fetch_worker()
{
    return spawn_fetch_worker(FetchWorkerSetup::standard());
}

void run_fetch_worker(orvo::channel::Sender<FetchReply> replies,
    orvo::channel::Receiver<FetchRequest> requests, FetchWorkerSetup setup)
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
    auto session = FetchSession::start(reply_end, std::move(setup));
    if (!session) {
        return;
    }
    std::uint64_t received = 0;
    while (auto request = request_end.recv()) {
        ++received;
        session->serve(std::move(*request), scope->begin(received), received);
    }
}

} // namespace api
