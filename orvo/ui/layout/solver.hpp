#pragma once

#include "orvo/ui/layout/node_data.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace orvo_ui::layout::detail {

enum class RunMode : std::uint8_t {
    ComputeSize, // only the node's size is wanted; children's boxes are left alone
    PerformLayout, // the node's size, and the final boxes of its children
};

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A node's style resolved against its containing block.
struct ResolvedBox {
    Edges<float> padding;
    std::optional<float> width; // preferred size, clamped by the limits
    std::optional<float> height;
    std::optional<float> raw_width; // preferred size before clamping
    std::optional<float> raw_height;
    float min_width = 0.0f;
    float max_width = kInfinity;
    float min_height = 0.0f;
    float max_height = kInfinity;

    float padding_width() const { return padding.left + padding.right; }
    float padding_height() const { return padding.top + padding.bottom; }
    // CSS clamping: the maximum first, then the minimum, and never below the padding.
    float clamp_width(float w) const;
    float clamp_height(float h) const;
};

ResolvedBox resolve_box(
    const Style& style, std::optional<float> parent_width, std::optional<float> parent_height);

// One layout pass over a tree's nodes. The algorithms follow the CSS box model with
// box-sizing: border-box; the inline axis is always horizontal, so a node's width is
// settled before its height.
class Solver {
public:
    Solver(std::vector<NodeData>& nodes, std::uint64_t& measure_calls)
        : nodes_(nodes)
        , measure_calls_(measure_calls)
    { }

    void layout_root(NodeId root, Size2<AvailableSpace> available);

private:
    NodeData& at(NodeId node) { return nodes_[node.index]; }

    SizingResult compute(NodeId node, const SizingKey& raw_key, RunMode mode);
    SizingResult compute_uncached(NodeId node, const SizingKey& key, RunMode mode);
    SizingResult compute_leaf(NodeId node, const ResolvedBox& box, const SizingKey& key);
    SizingResult compute_flex(NodeId node, const ResolvedBox& box, float width, std::optional<float> height,
        bool height_definite, RunMode mode);
    SizingResult compute_grid(NodeId node, const ResolvedBox& box, float width, std::optional<float> height,
        bool height_definite, RunMode mode);
    SizingResult compute_block(NodeId node, const ResolvedBox& box, float width, std::optional<float> height,
        bool height_definite, RunMode mode);

    Size call_measure(NodeId node, const MeasureInput& input);

    // The node's own min-content or max-content width (border box), ignoring its width.
    float intrinsic_width(NodeId node, bool max_content);
    // What the node adds to its parent's intrinsic width: its width when fixed, else
    // its intrinsic width, clamped by its limits. Percentages count as auto here.
    float width_contribution(NodeId node, bool max_content);
    float grid_intrinsic_width(
        const Style& style, const ResolvedBox& box, float largest_item, bool max_content);
    // The same for an item of a row flex container, where its flex base size limits it.
    float flex_item_width_contribution(NodeId node, bool max_content);
    // Width of a box whose width is auto and not stretched: shrink to fit the space.
    float fit_content_width(NodeId node, const ResolvedBox& box, AvailableSpace available);

    // Places the absolutely positioned children in the padding box of a laid-out node.
    void place_absolute_children(NodeId node, const ResolvedBox& box, float width, float height);
    Size content_size(NodeId node, const ResolvedBox& box);

    std::vector<NodeData>& nodes_;
    std::uint64_t& measure_calls_;
};

} // namespace orvo_ui::layout::detail
