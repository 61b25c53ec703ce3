#include "orvo/ui/scene/argb_image.hpp"

#include <fmt/format.h>

#include <cstring>

namespace orvo_ui::scene {

std::expected<Image, ImageError> image_from_argb32(
    int width, int height, std::span<const std::uint8_t> pixels)
{
    if (width <= 0 || height <= 0) {
        return std::unexpected(ImageError {fmt::format("image size {}x{} is empty", width, height)});
    }
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
    if (pixels.size() != row_bytes * static_cast<std::size_t>(height)) {
        return std::unexpected(ImageError {fmt::format(
            "{}x{} ARGB32 image needs {} bytes, got {}", width, height, row_bytes * height, pixels.size())});
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::unexpected(ImageError {fmt::format("cannot allocate a {}x{} image", width, height)});
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride, pixels.data() + y * row_bytes, row_bytes);
    }
    cairo_surface_mark_dirty(surface);
    auto image = Image::from_surface(surface);
    cairo_surface_destroy(surface); // the image holds its own reference
    return image;
}

} // namespace orvo_ui::scene
