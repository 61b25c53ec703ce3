#pragma once

#include "orvo/ui/scene/scene.hpp"
#include "orvo/ui/scene/surface_cache.hpp"
#include "orvo/ui/text/text_renderer.hpp"

#include <cairo.h>

namespace orvo_ui::scene {

// Replays a scene onto a cairo context: a window surface or an off-screen image. The
// scene is in layout pixels; the renderer scales by the text renderer's scale factor.
// Keep one renderer for many frames: it keeps the rasterised gradients and scaled images
// of one frame for the next.
class CairoRenderer {
public:
    explicit CairoRenderer(text::TextRenderer& text)
        : text_(&text)
        , scale_(text.scale_factor())
    { }
    // A renderer of scenes without text, at `scale` device pixels per layout pixel: one
    // that may run off the UI thread, as it needs no text renderer. Text in its scenes is
    // left out.
    explicit CairoRenderer(float scale)
        : scale_(scale)
    { }

    // Draws over what the context already holds, in its current clip.
    void render(const Scene& scene, cairo_t* cr);

    // Gradient fills and images drawn in earlier frames, kept for the next ones.
    const SurfaceCache& surface_cache() const { return cache_; }

private:
    text::TextRenderer* text_ = nullptr;
    float scale_ = 1.0f;
    SurfaceCache cache_;
};

} // namespace orvo_ui::scene
