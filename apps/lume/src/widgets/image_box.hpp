#pragma once

#include "orvo/media/image_store.hpp"
#include "orvo/ui/widget/widget.hpp"
#include "widgets/picture_slot.hpp"

#include <memory>
#include <string>

namespace widgets {

// A picture fitted into a rounded box, such as a channel banner; a gradient derived from
// the placeholder key stands in until the picture arrives.
class ImageBox : public orvo_ui::widget::Widget {
public:
    ImageBox(std::string placeholder_key, float height, double radius);

    // Loads the picture at `url` from the store.
    ImageBox with_image(std::shared_ptr<orvo::media::ImageStore> store, std::string url) &&;
    // A picture that is ready at creation.
    ImageBox with_picture(orvo_ui::scene::Image picture) &&;

    bool has_picture() const { return picture_.picture().has_value(); }

    std::string_view type_name() const override { return "lume::widgets::image_box::ImageBox"; }
    std::string_view widget_name() const override { return "ImageBox"; }

    void sync(orvo_ui::widget::FrameContext& ctx) override;
    std::expected<orvo_ui::layout::NodeId, orvo_ui::layout::LayoutError> build_layout(
        orvo_ui::layout::LayoutTree& tree, orvo_ui::widget::FrameContext& ctx) override;
    void apply_layout(
        const orvo_ui::layout::LayoutTree& tree, orvo_ui::layout::NodeId node, double x, double y) override;
    void draw(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx) override;
    orvo_ui::Rect bounds() const override { return bounds_; }

    // A picture fading in asks for frames until it is fully drawn.
    bool needs_animation_frame() const override { return picture_.fading(PictureSlot::Clock::now()); }
    bool needs_redraw() const override { return dirty_ || needs_animation_frame(); }
    void mark_drawn() override { dirty_ = false; }
    bool is_layout_dirty() const override { return bounds_ == orvo_ui::Rect {}; }

private:
    std::string placeholder_key_;
    PictureSlot picture_;
    double radius_;
    orvo_ui::Rect bounds_;
    float height_;
    bool dirty_ = true;
};

} // namespace widgets
