#pragma once

#include "orvo/ui/geometry/rect.hpp"
#include "orvo/ui/layout/layout_tree.hpp"
#include "orvo/ui/widget/widget.hpp"

#include <expected>
#include <optional>

namespace widgets {

// The node's computed border box offset by the parent's origin; none for a node the tree
// does not hold.
inline std::optional<orvo_ui::Rect> node_rect(
    const orvo_ui::layout::LayoutTree& tree, orvo_ui::layout::NodeId node, double x, double y)
{
    const auto computed = tree.layout(node);
    if (!computed) {
        return std::nullopt;
    }
    return orvo_ui::Rect::from_size(x + computed->x, y + computed->y, computed->width, computed->height);
}

// Stores `next` in `bounds` and sets `dirty` when it moved.
inline void move_bounds(orvo_ui::Rect& bounds, bool& dirty, const std::optional<orvo_ui::Rect>& next)
{
    if (next && *next != bounds) {
        bounds = *next;
        dirty = true;
    }
}

// A leaf as wide as its parent and `height` tall that neither grows nor shrinks, registered
// for `widget` (pictures and thumbnails).
inline std::expected<orvo_ui::layout::NodeId, orvo_ui::layout::LayoutError> full_width_leaf(
    orvo_ui::layout::LayoutTree& tree, orvo_ui::launch::FrameContext& ctx, orvo_ui::widget::Widget& widget,
    float height)
{
    orvo_ui::layout::Style style;
    style.size = {orvo_ui::layout::Dimension::percent(1.0f), orvo_ui::layout::Dimension::length(height)};
    style.flex_grow = 0.0f;
    style.flex_shrink = 0.0f;
    auto node = tree.new_leaf(style);
    if (node) {
        orvo_ui::widget::register_node(ctx, *node, widget);
    }
    return node;
}

} // namespace widgets
