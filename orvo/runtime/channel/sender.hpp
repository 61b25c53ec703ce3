#pragma once

#include "orvo/runtime/channel/channel_error.hpp"
#include "orvo/runtime/channel/channel_state.hpp"

#include <expected>
#include <memory>
#include <utility>

namespace orvo::channel {

// The sending end of a channel. Copy it to get another producer: every copy
// may be used from its own thread at the same time. The receiver sees the
// channel as disconnected once every copy is destroyed.
template<typename T> class Sender {
public:
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state)
        : state_(std::move(state))
    { }

    Sender(const Sender& other)
        : state_(other.state_)
    {
        if (state_) {
            std::lock_guard lock(state_->mutex);
            ++state_->senders;
        }
    }
    Sender(Sender&& other) noexcept = default;
    Sender& operator=(Sender other) noexcept
    {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender() { release(); }

    // Queues `value` when there is room, without waiting.
    [[nodiscard]] std::expected<void, TrySendError<T>> try_send(T value)
    {
        std::function<void()> wake;
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->receiver_alive) {
                return std::unexpected(TrySendError<T> {TrySendErrorKind::Closed, std::move(value)});
            }
            if (state_->full()) {
                return std::unexpected(TrySendError<T> {TrySendErrorKind::Full, std::move(value)});
            }
            state_->items.push_back(std::move(value));
            wake = state_->on_readable;
        }
        state_->readable.notify_one();
        if (wake) {
            wake();
        }
        return {};
    }

    // Queues `value`, waiting while a bounded channel is full. Fails only when
    // the receiver is gone (also while waiting).
    [[nodiscard]] std::expected<void, SendError<T>> send(T value)
    {
        std::function<void()> wake;
        {
            std::unique_lock lock(state_->mutex);
            state_->writable.wait(lock, [&] { return !state_->receiver_alive || !state_->full(); });
            if (!state_->receiver_alive) {
                return std::unexpected(SendError<T> {std::move(value)});
            }
            state_->items.push_back(std::move(value));
            wake = state_->on_readable;
        }
        state_->readable.notify_one();
        if (wake) {
            wake();
        }
        return {};
    }

    // True once the receiver is gone.
    [[nodiscard]] bool is_closed() const
    {
        std::lock_guard lock(state_->mutex);
        return !state_->receiver_alive;
    }

private:
    void release()
    {
        if (!state_) {
            return;
        }
        bool last = false;
        std::function<void()> wake;
        {
            std::lock_guard lock(state_->mutex);
            last = --state_->senders == 0;
            if (last) {
                wake = state_->on_readable;
            }
        }
        if (last) {
            state_->readable.notify_all();
            if (wake) {
                wake();
            }
        }
        state_.reset();
    }

    // Empty only in a moved-from sender, which may only be destroyed or assigned.
    std::shared_ptr<detail::ChannelState<T>> state_;
};

} // namespace orvo::channel
