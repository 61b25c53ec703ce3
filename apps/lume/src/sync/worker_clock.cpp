#include "sync/worker_clock.hpp"

#include "sync/unix_time.hpp"

namespace device_sync {

std::int64_t SystemWorkerClock::unix_now_secs()
{
    return device_sync::unix_now_secs();
}

std::expected<SyncCommand, orvo::channel::RecvTimeoutError> SystemWorkerClock::wait_for_command(
    orvo::channel::Receiver<SyncCommand>& commands, std::chrono::seconds timeout)
{
    return commands.recv_timeout(timeout);
}

} // namespace device_sync
