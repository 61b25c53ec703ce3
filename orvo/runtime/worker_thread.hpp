#pragma once

#include "orvo/runtime/named_thread.hpp"

#include <chrono>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace orvo {

// A worker's thread, for the owner that waits for it to end as the program ends. Dropped
// without a join, the thread is left to end on its own (it must own what it uses).
class WorkerThread {
public:
    // `ended` becomes ready once the thread's body and everything it owned are gone.
    WorkerThread(std::thread thread, std::shared_future<void> ended);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Waits up to `limit` for the thread to end and joins it; answers whether it ended. The
    // owner first tells the worker to end (closes its channel, requests a stop), or this waits
    // out the limit.
    bool join_within(std::chrono::milliseconds limit);

private:
    std::thread thread_;
    std::shared_future<void> ended_;
};

// Starts `body` on a thread named `name` (see spawn_named) that the returned value can join.
// When the thread cannot start, `body` is destroyed with what it owns.
[[nodiscard]] std::expected<std::shared_ptr<WorkerThread>, ThreadError> spawn_worker_thread(
    std::string name, std::move_only_function<void()> body);

} // namespace orvo
