#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvo::media {

// A decoded picture in Cairo's ARGB32 layout: four bytes a pixel in the order
// blue, green, red, alpha (native 32-bit ARGB on little-endian machines), colour
// premultiplied by alpha, rows of `width * 4` bytes without padding (which is
// Cairo's stride for ARGB32 at any width).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    [[nodiscard]] int stride() const { return width * 4; }
    [[nodiscard]] std::size_t byte_size() const { return pixels.size(); }
};

} // namespace orvo::media
