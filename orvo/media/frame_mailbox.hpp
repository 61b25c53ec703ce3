#pragma once

#include "orvo/media/video_frame.hpp"

#include <mutex>
#include <optional>

namespace orvo::media {

// Hands the newest video frame from a streaming thread to the UI thread. It
// holds one frame: a newer one replaces a frame the UI has not taken, so a slow
// UI skips pictures instead of queueing them. The lock is held only to move a
// frame in or out. Thread-safe.
class FrameMailbox {
public:
    // Stores `frame`, stamping it with the next serial number.
    void put(VideoFrame frame);
    [[nodiscard]] std::optional<VideoFrame> take();
    void clear();

private:
    std::mutex mutex_;
    std::optional<VideoFrame> frame_; // guarded by mutex_
    std::uint64_t next_serial_ = 1; // guarded by mutex_
};

} // namespace orvo::media
