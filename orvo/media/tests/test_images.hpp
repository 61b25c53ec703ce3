#pragma once

#include <cstdint>
#include <vector>

namespace orvo::media::test {

// A straight (not premultiplied) RGBA picture to encode.
struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// A picture filled with one colour.
[[nodiscard]] RgbaPicture solid_picture(
    int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255);

[[nodiscard]] std::vector<std::uint8_t> encode_jpeg(const RgbaPicture& picture, int quality = 95);
[[nodiscard]] std::vector<std::uint8_t> encode_png(const RgbaPicture& picture);
[[nodiscard]] std::vector<std::uint8_t> encode_webp_lossless(const RgbaPicture& picture);

} // namespace orvo::media::test
