#pragma once

#include "orvo/ui/scene/image.hpp"

#include <cstdint>
#include <expected>
#include <span>

namespace orvo_ui::scene {

// A picture from pixels already in Cairo's ARGB32 layout (premultiplied, four bytes a
// pixel, rows of `width * 4` bytes without padding), as decoders and the media engine
// hand them over. The pixels are copied.
[[nodiscard]] std::expected<Image, ImageError> image_from_argb32(
    int width, int height, std::span<const std::uint8_t> pixels);

} // namespace orvo_ui::scene
