#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace orvo::channel::detail {

// What the two ends of one channel share. Both ends hold it through a
// shared_ptr, so it lives as long as the longer-lived end, whichever thread that
// is on.
template<typename T> struct ChannelState {
    explicit ChannelState(std::optional<std::size_t> capacity_limit)
        : capacity(capacity_limit)
    { }

    [[nodiscard]] bool full() const { return capacity && items.size() >= *capacity; }

    std::mutex mutex;
    std::condition_variable readable; // an item arrived or the last sender left
    std::condition_variable writable; // room appeared or the receiver left
    std::deque<T> items; // guarded by mutex
    // Called after an item is queued or the last sender leaves, outside the lock, on the
    // sender's thread: lets a receiver that sleeps elsewhere (a frame loop) wake up.
    std::function<void()> on_readable; // guarded by mutex
    std::size_t senders = 1; // guarded by mutex
    bool receiver_alive = true; // guarded by mutex
    const std::optional<std::size_t> capacity;
};

} // namespace orvo::channel::detail
