#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace orvo::media {

// Pixel buffers of pictures no longer shown, kept for the next pictures so that a playing
// stream does not allocate (and a streaming thread's allocator does not hold) a fresh buffer
// for every frame. Holds at most `kKept` buffers; the rest are freed. Thread-safe: the lock
// only moves a buffer in or out.
class PixelBufferPool {
public:
    static constexpr std::size_t kKept = 3;

    // A buffer of exactly `bytes` bytes whose content is undefined: a kept one when one has
    // room for them without being more than twice as large, else a new one.
    [[nodiscard]] std::vector<std::uint8_t> take(std::size_t bytes);
    // Keeps `buffer` for a later `take`, or frees it when the pool is full.
    void give_back(std::vector<std::uint8_t> buffer);

    // Buffers kept now (for tests).
    [[nodiscard]] std::size_t kept() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> spare_; // guarded by mutex_
};

} // namespace orvo::media
