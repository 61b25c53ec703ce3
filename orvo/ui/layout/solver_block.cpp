/*
 * Lays out block containers. In-flow children stack downward from the top padding, each as wide as
 * the content box unless it sets its own width. A container without a height takes the sum of its
 * children's heights plus padding, within its limits.
 */
#include "orvo/ui/layout/solver.hpp"

#include <algorithm>

namespace orvo_ui::layout::detail {

// Block layout without margins: children stack from the top, and a child of automatic
// width fills the content box. Gaps do not apply to block containers.
SizingResult Solver::compute_block(NodeId node, const ResolvedBox& box, float width,
    std::optional<float> height, bool height_definite, RunMode mode)
{
    const float inner_width = std::max(0.0f, width - box.padding_width());
    // Percentages of the children resolve only against a definite height.
    const std::optional<float> inner_height = height && height_definite
        ? std::optional<float>(std::max(0.0f, *height - box.padding_height()))
        : std::nullopt;
    float y = box.padding.top;
    const std::vector<NodeId> children = at(node).children;
    for (NodeId child : children) {
        const Style& cs = at(child).style;
        if (cs.position == Position::Absolute) {
            continue;
        }
        const ResolvedBox cb = resolve_box(cs, inner_width, inner_height);
        // A child without a width of its own fills the content box within its limits. Its height
        // comes from content, so its available height is max-content.
        const float child_width = cb.width ? *cb.width : cb.clamp_width(inner_width);
        SizingKey k;
        k.known_width = child_width;
        k.known_height = cb.height;
        k.parent_width = inner_width;
        k.parent_height = inner_height;
        k.available_width = AvailableSpace::definite(child_width);
        k.available_height = AvailableSpace::max_content();
        // The mode is passed down, so a size-only pass sizes the children without writing their
        // boxes.
        const SizingResult result = compute(child, k, mode);
        if (mode == RunMode::PerformLayout) {
            Layout& layout = at(child).layout;
            layout.x = box.padding.left;
            layout.y = y;
            layout.width = result.size.width;
            layout.height = result.size.height;
            layout.content_width = result.content.width;
            layout.content_height = result.content.height;
        }
        y += result.size.height;
    }
    // Without a height, the stacked children plus padding are clamped: children 40 and 60 high
    // with 10 of padding at the top and bottom give 120.
    const float final_height
        = height ? *height : box.clamp_height(y - box.padding.top + box.padding_height());
    // A size-only pass leaves the absolute children alone and reports the size as the content.
    if (mode == RunMode::ComputeSize) {
        return SizingResult {{width, final_height}, {width, final_height}};
    }
    place_absolute_children(node, box, width, final_height);
    return SizingResult {{width, final_height}, content_size(node, box)};
}

} // namespace orvo_ui::layout::detail
