#pragma once

#include "orvo/ui/layout/layout_error.hpp"
#include "orvo/ui/layout/layout_tree.hpp"
#include "orvo/ui/layout/node_id.hpp"
#include "orvo/ui/scene/scene.hpp"
#include "orvo/ui/widget/frame_context.hpp"

#include <expected>

namespace orvo_ui::widget {

// The four steps a frame drives on its root: sync state, build the layout nodes, take
// the computed boxes, draw. The widget interface implements it for every root widget.
class FrameRoot {
public:
    virtual ~FrameRoot() = default;

    virtual void sync(FrameContext& ctx) = 0;
    // Creates the root's layout nodes in the tree and returns the root's node.
    [[nodiscard]] virtual std::expected<layout::NodeId, layout::LayoutError> build_layout(
        layout::LayoutTree& tree, FrameContext& ctx)
        = 0;
    // Reads the computed boxes; the origin is the parent's top-left corner.
    virtual void apply_layout(
        const layout::LayoutTree& tree, layout::NodeId node, double origin_x, double origin_y)
        = 0;
    virtual void draw(scene::Scene& scene, FrameContext& ctx) = 0;
};

} // namespace orvo_ui::widget
