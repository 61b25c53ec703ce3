#pragma once

#include <chrono>
#include <future>
#include <thread>

namespace api {

// The fetch worker's thread, for the owner that waits for it to end as the program ends.
// Dropped without a join, the thread is left to end on its own, as it does once its request
// channel closes.
class WorkerThread {
public:
    // `ended` becomes ready once the thread's body and everything it owned are gone.
    WorkerThread(std::thread thread, std::shared_future<void> ended);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Waits up to `limit` for the thread to end and joins it; answers whether it ended.
    // The request channel must be closed first, or the worker waits for requests.
    bool join_within(std::chrono::milliseconds limit);

private:
    std::thread thread_;
    std::shared_future<void> ended_;
};

} // namespace api
