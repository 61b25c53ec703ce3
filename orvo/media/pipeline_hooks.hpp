#pragma once

#include "orvo/media/frame_mailbox.hpp"
#include "orvo/media/media_error.hpp"

#include <gst/gst.h>

#include <expected>
#include <functional>
#include <memory>
#include <mutex>

namespace orvo::media {

// The owner's wake-up as GStreamer's threads reach it. Each pipeline has its own, emptied
// when the engine lets the pipeline go, so that one winding down wakes nobody.
class WakeSlot {
public:
    explicit WakeSlot(std::function<void()> wake)
        : wake_(std::move(wake))
    { }

    void set(std::function<void()> wake)
    {
        const std::lock_guard lock(mutex_);
        wake_ = std::move(wake);
    }

    void fire()
    {
        const std::lock_guard lock(mutex_);
        if (wake_) {
            wake_();
        }
    }

private:
    std::mutex mutex_;
    std::function<void()> wake_; // guarded by mutex_
};

// Has the appsink put each decoded picture into `mailbox`, converted to BGRA, and call
// `wake` for each picture that comes while the pipeline is paused.
[[nodiscard]] std::expected<void, MediaError> attach_mailbox(
    GstElement* appsink, const std::shared_ptr<FrameMailbox>& mailbox, const std::shared_ptr<WakeSlot>& wake);

// Has the bus call `wake` on the posting thread for each message that `MediaEngine::poll`
// acts on (a failure, the end, the buffer, a step of `pipeline`'s start or seek, a duration);
// every message stays on the bus for the poll.
void watch_bus(GstBus* bus, const GstElement* pipeline, const std::shared_ptr<WakeSlot>& wake);

} // namespace orvo::media
