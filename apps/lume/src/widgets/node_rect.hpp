#pragma once

#include "orvo/ui/geometry/rect.hpp"
#include "orvo/ui/layout/layout_tree.hpp"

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

} // namespace widgets
