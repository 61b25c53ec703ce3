/*
 * Wraps a cairo ARGB32 surface and its drawing context, either an image the target allocates
 * itself or pixel memory a window lends it. owned_ records which, and only an owned surface may be
 * handed over whole by into_image. snapshot copies the pixels instead.
 */
#include "orvo/ui/scene/render_target.hpp"

#include <fmt/format.h>

namespace orvo_ui::scene {

// surface_ is declared before context_, so it is already set when cairo_create reads it here.
RenderTarget::RenderTarget(CairoSurfacePtr surface, int width, int height, bool owned)
    : surface_(std::move(surface))
    , context_(cairo_create(surface_.get()))
    , width_(width)
    , height_(height)
    , owned_(owned)
{ }

std::expected<RenderTarget, RenderError> RenderTarget::offscreen(int width, int height)
{
    if (width <= 0 || height <= 0) {
        return std::unexpected(RenderError {fmt::format("frame size {}x{} is empty", width, height)});
    }
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return std::unexpected(RenderError {fmt::format("cannot allocate a {}x{} frame", width, height)});
    }
    return RenderTarget(std::move(surface), width, height, true);
}

std::expected<RenderTarget, RenderError> RenderTarget::for_pixels(
    void* pixels, int width, int height, int stride)
{
    // ARGB32 takes four bytes a pixel, so a row needs a stride of at least width * 4: an
    // 800-pixel-wide window needs 3200 or more.
    if (!pixels || width <= 0 || height <= 0 || stride < width * 4) {
        return std::unexpected(RenderError {
            fmt::format("window pixels {}x{} with stride {} cannot be drawn to", width, height, stride)});
    }
    CairoSurfacePtr surface(cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, width, height, stride));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return std::unexpected(RenderError {"cairo refused the window pixels"});
    }
    return RenderTarget(std::move(surface), width, height, false);
}

void RenderTarget::clear(const color::Color& color)
{
    CairoSave save(context_.get());
    // SOURCE replaces pixels rather than blending over them, so a translucent colour is stored as
    // is instead of mixing with the old frame.
    cairo_set_operator(context_.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(context_.get(), color.r, color.g, color.b, color.a);
    cairo_paint(context_.get());
}

std::expected<Image, RenderError> RenderTarget::snapshot()
{
    // Pending drawing is flushed to memory before it is read for the copy.
    cairo_surface_flush(surface_.get());
    CairoSurfacePtr copy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_));
    CairoContextPtr cr(cairo_create(copy.get()));
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr.get(), surface_.get(), 0, 0);
    cairo_paint(cr.get());
    // The copy's context is released before the copy becomes an image, so no drawing through it
    // can follow.
    cr.reset();
    // from_surface takes its own reference to the copy, so the image keeps it after this
    // function's handle goes.
    auto image = Image::from_surface(copy.get());
    if (!image) {
        return std::unexpected(RenderError {image.error().message});
    }
    return *image;
}

std::expected<Image, RenderError> RenderTarget::into_image() &&
{
    if (!owned_) {
        return std::unexpected(RenderError {"the pixels of a window cannot become an image"});
    }
    // The context is dropped first so nothing can still draw into pixels the image will share.
    context_.reset();
    cairo_surface_flush(surface_.get());
    auto image = Image::from_surface(surface_.get());
    if (!image) {
        return std::unexpected(RenderError {image.error().message});
    }
    // The surface is released only once the image holds it; on failure the target keeps its
    // surface.
    surface_.reset();
    return *image;
}

} // namespace orvo_ui::scene
