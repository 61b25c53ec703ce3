#pragma once

#include <chrono>
#include <future>
#include <thread>

namespace api {

// The fetch worker's thread, owned by its handle. The worker ends once its request channel
// closes, within a bounded time: everything it waits for (live queries, yt-dlp runs, the
// community lookups, the stream proxy) ends when its request is stopped or its time-out
// passes.
class WorkerThread {
public:
    // `ended` becomes ready once the thread's body and everything it owned are gone.
    WorkerThread(std::thread thread, std::shared_future<void> ended);
    // Joins the thread: its request channel must be closed first (`FetchHandle` drops its
    // channels before its thread).
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Waits up to `limit` for the thread to end and joins it; answers whether it ended (the
    // destructor joins one that did not). The request channel must be closed first, or the
    // worker waits for requests.
    bool join_within(std::chrono::milliseconds limit);

private:
    std::thread thread_;
    std::shared_future<void> ended_;
};

} // namespace api
