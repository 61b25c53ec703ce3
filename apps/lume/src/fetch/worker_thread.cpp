/*
 * Owns a thread together with a future that marks its end, so a bounded wait can be tried before
 * the blocking join.
 */
#include "fetch/worker_thread.hpp"

namespace api {

WorkerThread::WorkerThread(std::thread thread, std::shared_future<void> ended)
    : thread_(std::move(thread))
    , ended_(std::move(ended))
{ }

WorkerThread::~WorkerThread()
{
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool WorkerThread::join_within(std::chrono::milliseconds limit)
{
    if (!thread_.joinable()) {
        return true;
    }
    // Without a valid future there is nothing to wait on, so the thread is joined at once.
    if (ended_.valid() && ended_.wait_for(limit) != std::future_status::ready) {
        return false;
    }
    thread_.join();
    return true;
}

} // namespace api
