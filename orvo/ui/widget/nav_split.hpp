#pragma once

#include "orvo/ui/widget/widget.hpp"

#include <memory>
#include <vector>

namespace orvo_ui::widget {

// A navigation rail beside a page. In a window at least `breakpoint` wide the rail sits
// beside the page and takes `rail_width` times the open fraction; in a narrower window it
// slides over the page from the left edge. A closed rail (fraction 0) is neither drawn
// nor offered events.
// The children of a widget that are drawn and offered events: all of them, but the rail of a
// navigation split that is closed. What the keyboard and assistive technology can reach.
Widget::Children shown_children(const Widget& widget);

class NavSplit : public Widget {
public:
    NavSplit(std::unique_ptr<Widget> rail, std::unique_ptr<Widget> page);

    NavSplit with_breakpoint(float breakpoint) &&;
    NavSplit with_rail_width(float width) &&;
    // open_fraction is clamped to 0..1; a closed split shows no rail whatever the fraction.
    NavSplit with_open(bool open, float open_fraction) &&;

    bool side_by_side() const { return side_by_side_; }
    bool rail_shown() const { return open_ && fraction_ > 0.0f; }

    std::string_view widget_name() const override { return "NavSplit"; }

    void sync(widget::FrameContext& ctx) override;
    std::expected<layout::NodeId, layout::LayoutError> build_layout(
        layout::LayoutTree& tree, widget::FrameContext& ctx) override;
    void apply_layout(const layout::LayoutTree& tree, layout::NodeId node, double x, double y) override;
    void draw(scene::Scene& scene, widget::FrameContext& ctx) override;
    Rect bounds() const override { return bounds_; }

    void handle_event(const input::Event& event, EventContext& ctx, layout::NodeId node) override;
    Children children() const override { return children_; }
    // The rail and the page draw everything the split shows.
    void collect_damage(std::vector<Rect>& damage) const override { collect_children_damage(*this, damage); }
    bool take_structure_dirty() override
    {
        const bool rail_dirty = rail().take_structure_dirty();
        return page().take_structure_dirty() || rail_dirty;
    }

private:
    Widget& rail() const { return *children_[0]; }
    Widget& page() const { return *children_[1]; }

    std::vector<std::unique_ptr<Widget>> children_; // the rail, then the page
    float breakpoint_ = 760.0f;
    float rail_width_ = 86.0f;
    float fraction_ = 1.0f;
    bool open_ = true;
    bool side_by_side_ = true;
    Rect bounds_;
    Rect rail_box_;
    Rect page_box_;
};

} // namespace orvo_ui::widget
