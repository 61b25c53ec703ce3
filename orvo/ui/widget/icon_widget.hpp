#pragma once

#include "orvo/ui/color/color.hpp"
#include "orvo/ui/icon/icon.hpp"
#include "orvo/ui/widget/widget.hpp"

#include <optional>

namespace orvo_ui::widget {

// One icon in a square of the given size. Without a colour it takes the theme's primary
// text colour. It ignores input and focus.
class IconWidget : public Widget {
public:
    IconWidget(icon::Icon icon, float size);

    IconWidget with_color(const color::Color& color) &&;

    icon::Icon icon() const { return icon_; }

    std::string_view widget_name() const override { return "IconWidget"; }

    std::expected<layout::NodeId, layout::LayoutError> build_layout(
        layout::LayoutTree& tree, widget::FrameContext& ctx) override;
    void apply_layout(const layout::LayoutTree& tree, layout::NodeId node, double x, double y) override;
    void draw(scene::Scene& scene, widget::FrameContext& ctx) override;
    Rect bounds() const override { return bounds_; }

    bool needs_redraw() const override { return dirty_; }
    void mark_drawn() override { dirty_ = false; }
    bool is_layout_dirty() const override { return bounds_ == Rect {}; }

private:
    icon::Icon icon_;
    float size_;
    std::optional<color::Color> color_;
    Rect bounds_;
    bool dirty_ = true;
};

} // namespace orvo_ui::widget
