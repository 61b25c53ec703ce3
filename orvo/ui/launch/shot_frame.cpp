/*
 * Drives one off-screen frame through the steps a window would take. sync hands the root a frame
 * context, layout rebuilds the layout tree from the root inside a viewport node of the frame's
 * exact size, and draw renders the root's scene with Cairo into a fresh offscreen target and
 * returns a snapshot. Each step builds a new context from the same members (theme, text renderer,
 * presence, state and still flag), so what one step leaves in them is seen by the next.
 */
#include "orvo/ui/launch/shot_frame.hpp"

#include "orvo/ui/log.hpp"
#include "orvo/ui/scene/cairo_renderer.hpp"
#include "orvo/ui/scene/render_target.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <system_error>

namespace orvo_ui::launch {

ShotFrame::ShotFrame(int width, int height, theme::Theme theme)
    : width_(width)
    , height_(height)
    , theme_(std::move(theme))
    , presence_(presence::PresenceCtx::with_visible(Rect::from_size(0, 0, width, height)))
{
    // The viewport in state starts as the frame size, and nothing in this class changes it
    // afterwards, so widgets see the shot's dimensions.
    state_.viewport_width = width;
    state_.viewport_height = height;
}

widget::FrameContext ShotFrame::context()
{
    // A context is built on each call, so a set_still between steps takes effect at the next one.
    return widget::FrameContext {theme_, text_, presence_, state_, still_};
}

void ShotFrame::sync(widget::FrameRoot& root)
{
    widget::FrameContext ctx = context();
    root.sync(ctx);
}

std::expected<void, WidgetLayoutError> ShotFrame::layout(widget::FrameRoot& root)
{
    // Each layout starts from an empty tree, so node handles from the previous call are invalid
    // here.
    tree_.clear();
    widget::FrameContext ctx = context();
    auto node = root.build_layout(tree_, ctx);
    if (!node) {
        return std::unexpected(WidgetLayoutError {node.error().message});
    }
    // The root's node is wrapped in a parent fixed to the frame size, giving it a definite
    // containing block: a root 100% wide resolves to exactly width_ pixels.
    layout::Style viewport;
    viewport.size = {layout::Dimension::length(static_cast<float>(width_)),
        layout::Dimension::length(static_cast<float>(height_))};
    const layout::NodeId child = *node;
    auto frame = tree_.new_with_children(viewport, std::span<const layout::NodeId>(&child, 1));
    if (!frame) {
        return std::unexpected(WidgetLayoutError {frame.error().message});
    }
    const auto available = layout::Size2<layout::AvailableSpace> {
        layout::AvailableSpace::definite(static_cast<float>(width_)),
        layout::AvailableSpace::definite(static_cast<float>(height_)),
    };
    if (auto computed = tree_.compute_layout(*frame, available); !computed) {
        return std::unexpected(WidgetLayoutError {computed.error().message});
    }
    // The root's own node is applied at the origin, not the viewport wrapper around it.
    root.apply_layout(tree_, child, 0.0, 0.0);
    return {};
}

std::expected<scene::Image, ShotError> ShotFrame::draw(widget::FrameRoot& root)
{
    auto target = scene::RenderTarget::offscreen(width_, height_);
    if (!target) {
        return std::unexpected(ShotError {target.error().message});
    }
    // The background goes down first, so transparent parts of the scene show it.
    target->clear(theme_.background);
    scene::Scene scene;
    widget::FrameContext ctx = context();
    root.draw(scene, ctx);
    scene::CairoRenderer(text_).render(scene, target->context());
    // Frames are counted in state_, which widgets reach through the context.
    ++state_.frame;
    auto image = target->snapshot();
    if (!image) {
        return std::unexpected(ShotError {image.error().message});
    }
    return *image;
}

std::expected<void, ShotError> ShotFrame::write_png(
    const scene::Image& image, const std::filesystem::path& path)
{
    // The PNG is written next to the target first (shot.png as shot.png.partial) and then renamed
    // over it, so a failed write leaves any existing file as it was.
    std::filesystem::path partial = path;
    partial += ".partial";
    const cairo_status_t status = cairo_surface_write_to_png(image.surface(), partial.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        std::error_code ignored;
        // The leftover partial file is removed, and any error from that is ignored so the write
        // error is the one reported.
        std::filesystem::remove(partial, ignored);
        return std::unexpected(
            ShotError {fmt::format("cannot write {}: {}", path.string(), cairo_status_to_string(status))});
    }
    std::error_code ec;
    std::filesystem::rename(partial, path, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        return std::unexpected(ShotError {fmt::format("cannot write {}: {}", path.string(), ec.message())});
    }
    logger()->debug("wrote shot {}", path.string());
    return {};
}

} // namespace orvo_ui::launch
