#pragma once

#include "orvo/runtime/channel/channel_error.hpp"
#include "orvo/runtime/channel/receiver.hpp"
#include "sync/sync_command.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>

namespace device_sync {

// How often a waiting worker looks at its files: another window's change to the device list
// shows within about this long.
inline constexpr std::chrono::milliseconds kWorkerLookInterval {500};

// The sync worker's sense of time: the wall clock that stamps peer records, and the wait for
// the next command that bounds the silence before a re-sync. Tests replace it to move time
// forward without waiting. Used on the worker thread only.
class WorkerClock {
public:
    WorkerClock() = default;
    WorkerClock(const WorkerClock&) = delete;
    WorkerClock& operator=(const WorkerClock&) = delete;
    virtual ~WorkerClock() = default;

    // Whole seconds since the Unix epoch; 0 before 1970.
    [[nodiscard]] virtual std::int64_t unix_now_secs() = 0;
    // The next command, or Timeout once `timeout` has passed without one, or Disconnected when
    // the channel is closed and empty. While it waits it calls `meanwhile` about every
    // `kWorkerLookInterval` (the worker looks at its files then).
    [[nodiscard]] virtual std::expected<SyncCommand, orvo::channel::RecvTimeoutError> wait_for_command(
        orvo::channel::Receiver<SyncCommand>& commands, std::chrono::seconds timeout,
        const std::function<void()>& meanwhile)
        = 0;
};

// The system clock and a plain timed wait on the channel.
class SystemWorkerClock final : public WorkerClock {
public:
    [[nodiscard]] std::int64_t unix_now_secs() override;
    [[nodiscard]] std::expected<SyncCommand, orvo::channel::RecvTimeoutError> wait_for_command(
        orvo::channel::Receiver<SyncCommand>& commands, std::chrono::seconds timeout,
        const std::function<void()>& meanwhile) override;
};

} // namespace device_sync
