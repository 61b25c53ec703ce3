#pragma once

#include <cairo.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

namespace orvo_ui::scene {

struct ImageError {
    std::string message;
};

// A decoded picture in premultiplied ARGB32, shared cheaply between copies. Immutable
// once made, so it may be handed between threads by value.
class Image {
public:
    // From straight (not premultiplied) RGBA bytes, four per pixel, rows tightly packed.
    [[nodiscard]] static std::expected<Image, ImageError> from_rgba(
        int width, int height, std::span<const std::uint8_t> rgba);
    // Takes a reference to an ARGB32 image surface.
    [[nodiscard]] static std::expected<Image, ImageError> from_surface(cairo_surface_t* surface);

    int width() const;
    int height() const;
    // The straight RGBA of one pixel; (0, 0, 0, 0) outside the picture.
    std::uint32_t rgba_at(int x, int y) const;
    cairo_surface_t* surface() const { return surface_.get(); }

private:
    explicit Image(std::shared_ptr<cairo_surface_t> surface)
        : surface_(std::move(surface))
    { }
    std::shared_ptr<cairo_surface_t> surface_;
};

} // namespace orvo_ui::scene
