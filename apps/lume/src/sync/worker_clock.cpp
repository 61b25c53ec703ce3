#include "sync/worker_clock.hpp"

#include "orvo/runtime/wall_clock.hpp"

namespace device_sync {

std::int64_t SystemWorkerClock::unix_now_secs()
{
    return orvo::runtime::unix_seconds_now();
}

std::expected<SyncCommand, orvo::channel::RecvTimeoutError> SystemWorkerClock::wait_for_command(
    orvo::channel::Receiver<SyncCommand>& commands, std::chrono::seconds timeout)
{
    return commands.recv_timeout(timeout);
}

} // namespace device_sync
