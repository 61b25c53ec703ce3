#pragma once

#include "orvo/ui/widget/widget.hpp"

#include <concepts>
#include <memory>

namespace orvo_ui::widget {

// A vertical scroller around one child: it fills its container, shows the part of the
// child at its offset, and scrolls with the wheel over it and, when the frame driver makes
// it the key scroller (it holds the keyboard focus, or nothing does), with the arrow, page
// and Home/End keys. Wheel notches glide to their target; precise
// (touchpad) deltas move at once. The offset may live in a cell outside the tree so that
// a rebuilt page keeps its position.
class Scrollable : public Widget {
public:
    using OffsetCell = std::shared_ptr<double>;

    // line_step: layout pixels per wheel notch and arrow key; glide: the share of the
    // remaining distance kept after each animation frame (0 jumps at once); page_fraction:
    // how much of the visible height a page key scrolls.
    static Scrollable with_child(std::unique_ptr<Widget> child, float line_step = 24.0f, float glide = 0.92f,
        float page_fraction = 0.9f);
    template<std::derived_from<Widget> W>
    static Scrollable with_child(
        W child, float line_step = 24.0f, float glide = 0.92f, float page_fraction = 0.9f)
    {
        return with_child(std::make_unique<W>(std::move(child)), line_step, glide, page_fraction);
    }

    // Keeps the offset in the cell: starts from its value and writes every change back.
    Scrollable with_persisted_offset(OffsetCell cell) &&;
    // The width of the strip at the right edge where the scroll bar is drawn.
    void set_scrollbar_width(float width);

    double offset() const { return offset_; }
    double max_offset() const { return max_offset_; }

    std::string_view widget_name() const override { return "Scrollable"; }
    std::any as_any() override { return this; }

    void sync(widget::FrameContext& ctx) override;
    std::expected<layout::NodeId, layout::LayoutError> build_layout(
        layout::LayoutTree& tree, widget::FrameContext& ctx) override;
    void apply_layout(const layout::LayoutTree& tree, layout::NodeId node, double x, double y) override;
    void draw(scene::Scene& scene, widget::FrameContext& ctx) override;
    void draw_with_presence(scene::Scene& scene, widget::FrameContext& ctx) override;
    Rect bounds() const override { return bounds_; }
    std::optional<Rect> child_clip_rect() const override { return bounds_; }

    void handle_event(const input::Event& event, EventContext& ctx, layout::NodeId node) override;
    Children children() const override { return {&child_, 1}; }
    // Scrolls just enough to bring the descendant fully into view (its top when it is
    // taller than the view), after any scroller inside this one has revealed it.
    bool reveal_descendant(const Widget* target) override;
    void set_focus(bool focused) override { focused_ = focused; }
    bool has_focus() const override { return focused_; }
    std::optional<AccessNode> accessibility() const override;

    bool needs_animation_frame() const override;
    bool take_structure_dirty() override { return child_->take_structure_dirty(); }
    bool needs_redraw() const override;
    // Its whole view when it scrolled; else its child's parts, within the view.
    void collect_damage(std::vector<Rect>& damage) const override;
    void mark_drawn() override;

private:
    Scrollable(std::unique_ptr<Widget> child, float line_step, float glide, float page_fraction);
    // Moves to the offset, clamped to the scrollable range; answers whether it moved.
    bool scroll_to(double offset);
    void glide_by(double distance);

    std::unique_ptr<Widget> child_;
    OffsetCell cell_;
    float line_step_;
    float glide_;
    float page_fraction_;
    float scrollbar_width_ = 10.0f;
    double offset_ = 0.0;
    double max_offset_ = 0.0;
    std::optional<double> glide_target_; // where a glide ends
    bool laid_out_ = false;
    bool focused_ = false;
    bool dirty_ = true;
    Rect bounds_;
};

} // namespace orvo_ui::widget
