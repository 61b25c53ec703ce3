#pragma once

#include "orvo/runtime/channel/receiver.hpp"
#include "orvo/runtime/channel/sender.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

// Multi-producer, single-consumer channels that move values between threads.
// Each end owns the shared state, so either end may outlive the other and may
// be destroyed on any thread; a thread blocked in send or recv keeps the state
// alive even while the process is exiting.
namespace orvo::channel {

// A channel holding at most `capacity` queued items (at least one).
template<typename T> [[nodiscard]] std::pair<Sender<T>, Receiver<T>> bounded(std::size_t capacity)
{
    auto state = std::make_shared<detail::ChannelState<T>>(std::max<std::size_t>(capacity, 1));
    return {Sender<T>(state), Receiver<T>(state)};
}

// A channel without a limit: sends never wait and never report Full.
template<typename T> [[nodiscard]] std::pair<Sender<T>, Receiver<T>> unbounded()
{
    auto state = std::make_shared<detail::ChannelState<T>>(std::nullopt);
    return {Sender<T>(state), Receiver<T>(state)};
}

} // namespace orvo::channel
