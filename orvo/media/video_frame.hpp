#pragma once

#include <cstdint>
#include <vector>

namespace orvo::media {

// One decoded video picture, owned by value. Pixels are in Cairo's ARGB32 layout
// (bytes blue, green, red, alpha; alpha 255), rows of `width * 4` bytes without
// padding.
struct VideoFrame {
    int width = 0;
    int height = 0;
    std::int64_t pts_ms = 0; // presentation time in the stream
    std::uint64_t serial = 0; // grows by one for every frame an engine hands over
    std::vector<std::uint8_t> pixels;

    [[nodiscard]] int stride() const { return width * 4; }
};

} // namespace orvo::media
