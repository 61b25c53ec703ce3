#pragma once

#include "orvo/media/pixel_buffer_pool.hpp"
#include "orvo/media/video_frame.hpp"

#include <memory>
#include <mutex>
#include <optional>

namespace orvo::media {

// Hands the newest video frame from a streaming thread to the UI thread. It
// holds one frame: a newer one replaces a frame the UI has not taken, so a slow
// UI skips pictures instead of queueing them. The lock is held only to move a
// frame in or out. A replaced frame's pixels go back to the pool the mailbox
// shares with whoever fills it, for the next frame. Thread-safe.
class FrameMailbox {
public:
    explicit FrameMailbox(std::shared_ptr<PixelBufferPool> pool = std::make_shared<PixelBufferPool>());

    // A buffer for the pixels of the next frame (see `PixelBufferPool::take`).
    [[nodiscard]] std::vector<std::uint8_t> pixels(std::size_t bytes) { return pool_->take(bytes); }
    // Stores `frame`, stamping it with the next serial number.
    void put(VideoFrame frame);
    [[nodiscard]] std::optional<VideoFrame> take();
    void clear();

private:
    const std::shared_ptr<PixelBufferPool> pool_;
    std::mutex mutex_;
    std::optional<VideoFrame> frame_; // guarded by mutex_
    std::uint64_t next_serial_ = 1; // guarded by mutex_
};

} // namespace orvo::media
