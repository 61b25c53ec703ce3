#pragma once

#include "orvo/ui/widget/widget.hpp"
#include "widgets/picture_slot.hpp"

namespace widgets {

// The part every widget showing a picture from the image store shares: each frame asks the
// store for the picture, a new picture or a moved box marks the widget for drawing, and a
// picture fading in asks for frames until it is fully drawn. The widget lays out and draws
// itself. UI thread only.
class PictureWidget : public orvo_ui::widget::Widget {
public:
    bool has_picture() const { return picture_.picture().has_value(); }

    void sync(orvo_ui::widget::FrameContext& ctx) override;
    void apply_layout(
        const orvo_ui::layout::LayoutTree& tree, orvo_ui::layout::NodeId node, double x, double y) override;
    orvo_ui::Rect bounds() const override { return bounds_; }

    bool needs_animation_frame() const override { return picture_.fading(PictureSlot::Clock::now()); }
    bool needs_redraw() const override { return dirty_ || needs_animation_frame(); }
    void mark_drawn() override { dirty_ = false; }
    bool is_layout_dirty() const override { return bounds_ == orvo_ui::Rect {}; }

protected:
    PictureWidget() = default;
    explicit PictureWidget(PictureSlot picture)
        : picture_(std::move(picture))
    { }

    // How opaque to draw the picture this frame: a still frame (a screenshot) shows it whole.
    float picture_opacity(const orvo_ui::widget::FrameContext& ctx) const;

    PictureSlot picture_;
    orvo_ui::Rect bounds_;
    bool dirty_ = true;
};

} // namespace widgets
