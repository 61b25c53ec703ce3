#pragma once

#include "orvo/media/image_store.hpp"
#include "orvo/ui/scene/image.hpp"
#include "orvo/ui/widget/widget.hpp"
#include "widgets/picture_slot.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace widgets {

// A video thumbnail with its duration (or "LIVE") badge and, for a video being watched,
// a progress bar along the bottom. A placeholder drawn from the placeholder key stands in
// until the picture arrives.
class Thumbnail : public orvo_ui::widget::Widget {
public:
    static constexpr float kDefaultHeight = 169.0f;

    Thumbnail(std::string placeholder_key, std::uint32_t duration_seconds);

    Thumbnail with_image(std::shared_ptr<orvo::media::ImageStore> store, std::string url) &&;
    Thumbnail with_height(float height) &&;
    Thumbnail with_live(bool live) &&;
    Thumbnail with_large(bool large) &&;
    // The watched fraction, drawn as a bar along the bottom.
    Thumbnail with_progress(float progress) &&;

    bool has_picture() const { return picture_.picture().has_value(); }
    float height() const { return height_; }
    const std::optional<float>& progress() const { return progress_; }

    std::string_view type_name() const override { return "lume::widgets::thumbnail::Thumbnail"; }
    std::string_view widget_name() const override { return "Thumbnail"; }

    void sync(orvo_ui::launch::FrameContext& ctx) override;
    std::expected<orvo_ui::layout::NodeId, orvo_ui::layout::LayoutError> build_layout(
        orvo_ui::layout::LayoutTree& tree, orvo_ui::launch::FrameContext& ctx) override;
    void apply_layout(
        const orvo_ui::layout::LayoutTree& tree, orvo_ui::layout::NodeId node, double x, double y) override;
    void draw(orvo_ui::scene::Scene& scene, orvo_ui::launch::FrameContext& ctx) override;
    orvo_ui::Rect bounds() const override { return bounds_; }

    // A picture fading in asks for frames until it is fully drawn.
    bool needs_animation_frame() const override { return picture_.fading(PictureSlot::Clock::now()); }
    bool needs_redraw() const override { return dirty_ || needs_animation_frame(); }
    void mark_drawn() override { dirty_ = false; }
    bool is_layout_dirty() const override { return bounds_ == orvo_ui::Rect {}; }

private:
    // The placeholder of a box at the origin of the given size, with its edge.
    void draw_placeholder(orvo_ui::scene::Scene& scene, const orvo_ui::Rect& box, double radius) const;
    // The circles and the play mark of the placeholder, unclipped.
    void draw_placeholder_marks(orvo_ui::scene::Scene& scene, const orvo_ui::Rect& box) const;
    // The placeholder as one picture of the box's size at the device scale, drawn once
    // per size: rasterising its soft discs and rounded clip on every frame would cost
    // more than the rest of a scrolling frame. Empty when it cannot be made.
    const std::optional<orvo_ui::scene::Image>& placeholder_picture(
        orvo_ui::text::TextRenderer& text, double radius);

    std::string placeholder_key_;
    PictureSlot picture_;
    std::optional<orvo_ui::scene::Image> placeholder_;
    std::pair<int, int> placeholder_pixels_ {0, 0};
    std::optional<float> progress_;
    orvo_ui::Rect bounds_;
    std::uint32_t duration_;
    float height_ = kDefaultHeight;
    bool live_ = false;
    bool large_ = false;
    bool dirty_ = true;
};

} // namespace widgets
