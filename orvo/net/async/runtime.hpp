#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace orvo::net::async {

// An asynchronous runtime: one Asio I/O context served by a fixed set of named
// worker threads ("orvo-async-N"). Tasks are coroutines (`asio::awaitable`);
// waits suspend a task without holding a thread.
//
// Thread-safe: `spawn`, `block_on` and `executor` may be called from any thread.
// `block_on` must not be called from a worker thread (it would wait on itself).
// Destroying the runtime stops the context and joins the workers; tasks still
// suspended are destroyed without resuming.
class Runtime {
public:
    // Starts `threads` workers (at least one).
    explicit Runtime(std::size_t threads = 2);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    [[nodiscard]] asio::any_io_executor executor() { return context_.get_executor(); }

    // Starts a task and does not wait for it. An exception escaping it is logged.
    void spawn(asio::awaitable<void> task);

    // Runs a task on the workers and waits for its value on the calling thread.
    // An exception escaping the task is rethrown here.
    template<class T>
    T block_on(asio::awaitable<T> task)
    {
        return asio::co_spawn(context_, std::move(task), asio::use_future).get();
    }

    [[nodiscard]] std::size_t thread_count() const { return workers_.size(); }

private:
    asio::io_context context_;
    asio::executor_work_guard<asio::io_context::executor_type> guard_;
    std::vector<std::thread> workers_;
};

// Suspends the calling task for `duration` on the runtime's timers.
[[nodiscard]] asio::awaitable<void> sleep_for(std::chrono::milliseconds duration);

} // namespace orvo::net::async
