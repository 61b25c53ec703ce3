#pragma once

#include "orvo/media/image_store.hpp"
#include "orvo/ui/widget/widget.hpp"
#include "widgets/picture_slot.hpp"

#include <memory>
#include <string>

namespace widgets {

// A round channel picture, or the channel's initials on a colour of their own until the
// picture arrives from the image store.
class ChannelAvatar : public orvo_ui::widget::Widget {
public:
    // `store` may be null and `url` empty: then the initials stay.
    ChannelAvatar(
        std::shared_ptr<orvo::media::ImageStore> store, std::string url, std::string_view name, float size);

    const std::string& initials() const { return initials_; }
    bool has_picture() const { return picture_.picture().has_value(); }

    std::string_view type_name() const override { return "lume::widgets::channel_avatar::ChannelAvatar"; }
    std::string_view widget_name() const override { return "ChannelAvatar"; }

    void sync(orvo_ui::widget::FrameContext& ctx) override;
    std::expected<orvo_ui::layout::NodeId, orvo_ui::layout::LayoutError> build_layout(
        orvo_ui::layout::LayoutTree& tree, orvo_ui::widget::FrameContext& ctx) override;
    void apply_layout(
        const orvo_ui::layout::LayoutTree& tree, orvo_ui::layout::NodeId node, double x, double y) override;
    void draw(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx) override;
    orvo_ui::Rect bounds() const override { return bounds_; }

    std::optional<orvo_ui::widget::AccessNode> accessibility() const override;

    // A picture fading in asks for frames until it is fully drawn.
    bool needs_animation_frame() const override { return picture_.fading(PictureSlot::Clock::now()); }
    bool needs_redraw() const override { return dirty_ || needs_animation_frame(); }
    void mark_drawn() override { dirty_ = false; }
    bool is_layout_dirty() const override { return bounds_ == orvo_ui::Rect {}; }

private:
    PictureSlot picture_;
    std::string initials_;
    orvo_ui::Rect bounds_;
    float size_;
    bool dirty_ = true;
};

} // namespace widgets
