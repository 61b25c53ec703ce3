#pragma once

#include "orvo/media/image_store.hpp"
#include "orvo/ui/scene/image.hpp"
#include "widgets/picture_widget.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace widgets {

// A video thumbnail with its duration (or "LIVE") badge and, for a video being watched,
// a progress bar along the bottom. A placeholder drawn from the placeholder key stands in
// until the picture arrives.
class Thumbnail : public PictureWidget {
public:
    static constexpr float kDefaultHeight = 169.0f;

    Thumbnail(std::string placeholder_key, std::uint32_t duration_seconds);

    Thumbnail with_image(std::shared_ptr<orvo::media::ImageStore> store, std::string url) &&;
    Thumbnail with_height(float height) &&;
    Thumbnail with_live(bool live) &&;
    Thumbnail with_large(bool large) &&;
    // The watched fraction, drawn as a bar along the bottom.
    Thumbnail with_progress(float progress) &&;

    float height() const { return height_; }
    const std::optional<float>& progress() const { return progress_; }

    std::string_view widget_name() const override { return "Thumbnail"; }

    std::expected<orvo_ui::layout::NodeId, orvo_ui::layout::LayoutError> build_layout(
        orvo_ui::layout::LayoutTree& tree, orvo_ui::widget::FrameContext& ctx) override;
    void draw(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx) override;

private:
    // The placeholder of a box at the origin of the given size, with its edge.
    void draw_placeholder(orvo_ui::scene::Scene& scene, const orvo_ui::Rect& box, double radius) const;
    // The placeholder as one picture of the box's size at the device scale, drawn once
    // per size: rasterising its soft discs and rounded clip on every frame would cost
    // more than the rest of a scrolling frame. Painted off the UI thread (the pictures of a
    // page side by side); empty when it cannot be made.
    const std::optional<orvo_ui::scene::Image>& placeholder_picture(
        orvo_ui::text::TextRenderer& text, double radius);

    std::string placeholder_key_;
    std::optional<orvo_ui::scene::Image> placeholder_;
    std::pair<int, int> placeholder_pixels_ {0, 0};
    std::optional<float> progress_;
    std::uint32_t duration_;
    float height_ = kDefaultHeight;
    bool live_ = false;
    bool large_ = false;
};

} // namespace widgets
