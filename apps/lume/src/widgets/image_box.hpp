#pragma once

#include "orvo/media/image_store.hpp"
#include "widgets/picture_widget.hpp"

#include <memory>
#include <string>

namespace widgets {

// A picture fitted into a rounded box, such as a channel banner; a gradient derived from
// the placeholder key stands in until the picture arrives.
class ImageBox : public PictureWidget {
public:
    ImageBox(std::string placeholder_key, float height, double radius);

    // Loads the picture at `url` from the store.
    ImageBox with_image(std::shared_ptr<orvo::media::ImageStore> store, std::string url) &&;
    // A picture that is ready at creation.
    ImageBox with_picture(orvo_ui::scene::Image picture) &&;

    std::string_view widget_name() const override { return "ImageBox"; }

    std::expected<orvo_ui::layout::NodeId, orvo_ui::layout::LayoutError> build_layout(
        orvo_ui::layout::LayoutTree& tree, orvo_ui::widget::FrameContext& ctx) override;
    void draw(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx) override;

private:
    std::string placeholder_key_;
    double radius_;
    float height_;
};

} // namespace widgets
