#pragma once

#include <cairo.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace orvo_ui::scene {

struct ImageError {
    std::string message;
};

// A decoded picture in premultiplied ARGB32, shared cheaply between copies. Immutable
// once made (once painted, for one painted aside), so it may be handed between threads by value.
class Image {
public:
    using Painter = std::move_only_function<void(cairo_surface_t* surface)>;
    // From straight (not premultiplied) RGBA bytes, four per pixel, rows tightly packed.
    [[nodiscard]] static std::expected<Image, ImageError> from_rgba(
        int width, int height, std::span<const std::uint8_t> rgba);
    // Takes a reference to an ARGB32 image surface.
    [[nodiscard]] static std::expected<Image, ImageError> from_surface(cairo_surface_t* surface);
    // A picture of the given size that `paint` draws into a transparent surface on one of a
    // few picture-painting threads, while the caller goes on: a frame can place it in its
    // scene at once, and whatever reads its pixels (surface(), rgba_at) waits for the painting
    // to end, or paints it itself when no painter has taken it up yet. A picture let go before
    // a painter takes it up is never painted. `paint` must own what it uses.
    [[nodiscard]] static std::expected<Image, ImageError> painted_aside(int width, int height, Painter paint);

    int width() const;
    int height() const;
    // The straight RGBA of one pixel; (0, 0, 0, 0) outside the picture.
    std::uint32_t rgba_at(int x, int y) const;
    // Waits for a painting aside to end first.
    cairo_surface_t* surface() const;

    // A painting aside: done by one of the picture painters' threads, or by the first reader
    // that comes before any of them (image.cpp).
    struct Painting;

private:
    explicit Image(std::shared_ptr<cairo_surface_t> surface, std::shared_ptr<Painting> painting = {})
        : surface_(std::move(surface))
        , painting_(std::move(painting))
    { }
    std::shared_ptr<cairo_surface_t> surface_;
    std::shared_ptr<Painting> painting_; // set while a painting aside may be under way
};

} // namespace orvo_ui::scene
