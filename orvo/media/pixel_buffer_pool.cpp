#include "orvo/media/pixel_buffer_pool.hpp"

#include <algorithm>
#include <utility>

namespace orvo::media {

std::vector<std::uint8_t> PixelBufferPool::take(std::size_t bytes)
{
    std::vector<std::uint8_t> buffer;
    {
        const std::lock_guard lock(mutex_);
        const auto fits = std::find_if(spare_.begin(), spare_.end(), [bytes](const auto& spare) {
            return spare.capacity() >= bytes && spare.capacity() / 2 <= bytes;
        });
        if (fits != spare_.end()) {
            buffer = std::move(*fits);
            spare_.erase(fits);
        }
    }
    // A kept buffer of this size is resized without touching its bytes.
    buffer.resize(bytes);
    return buffer;
}

void PixelBufferPool::give_back(std::vector<std::uint8_t> buffer)
{
    if (buffer.capacity() == 0) {
        return;
    }
    // `buffer` is a parameter: whatever it holds at the end is freed after the lock is let go.
    const std::lock_guard lock(mutex_);
    if (spare_.size() < kKept) {
        spare_.push_back(std::move(buffer));
        return;
    }
    // Full: the smallest kept one makes way, as a stream that grew needs the larger.
    const auto smallest = std::min_element(spare_.begin(), spare_.end(),
        [](const auto& a, const auto& b) { return a.capacity() < b.capacity(); });
    if (smallest->capacity() < buffer.capacity()) {
        std::swap(*smallest, buffer);
    }
}

std::size_t PixelBufferPool::kept() const
{
    const std::lock_guard lock(mutex_);
    return spare_.size();
}

} // namespace orvo::media
