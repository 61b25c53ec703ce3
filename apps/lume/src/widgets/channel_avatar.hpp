#pragma once

#include "orvo/media/image_store.hpp"
#include "widgets/picture_widget.hpp"

#include <memory>
#include <string>

namespace widgets {

// A round channel picture, or the channel's initials on a colour of their own until the
// picture arrives from the image store.
class ChannelAvatar : public PictureWidget {
public:
    // `store` may be null and `url` empty: then the initials stay.
    ChannelAvatar(
        std::shared_ptr<orvo::media::ImageStore> store, std::string url, std::string_view name, float size);

    const std::string& initials() const { return initials_; }

    std::string_view widget_name() const override { return "ChannelAvatar"; }

    std::expected<orvo_ui::layout::NodeId, orvo_ui::layout::LayoutError> build_layout(
        orvo_ui::layout::LayoutTree& tree, orvo_ui::widget::FrameContext& ctx) override;
    void draw(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx) override;

    std::optional<orvo_ui::widget::AccessNode> accessibility() const override;

private:
    std::string initials_;
    float size_;
};

} // namespace widgets
