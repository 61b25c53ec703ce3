/*
 * Keeps one process-wide gate whose only state is the id of the thread that closed it: hold
 * records the caller, release clears the id and wakes every waiter, and a wait sleeps until the id
 * is cleared or the limit passes.
 */
#include "orvo/runtime/first_frame_gate.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace orvo {

namespace {

struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    std::optional<std::thread::id> holder; // guarded by mutex; set while closed
};

// Never destroyed: a worker may still ask while the process exits.
Gate& gate()
{
    static auto* const instance = new Gate();
    return *instance;
}

} // namespace

void hold_until_first_frame()
{
    const std::lock_guard lock(gate().mutex);
    gate().holder = std::this_thread::get_id();
}

void release_first_frame()
{
    {
        const std::lock_guard lock(gate().mutex);
        gate().holder.reset();
    }
    gate().opened.notify_all();
}

void wait_for_first_frame(std::chrono::milliseconds limit)
{
    std::unique_lock lock(gate().mutex);
    // The holder returns at once, so the frame loop never sleeps out the whole limit on its own
    // gate.
    if (gate().holder == std::this_thread::get_id()) {
        return;
    }
    gate().opened.wait_for(lock, limit, [] { return !gate().holder.has_value(); });
}

bool first_frame_pending()
{
    const std::lock_guard lock(gate().mutex);
    return gate().holder.has_value();
}

} // namespace orvo
