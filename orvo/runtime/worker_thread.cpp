#include "orvo/runtime/worker_thread.hpp"

namespace orvo {

WorkerThread::WorkerThread(std::thread thread, std::shared_future<void> ended)
    : thread_(std::move(thread))
    , ended_(std::move(ended))
{ }

WorkerThread::~WorkerThread()
{
    if (thread_.joinable()) {
        thread_.detach();
    }
}

bool WorkerThread::join_within(std::chrono::milliseconds limit)
{
    if (!thread_.joinable()) {
        return true;
    }
    if (ended_.valid() && ended_.wait_for(limit) != std::future_status::ready) {
        return false;
    }
    thread_.join();
    return true;
}

std::expected<std::shared_ptr<WorkerThread>, ThreadError> spawn_worker_thread(
    std::string name, std::move_only_function<void()> body)
{
    std::promise<void> ended;
    std::shared_future<void> worker_ended = ended.get_future().share();
    auto thread = spawn_named(std::move(name), [body = std::move(body), ended = std::move(ended)]() mutable {
        // The body and what it owns go before the owner hears that the thread ended; an
        // exception that escapes it still counts as the end.
        struct Ended {
            std::promise<void>& promise;
            ~Ended() { promise.set_value(); }
        } signal {ended};
        auto owned = std::move(body);
        owned();
    });
    if (!thread) {
        return std::unexpected(thread.error());
    }
    return std::make_shared<WorkerThread>(std::move(*thread), std::move(worker_ended));
}

} // namespace orvo
