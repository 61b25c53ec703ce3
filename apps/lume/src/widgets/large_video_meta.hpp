#pragma once

#include "orvo/ui/widget/widget.hpp"

#include <string>

namespace widgets {

// The three text lines under a large video card: the title, the channel and the meta
// line, wrapped to the card's width. It measures its own height.
class LargeVideoMeta : public orvo_ui::widget::Widget {
public:
    LargeVideoMeta(std::string title, std::string channel_line, std::string meta_line);

    float channel_offset() const { return channel_offset_; }
    float meta_offset() const { return meta_offset_; }
    float measured_height() const { return height_; }

    std::string_view widget_name() const override { return "LargeVideoMeta"; }

    std::expected<orvo_ui::layout::NodeId, orvo_ui::layout::LayoutError> build_layout(
        orvo_ui::layout::LayoutTree& tree, orvo_ui::widget::FrameContext& ctx) override;
    // Stores the line offsets it finds for draw; answers the width and the total height.
    orvo_ui::layout::Size measure(
        const orvo_ui::layout::MeasureInput& input, orvo_ui::text::TextRenderer& text) override;
    void apply_layout(
        const orvo_ui::layout::LayoutTree& tree, orvo_ui::layout::NodeId node, double x, double y) override;
    void draw(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx) override;
    orvo_ui::Rect bounds() const override { return bounds_; }

    bool needs_redraw() const override { return dirty_; }
    void mark_drawn() override { dirty_ = false; }
    bool is_layout_dirty() const override { return bounds_ == orvo_ui::Rect {}; }

private:
    std::string title_;
    std::string channel_line_;
    std::string meta_line_;
    orvo_ui::Rect bounds_;
    float channel_offset_ = 0.0f;
    float meta_offset_ = 0.0f;
    float height_ = 0.0f;
    float scale_ = 1.0f;
    bool dirty_ = true;
};

} // namespace widgets
