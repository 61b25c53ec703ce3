#pragma once

#include "orvo/ui/scene/image.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <span>

namespace orvo_ui::scene {

// A picture from pixels already in Cairo's ARGB32 layout (premultiplied, four bytes a
// pixel, rows of `width * 4` bytes without padding), as decoders and the media engine
// hand them over. The pixels are copied.
[[nodiscard]] std::expected<Image, ImageError> image_from_argb32(
    int width, int height, std::span<const std::uint8_t> pixels);

// The same picture over pixels that `owner` keeps, without a copy: the picture holds `owner`
// until its last copy (and whatever renderer cache keeps it) lets go. The pixels must not
// change meanwhile. Pictures made over the same pixels are the same picture to a renderer's
// cache, so a widget built again draws from what the last one left there.
[[nodiscard]] std::expected<Image, ImageError> image_over_argb32(
    std::shared_ptr<const void> owner, int width, int height, std::span<const std::uint8_t> pixels);

} // namespace orvo_ui::scene
