/*
 * Implements the runtime's worker pool. The constructor starts worker threads that each run the
 * shared I/O context, and the work guard keeps those runs from returning while no task is queued.
 * The destructor releases the guard, stops the context and joins every thread it started. Spawned
 * tasks report failures only through the log.
 */
#include "orvo/net/async/runtime.hpp"

#include "orvo/runtime/named_thread.hpp"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <spdlog/spdlog.h>

#include <exception>

namespace orvo::net::async {

Runtime::Runtime(std::size_t threads)
    : context_(static_cast<int>(threads == 0 ? 1 : threads))
    , guard_(asio::make_work_guard(context_))
{
    // Zero is raised to one here, matching the concurrency hint given to the context above.
    const std::size_t count = threads == 0 ? 1 : threads;
    workers_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto worker = orvo::spawn_named("orvo-async-" + std::to_string(i), [this] { context_.run(); });
        // A worker that cannot start is logged and skipped, so thread_count can be lower than
        // asked.
        if (worker) {
            workers_.push_back(std::move(*worker));
        } else {
            spdlog::error("async runtime: could not start a worker: {}", worker.error().message);
        }
    }
}

Runtime::~Runtime()
{
    guard_.reset();
    context_.stop();
    for (auto& worker : workers_) {
        if (worker.joinable()) {
            worker.join();
        }
    }
}

void Runtime::spawn(asio::awaitable<void> task)
{
    // The handler gets a null exception_ptr on success. Any exception is caught and logged here,
    // so none reaches a worker's run loop.
    asio::co_spawn(context_, std::move(task), [](const std::exception_ptr& error) {
        if (!error) {
            return;
        }
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            spdlog::error("async task failed: {}", e.what());
        } catch (...) {
            spdlog::error("async task failed");
        }
    });
}

asio::awaitable<void> sleep_for(std::chrono::milliseconds duration)
{
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    co_await timer.async_wait(asio::use_awaitable);
}

} // namespace orvo::net::async
