/*
 * Turns ARGB32 pixel buffers into Images, either by copying them into a new cairo surface or by
 * wrapping the caller's buffer in place. Both paths first check the buffer length against the
 * size, then hand the surface to Image::from_surface and drop their own reference. The wrapping
 * path stores a heap-held shared_ptr as surface user data, so the pixel owner stays alive until
 * cairo destroys the surface.
 */
#include "orvo/ui/scene/argb_image.hpp"

#include "orvo/base/try.hpp"

#include <fmt/format.h>

#include <cstring>

namespace orvo_ui::scene {

namespace {

std::expected<void, ImageError> check_size(int width, int height, std::span<const std::uint8_t> pixels)
{
    if (width <= 0 || height <= 0) {
        return std::unexpected(ImageError {fmt::format("image size {}x{} is empty", width, height)});
    }
    // The buffer must be exactly tightly packed rows: a 3x2 image has 12-byte rows and needs 24
    // bytes, and 23 or 25 bytes are rejected.
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
    if (pixels.size() != row_bytes * static_cast<std::size_t>(height)) {
        return std::unexpected(ImageError {fmt::format(
            "{}x{} ARGB32 image needs {} bytes, got {}", width, height, row_bytes * height, pixels.size())});
    }
    return {};
}

// What a surface over borrowed pixels keeps alive, released with the surface.
const cairo_user_data_key_t kPixelOwner {};

// Called by cairo when the surface is destroyed; frees the shared_ptr allocated in
// image_over_argb32, which drops that reference to the owner.
void release_owner(void* owner)
{
    delete static_cast<std::shared_ptr<const void>*>(owner);
}

} // namespace

std::expected<Image, ImageError> image_from_argb32(
    int width, int height, std::span<const std::uint8_t> pixels)
{
    ORVO_TRY_VOID(check_size(width, height, pixels));
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::unexpected(ImageError {fmt::format("cannot allocate a {}x{} image", width, height)});
    }
    // Cairo requires a flush before its pixel memory is written directly, and mark_dirty
    // afterwards so it drops any cached view of the old contents.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Copied row by row because cairo's stride may be wider than width * 4. The source rows are
    // packed, so they advance by row_bytes.
    for (int y = 0; y < height; ++y) {
        std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride, pixels.data() + y * row_bytes, row_bytes);
    }
    cairo_surface_mark_dirty(surface);
    auto image = Image::from_surface(surface);
    cairo_surface_destroy(surface); // the image holds its own reference
    return image;
}

std::expected<Image, ImageError> image_over_argb32(
    std::shared_ptr<const void> owner, int width, int height, std::span<const std::uint8_t> pixels)
{
    ORVO_TRY_VOID(check_size(width, height, pixels));
    // Cairo reads the pixels and never writes them: nothing draws onto a picture.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, width, height, width * 4);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::unexpected(ImageError {fmt::format("cannot make a {}x{} image", width, height)});
    }
    // If cairo refuses the user data, it never takes this pointer, so the failure branch must
    // delete it itself.
    auto* kept = new std::shared_ptr<const void>(std::move(owner));
    if (cairo_surface_set_user_data(surface, &kPixelOwner, kept, release_owner) != CAIRO_STATUS_SUCCESS) {
        delete kept;
        cairo_surface_destroy(surface);
        return std::unexpected(ImageError {"cannot keep the picture's pixels"});
    }
    auto image = Image::from_surface(surface);
    cairo_surface_destroy(surface); // the image holds its own reference
    return image;
}

} // namespace orvo_ui::scene
