#pragma once

#include "orvo/ui/color/color.hpp"
#include "orvo/ui/text/text_style.hpp"
#include "orvo/ui/widget/widget.hpp"

#include <optional>
#include <string>

namespace orvo_ui::widget {

// A run of text. It wraps at the width its container gives it unless it is limited to
// lines with an ellipsis. Without a colour it takes the theme's primary text colour.
class Text : public Widget {
public:
    Text(std::string text, float size);

    Text with_color(const color::Color& color) &&;
    Text with_weight(text::FontWeight weight) &&;
    Text with_line_height(float line_height) &&;
    // At most this many lines, the last one ending in "…" when the text is longer. The text
    // is made one run first (`orvo::text::one_line`): control characters become spaces and
    // open direction overrides are closed.
    Text with_max_lines(int lines) &&;
    Text with_id(std::string id) &&;

    const std::string& text() const { return text_; }
    const text::TextStyle& style() const { return style_; }

    std::string_view widget_name() const override { return "Text"; }
    std::optional<std::string_view> id() const override;

    std::expected<layout::NodeId, layout::LayoutError> build_layout(
        layout::LayoutTree& tree, widget::FrameContext& ctx) override;
    void apply_layout(const layout::LayoutTree& tree, layout::NodeId node, double x, double y) override;
    void draw(scene::Scene& scene, widget::FrameContext& ctx) override;
    Rect bounds() const override { return bounds_; }

    bool needs_redraw() const override { return dirty_; }
    void mark_drawn() override { dirty_ = false; }
    bool is_layout_dirty() const override { return bounds_ == Rect {}; }

private:
    std::string text_;
    text::TextStyle style_;
    std::optional<color::Color> color_;
    std::optional<std::string> id_;
    Rect bounds_;
    bool dirty_ = true;
};

} // namespace orvo_ui::widget
