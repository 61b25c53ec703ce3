/*
 * Keeps one frame under a mutex: put overwrites it and recycles the displaced pixels, take empties
 * the slot, and clear takes and recycles.
 */
#include "orvo/media/frame_mailbox.hpp"

#include <utility>

namespace orvo::media {

FrameMailbox::FrameMailbox(std::shared_ptr<PixelBufferPool> pool)
    : pool_(std::move(pool))
{ }

void FrameMailbox::put(VideoFrame frame)
{
    std::optional<VideoFrame> replaced;
    {
        std::lock_guard lock(mutex_);
        // Serials rise by one per put, counting frames later replaced, so a gap seen by the taker
        // means frames were skipped.
        frame.serial = next_serial_++;
        replaced = std::exchange(frame_, std::move(frame));
    }
    // The replaced frame's pixels go back outside the lock.
    if (replaced) {
        pool_->give_back(std::move(replaced->pixels));
    }
}

std::optional<VideoFrame> FrameMailbox::take()
{
    std::lock_guard lock(mutex_);
    return std::exchange(frame_, std::nullopt);
}

void FrameMailbox::clear()
{
    if (auto dropped = take()) {
        pool_->give_back(std::move(dropped->pixels));
    }
}

} // namespace orvo::media
