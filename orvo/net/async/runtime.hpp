#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <asio/use_future.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace orvo::net::async {

// Why `Runtime::block_on_until` returned without the task's value.
enum class Interruption {
    Stopped, // the stop token asked for it
    DeadlineExceeded,
};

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
    template<class T> T block_on(asio::awaitable<T> task)
    {
        return asio::co_spawn(context_, std::move(task), asio::use_future).get();
    }

    // Runs a task like `block_on`, but gives up on it when `stop` is asked to
    // stop or `deadline` passes: the call then returns at once and the task is
    // cancelled (each operation it is waiting on ends with an error), finishing
    // on its own later. The task must therefore own everything it uses. A task
    // stopped before it starts is never started.
    template<class T>
    std::expected<T, Interruption> block_on_until(
        asio::awaitable<T> task, std::chrono::steady_clock::time_point deadline, std::stop_token stop)
    {
        if (stop.stop_requested()) {
            return std::unexpected(Interruption::Stopped);
        }
        struct Waiting {
            std::mutex mutex;
            std::condition_variable changed;
            std::optional<T> value; // guarded by mutex
            std::exception_ptr error; // guarded by mutex
            bool done = false; // guarded by mutex
            bool stopped = false; // guarded by mutex
            // Emitted on the task's strand only.
            asio::cancellation_signal cancel;
        };
        auto waiting = std::make_shared<Waiting>();
        auto strand = asio::make_strand(context_);
        asio::co_spawn(strand, std::move(task),
            asio::bind_cancellation_slot(
                waiting->cancel.slot(), [waiting](std::exception_ptr error, T value) {
                    {
                        std::lock_guard lock(waiting->mutex);
                        waiting->error = error;
                        if (!error) {
                            waiting->value.emplace(std::move(value));
                        }
                        waiting->done = true;
                    }
                    waiting->changed.notify_all();
                }));
        std::stop_callback on_stop(std::move(stop), [waiting] {
            {
                std::lock_guard lock(waiting->mutex);
                waiting->stopped = true;
            }
            waiting->changed.notify_all();
        });
        std::unique_lock lock(waiting->mutex);
        waiting->changed.wait_until(lock, deadline, [&] { return waiting->done || waiting->stopped; });
        if (waiting->done) {
            if (waiting->error) {
                std::rethrow_exception(waiting->error);
            }
            return std::move(*waiting->value);
        }
        const Interruption why = waiting->stopped ? Interruption::Stopped : Interruption::DeadlineExceeded;
        lock.unlock();
        asio::post(strand, [waiting] { waiting->cancel.emit(asio::cancellation_type::terminal); });
        return std::unexpected(why);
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
