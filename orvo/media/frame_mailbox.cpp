#include "orvo/media/frame_mailbox.hpp"

#include <utility>

namespace orvo::media {

void FrameMailbox::put(VideoFrame frame)
{
    std::optional<VideoFrame> replaced;
    {
        std::lock_guard lock(mutex_);
        frame.serial = next_serial_++;
        replaced = std::exchange(frame_, std::move(frame));
    }
    // The replaced frame's pixels are freed here, outside the lock.
}

std::optional<VideoFrame> FrameMailbox::take()
{
    std::lock_guard lock(mutex_);
    return std::exchange(frame_, std::nullopt);
}

void FrameMailbox::clear()
{
    std::optional<VideoFrame> dropped = take();
}

} // namespace orvo::media
