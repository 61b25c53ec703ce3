/*
 * Handles from create share one block whose mutex guards the wake function that attach sets.
 */
#include "orvo/ui/local_state/wake_handle.hpp"

namespace orvo_ui::local_state {

WakeHandle WakeHandle::create()
{
    WakeHandle handle;
    handle.shared_ = std::make_shared<Shared>();
    return handle;
}

void WakeHandle::attach(std::function<void()> wake) const
{
    if (!shared_) {
        return;
    }
    const std::lock_guard lock(shared_->mutex);
    shared_->wake = std::move(wake);
}

bool WakeHandle::authorize_publication() const
{
    if (!shared_) {
        return false;
    }
    // Copied out so that wake runs after the lock is released, not under the mutex.
    std::function<void()> wake;
    {
        const std::lock_guard lock(shared_->mutex);
        wake = shared_->wake;
    }
    if (wake) {
        wake();
    }
    return true;
}

} // namespace orvo_ui::local_state
