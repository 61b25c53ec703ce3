/*
 * Rasterizes an SVG icon with librsvg onto a square Cairo ARGB32 surface, copies it pixel by pixel
 * into a packed buffer with the alpha premultiplication undone, and hands that buffer to SDL as an
 * ARGB8888 surface for the window's icon. The RAII deleters release the rsvg handle, the Cairo
 * surface and context, and the SDL surface on every return path, and take_message frees a GError
 * once its text is copied.
 */
#include "orvo/ui/launch/window_icon.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace orvo_ui::launch {
namespace {

struct HandleDeleter {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct CairoSurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct SdlSurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

// Copies the error's text, or the fallback when none was set, then frees the error; the caller's
// pointer must not be used afterwards.
std::string take_message(GError* error, std::string_view fallback)
{
    std::string message(error != nullptr ? error->message : fallback);
    g_clear_error(&error);
    return message;
}

// Cairo keeps colours multiplied by their alpha; SDL's ARGB8888 does not.
std::uint32_t unpremultiplied(std::uint32_t pixel)
{
    // Alpha is the top byte of Cairo's native-endian ARGB32 word. Fully transparent pixels become
    // all zero, and opaque ones are already the same in both forms.
    const std::uint32_t alpha = pixel >> 24;
    if (alpha == 0 || alpha == 255) {
        return alpha == 0 ? 0 : pixel;
    }
    const auto channel = [&](int shift) {
        const std::uint32_t value = (pixel >> shift) & 0xFF;
        // Each channel is divided by alpha with rounding and clamped to 255: with alpha 128 and a
        // stored red of 64, (64*255 + 64) / 128 gives 128.
        return std::min<std::uint32_t>((value * 255 + alpha / 2) / alpha, 255) << shift;
    };
    return (alpha << 24) | channel(16) | channel(8) | channel(0);
}

} // namespace

std::expected<void, std::string> set_window_icon(SDL_Window* window, std::string_view svg, int size)
{
    // A null window, an empty document or a size of zero or less fails before any library call.
    if (window == nullptr || svg.empty() || size <= 0) {
        return std::unexpected("no window or no icon");
    }
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, HandleDeleter> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
    if (!handle) {
        return std::unexpected(take_message(error, "unreadable icon"));
    }
    std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
    // Cairo gives back an error surface rather than null when creation fails, so its status is
    // what must be checked.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return std::unexpected("no memory for the icon");
    }
    {
        // The context lives only in this block, so it is destroyed before the surface's pixels are
        // read.
        std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(surface.get()));
        const RsvgRectangle viewport {0.0, 0.0, static_cast<double>(size), static_cast<double>(size)};
        if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
            return std::unexpected(take_message(error, "the icon could not be drawn"));
        }
    }
    // Flushing makes Cairo finish any pending drawing, so the bytes read below are complete.
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    // Rows are read by Cairo's stride, which may include padding, and written packed at size*4
    // bytes per row to match the pitch given to SDL.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            std::uint32_t pixel = 0;
            // memcpy reads the four bytes without assuming alignment or punning the byte pointer.
            std::memcpy(&pixel, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, sizeof pixel);
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)]
                = unpremultiplied(pixel);
        }
    }
    // The SDL surface uses the vector's memory without copying it, so pixels must stay alive while
    // icon is in use; both go at return.
    std::unique_ptr<SDL_Surface, SdlSurfaceDeleter> icon(SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), size, size, 32, size * 4, SDL_PIXELFORMAT_ARGB8888));
    if (!icon) {
        return std::unexpected(SDL_GetError());
    }
    // SDL copies the pixels.
    SDL_SetWindowIcon(window, icon.get());
    return {};
}

} // namespace orvo_ui::launch
