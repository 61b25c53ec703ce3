/*
 * Drives a PictureSlot from the widget's frame calls: a picture arriving in sync, or a layout that
 * moves the box, marks the widget dirty so it is drawn again.
 */
#include "widgets/picture_widget.hpp"

#include "orvo/ui/widget/node_rect.hpp"

namespace widgets {

void PictureWidget::sync(orvo_ui::widget::FrameContext& ctx)
{
    (void)ctx;
    if (picture_.sync()) {
        dirty_ = true;
    }
}

void PictureWidget::apply_layout(
    const orvo_ui::layout::LayoutTree& tree, orvo_ui::layout::NodeId node, double x, double y)
{
    orvo_ui::widget::move_bounds(bounds_, dirty_, orvo_ui::widget::node_rect(tree, node, x, y));
}

float PictureWidget::picture_opacity(const orvo_ui::widget::FrameContext& ctx) const
{
    // The slot's own clock is read only for ordinary frames.
    return ctx.still ? 1.0f : picture_.opacity(PictureSlot::Clock::now());
}

} // namespace widgets
