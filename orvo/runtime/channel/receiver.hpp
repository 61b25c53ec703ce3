#pragma once

#include "orvo/runtime/channel/channel_error.hpp"
#include "orvo/runtime/channel/channel_state.hpp"

#include <chrono>
#include <deque>
#include <expected>
#include <memory>
#include <utility>

namespace orvo::channel {

// The receiving end of a channel: one consumer, used from one thread at a time.
// Items are received in the order they were queued. Queued items stay
// receivable after every sender is gone. Destroying the receiver wakes
// blocked senders, whose sends then fail, and drops what is still queued.
template<typename T> class Receiver {
public:
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state)
        : state_(std::move(state))
    { }

    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    Receiver(Receiver&& other) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept
    {
        if (this != &other) {
            release();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~Receiver() { release(); }

    // Calls `wake` (from the sender's thread, outside the channel's lock) after every item
    // queued from now on and when the last sender leaves, so that a receiver polling from
    // a loop that sleeps can be woken. An empty function removes it. `wake` must be safe to
    // call from any thread and must not use this channel.
    void set_wake(std::function<void()> wake)
    {
        std::lock_guard lock(state_->mutex);
        state_->on_readable = std::move(wake);
    }

    [[nodiscard]] std::expected<T, TryRecvError> try_recv()
    {
        std::unique_lock lock(state_->mutex);
        if (state_->items.empty()) {
            return std::unexpected(state_->senders == 0 ? TryRecvError::Disconnected : TryRecvError::Empty);
        }
        return take(lock);
    }

    // Waits for an item. Fails once nothing is queued and every sender is gone.
    [[nodiscard]] std::expected<T, RecvError> recv()
    {
        std::unique_lock lock(state_->mutex);
        state_->readable.wait(lock, [&] { return !state_->items.empty() || state_->senders == 0; });
        if (state_->items.empty()) {
            return std::unexpected(RecvError::Disconnected);
        }
        return take(lock);
    }

    template<typename Rep, typename Period>
    [[nodiscard]] std::expected<T, RecvTimeoutError> recv_timeout(std::chrono::duration<Rep, Period> timeout)
    {
        std::unique_lock lock(state_->mutex);
        state_->readable.wait_for(
            lock, timeout, [&] { return !state_->items.empty() || state_->senders == 0; });
        if (!state_->items.empty()) {
            return take(lock);
        }
        return std::unexpected(
            state_->senders == 0 ? RecvTimeoutError::Disconnected : RecvTimeoutError::Timeout);
    }

private:
    T take(std::unique_lock<std::mutex>& lock)
    {
        T value = std::move(state_->items.front());
        state_->items.pop_front();
        const bool bounded = state_->capacity.has_value();
        lock.unlock();
        if (bounded) {
            state_->writable.notify_one();
        }
        return value;
    }

    void release()
    {
        if (!state_) {
            return;
        }
        std::deque<T> abandoned;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_alive = false;
            abandoned.swap(state_->items);
        }
        state_->writable.notify_all();
        state_.reset();
        // `abandoned` is destroyed here, outside the lock: destroying an item may
        // take time or touch another channel.
    }

    // Empty only in a moved-from receiver, which may only be destroyed or assigned.
    std::shared_ptr<detail::ChannelState<T>> state_;
};

} // namespace orvo::channel
