#pragma once

#include "orvo/ui/color/color.hpp"
#include "orvo/ui/scene/cairo_handles.hpp"
#include "orvo/ui/scene/image.hpp"

#include <cairo.h>

#include <expected>
#include <string>

namespace orvo_ui::scene {

struct RenderError {
    std::string message;
};

// A surface to render scenes to: an off-screen image, or the pixel memory of a window
// (for example an SDL surface in ARGB8888), which must outlive the target.
class RenderTarget {
public:
    [[nodiscard]] static std::expected<RenderTarget, RenderError> offscreen(int width, int height);
    [[nodiscard]] static std::expected<RenderTarget, RenderError> for_pixels(
        void* pixels, int width, int height, int stride);

    cairo_t* context() const { return context_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    void clear(const color::Color& color);
    // Finishes drawing and gives a copy of the pixels as an image.
    [[nodiscard]] std::expected<Image, RenderError> snapshot();
    // Finishes drawing and hands an off-screen target's pixels over as an image, uncopied.
    // The pixels of a window stay the window's: for those it fails.
    [[nodiscard]] std::expected<Image, RenderError> into_image() &&;

private:
    RenderTarget(CairoSurfacePtr surface, int width, int height, bool owned);

    CairoSurfacePtr surface_;
    CairoContextPtr context_;
    int width_;
    int height_;
    bool owned_; // the pixels are the surface's own, not a window's
};

} // namespace orvo_ui::scene
