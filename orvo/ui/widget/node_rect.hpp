#pragma once

#include "orvo/ui/geometry/rect.hpp"
#include "orvo/ui/layout/layout_tree.hpp"
#include "orvo/ui/widget/frame_context.hpp"
#include "orvo/ui/widget/widget.hpp"

#include <expected>
#include <optional>

namespace orvo_ui::widget {

// The node's computed border box offset by the parent's origin; none for a node the tree
// does not hold.
inline std::optional<Rect> node_rect(const layout::LayoutTree& tree, layout::NodeId node, double x, double y)
{
    const auto computed = tree.layout(node);
    if (!computed) {
        return std::nullopt;
    }
    return Rect::from_size(x + computed->x, y + computed->y, computed->width, computed->height);
}

// Stores `next` in `bounds` and sets `dirty` when it moved.
inline void move_bounds(Rect& bounds, bool& dirty, const std::optional<Rect>& next)
{
    if (next && *next != bounds) {
        bounds = *next;
        dirty = true;
    }
}

// A leaf as wide as its parent and `height` tall that neither grows nor shrinks, registered
// for `widget` (pictures and thumbnails).
inline std::expected<layout::NodeId, layout::LayoutError> full_width_leaf(
    layout::LayoutTree& tree, widget::FrameContext& ctx, Widget& widget, float height)
{
    layout::Style style;
    style.size = {layout::Dimension::percent(1.0f), layout::Dimension::length(height)};
    style.flex_grow = 0.0f;
    style.flex_shrink = 0.0f;
    auto node = tree.new_leaf(style);
    if (node) {
        register_node(ctx, *node, widget);
    }
    return node;
}

} // namespace orvo_ui::widget
