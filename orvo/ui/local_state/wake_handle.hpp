#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace orvo_ui::local_state {

// Lets a thread that publishes into shared state wake the frame loop that shows it.
// Copies share one handle. Thread-safe.
class WakeHandle {
public:
    // A handle not yet attached to a frame loop ("WakeHandle::new").
    static WakeHandle create();

    // Called by the frame loop on the UI thread: publications from now on call `wake`,
    // which must be safe to call from any thread. An empty function detaches.
    void attach(std::function<void()> wake) const;
    // Asks to publish: answers whether the publication may go ahead and, when it may,
    // wakes the attached frame loop so that it shows the new value. Publishing is refused
    // only to a handle whose shared state was never created (a moved-from handle).
    bool authorize_publication() const;

private:
    struct Shared {
        std::mutex mutex;
        std::function<void()> wake; // guarded by mutex
    };
    std::shared_ptr<Shared> shared_;
};

} // namespace orvo_ui::local_state
