/*
 * Sizes, places and draws one icon. build_layout makes a fixed square leaf that never shrinks and
 * registers it for this widget. apply_layout records the box and marks the widget for redraw when
 * the box moved, and draw paints the icon in that box.
 */
#include "orvo/ui/widget/icon_widget.hpp"

#include "orvo/ui/widget/node_rect.hpp"

namespace orvo_ui::widget {

IconWidget::IconWidget(icon::Icon icon, float size)
    : icon_(icon)
    , size_(size)
{ }

IconWidget IconWidget::with_color(const color::Color& color) &&
{
    color_ = color;
    return std::move(*this);
}

std::expected<layout::NodeId, layout::LayoutError> IconWidget::build_layout(
    layout::LayoutTree& tree, widget::FrameContext& ctx)
{
    layout::Style style;
    style.size = {layout::Dimension::length(size_), layout::Dimension::length(size_)};
    style.flex_shrink = 0.0f;
    auto node = tree.new_leaf(style);
    if (node) {
        register_node(ctx, *node, *this);
    }
    return node;
}

void IconWidget::apply_layout(const layout::LayoutTree& tree, layout::NodeId node, double x, double y)
{
    move_bounds(bounds_, dirty_, node_rect(tree, node, x, y));
}

void IconWidget::draw(scene::Scene& scene, widget::FrameContext& ctx)
{
    // An empty box draws nothing.
    if (bounds_.is_empty()) {
        return;
    }
    // An unset colour is resolved at draw time, so the icon follows whichever theme the frame
    // passes in.
    scene.draw_icon(icon_, bounds_, color_.value_or(ctx.theme.text_primary));
}

} // namespace orvo_ui::widget
