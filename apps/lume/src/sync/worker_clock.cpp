/*
 * The production WorkerClock takes wall time from the runtime's clock. It waits for commands in
 * slices of at most kWorkerLookInterval, calling `meanwhile` between slices.
 */
#include "sync/worker_clock.hpp"

#include "orvo/runtime/wall_clock.hpp"

#include <algorithm>

namespace device_sync {

std::int64_t SystemWorkerClock::unix_now_secs()
{
    return orvo::runtime::unix_seconds_now();
}

std::expected<SyncCommand, orvo::channel::RecvTimeoutError> SystemWorkerClock::wait_for_command(
    orvo::channel::Receiver<SyncCommand>& commands, std::chrono::seconds timeout,
    const std::function<void()>& meanwhile)
{
    // The deadline is fixed once, so time spent in `meanwhile` counts toward `timeout`. With a 2 s
    // timeout and 500 ms slices, `meanwhile` runs about four times, including after the last
    // slice, before Timeout is returned.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return std::unexpected(orvo::channel::RecvTimeoutError::Timeout);
        auto command
            = commands.recv_timeout(std::min<std::chrono::steady_clock::duration>(left, kWorkerLookInterval));
        // A timed-out slice is never returned as Timeout. Only the overall deadline, checked at
        // the top of the loop, produces that.
        if (command || command.error() == orvo::channel::RecvTimeoutError::Disconnected)
            return command;
        if (meanwhile)
            meanwhile();
    }
}

} // namespace device_sync
