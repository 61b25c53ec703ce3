#pragma once

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace orvo::net::async {

// A mutex for tasks: waiting for it suspends the task instead of blocking a
// worker, so it may be held across a network exchange. Waiters get it in
// arrival order. Thread-safe.
class AsyncMutex {
public:
    class Guard {
    public:
        Guard() = default;
        explicit Guard(AsyncMutex* owner)
            : owner_(owner)
        { }
        Guard(Guard&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr))
        { }
        Guard& operator=(Guard&& other) noexcept
        {
            if (this != &other) {
                release();
                owner_ = std::exchange(other.owner_, nullptr);
            }
            return *this;
        }
        ~Guard() { release(); }

        void release()
        {
            if (owner_ != nullptr) {
                std::exchange(owner_, nullptr)->unlock();
            }
        }

    private:
        AsyncMutex* owner_ = nullptr;
    };

    // Completes with a guard once the mutex is held; the guard unlocks it.
    template<class CompletionToken = asio::use_awaitable_t<>> auto lock(CompletionToken&& token = {})
    {
        return asio::async_initiate<CompletionToken, void(Guard)>(
            [this](auto handler) {
                auto executor = asio::get_associated_executor(handler);
                auto grant = [handler = std::move(handler), executor, this]() mutable {
                    asio::post(executor,
                        [handler = std::move(handler), this]() mutable { std::move(handler)(Guard(this)); });
                };
                std::unique_lock lock(mutex_);
                if (!locked_) {
                    locked_ = true;
                    lock.unlock();
                    grant();
                } else {
                    waiters_.emplace_back(std::move(grant));
                }
            },
            token);
    }

private:
    void unlock()
    {
        std::move_only_function<void()> next;
        {
            std::lock_guard lock(mutex_);
            if (waiters_.empty()) {
                locked_ = false;
                return;
            }
            next = std::move(waiters_.front());
            waiters_.pop_front();
        }
        // The mutex stays locked: it passes to the next waiter.
        next();
    }

    std::mutex mutex_;
    bool locked_ = false; // guarded by mutex_
    std::deque<std::move_only_function<void()>> waiters_; // guarded by mutex_
};

} // namespace orvo::net::async
