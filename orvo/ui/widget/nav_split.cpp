/*
 * Lays out, draws and routes input for a rail beside a page. build_layout chooses between side by
 * side and overlay by comparing the viewport width with the breakpoint. It wraps each child's node
 * in a slot node of its own and puts both slots under one flex container. apply_layout reads the
 * two slots back into rail_box_ and page_box_ and hands each child its inner node, and draw and
 * handle_event clip to those boxes. side_by_side_ is set only in build_layout, so a new window
 * width takes effect from that step on.
 */
#include "orvo/ui/widget/nav_split.hpp"

#include "orvo/ui/widget/node_rect.hpp"
#include "orvo/ui/widget/pointer_clip.hpp"

#include <algorithm>
#include <array>

namespace orvo_ui::widget {

// The constructor pushes the rail first, so dropping the first child removes the rail of a hidden
// split; any other widget's children come back unchanged.
Widget::Children shown_children(const Widget& widget)
{
    const auto children = widget.children();
    if (const auto* split = dynamic_cast<const NavSplit*>(&widget);
        split != nullptr && !split->rail_shown() && !children.empty()) {
        return children.subspan(1);
    }
    return children;
}

NavSplit::NavSplit(std::unique_ptr<Widget> rail, std::unique_ptr<Widget> page)
{
    children_.push_back(std::move(rail));
    children_.push_back(std::move(page));
}

NavSplit NavSplit::with_breakpoint(float breakpoint) &&
{
    breakpoint_ = breakpoint;
    return std::move(*this);
}

NavSplit NavSplit::with_rail_width(float width) &&
{
    // A negative width becomes 0.
    rail_width_ = std::max(0.0f, width);
    return std::move(*this);
}

NavSplit NavSplit::with_open(bool open, float open_fraction) &&
{
    open_ = open;
    fraction_ = std::clamp(open_fraction, 0.0f, 1.0f);
    return std::move(*this);
}

void NavSplit::sync(widget::FrameContext& ctx)
{
    // The rail is synced before the page.
    rail().sync(ctx);
    page().sync(ctx);
}

std::expected<layout::NodeId, layout::LayoutError> NavSplit::build_layout(
    layout::LayoutTree& tree, widget::FrameContext& ctx)
{
    // Equal counts as wide: at exactly 760 with the default breakpoint, the rail sits beside the
    // page.
    side_by_side_ = ctx.state.viewport_width >= breakpoint_;
    // The visible share of the rail: 0 when it is closed, else the fraction. An open split at 0.5
    // gives 0.5.
    const float shown = rail_shown() ? fraction_ : 0.0f;
    // The rail's nodes are built before the page's. The first failure is returned as it stands,
    // and nodes already created stay in the tree.
    auto rail_node = rail().build_layout(tree, ctx);
    if (!rail_node) {
        return rail_node;
    }
    auto page_node = page().build_layout(tree, ctx);
    if (!page_node) {
        return page_node;
    }
    // Each child sits in a slot of the split's own, so the split decides the rail's
    // share whatever size the rail asks for.
    layout::Style rail_slot;
    rail_slot.display = layout::Display::Block;
    rail_slot.size.height = layout::Dimension::percent(1.0f);
    rail_slot.flex_shrink = 0.0f;
    rail_slot.overflow = {layout::Overflow::Hidden, layout::Overflow::Hidden};
    if (side_by_side_) {
        // Beside the page, the slot is as wide as the visible share. The default 86 px rail at
        // fraction 0.5 gives a 43 px slot, and the rail's content is cut by the hidden overflow.
        rail_slot.size.width = layout::Dimension::length(rail_width_ * shown);
    } else {
        // Over the page, the slot is taken out of the flow and keeps the full rail width, shifted
        // by the hidden part. With width 86 and a share of 0.25, the inset is -64.5, so 21.5 px
        // show at the left edge.
        rail_slot.position = layout::Position::Absolute;
        rail_slot.size.width = layout::Dimension::length(rail_width_);
        rail_slot.inset = {layout::Dimension::length(-rail_width_ * (1.0f - shown)),
            layout::Dimension::length(0), layout::Dimension::automatic(), layout::Dimension::automatic()};
    }
    layout::Style page_slot;
    page_slot.display = layout::Display::Block;
    page_slot.size.height = layout::Dimension::percent(1.0f);
    // The page takes whatever the rail leaves. A zero basis with grow 1 and a zero minimum width
    // keep wide page content from pushing the split past its container.
    page_slot.flex_grow = 1.0f;
    page_slot.flex_basis = layout::Dimension::length(0.0f);
    page_slot.min_size.width = layout::Dimension::length(0.0f);
    page_slot.overflow = {layout::Overflow::Hidden, layout::Overflow::Hidden};

    const layout::NodeId rail_child = *rail_node;
    const layout::NodeId page_child = *page_node;
    auto rail_box = tree.new_with_children(rail_slot, std::span<const layout::NodeId>(&rail_child, 1));
    if (!rail_box) {
        return rail_box;
    }
    auto page_box = tree.new_with_children(page_slot, std::span<const layout::NodeId>(&page_child, 1));
    if (!page_box) {
        return page_box;
    }
    layout::Style split;
    // The split fills its parent's width, takes its share of the parent's free space, may shrink
    // below its content height, and stretches both slots to its height.
    split.size.width = layout::Dimension::percent(1.0f);
    split.flex_grow = 1.0f;
    split.flex_basis = layout::Dimension::length(0.0f);
    split.min_size.height = layout::Dimension::length(0.0f);
    split.align_items = layout::Align::Stretch;
    // The rail slot comes first, so apply_layout and handle_event find it at index 0 even when it
    // is absolutely positioned.
    const std::array slots {*rail_box, *page_box};
    auto node = tree.new_with_children(split, slots);
    if (node) {
        register_node(ctx, *node, *this);
    }
    return node;
}

void NavSplit::apply_layout(const layout::LayoutTree& tree, layout::NodeId node, double x, double y)
{
    // bounds_ is replaced without setting any redraw flag; the children track their own boxes.
    const auto next = node_rect(tree, node, x, y);
    if (!next) {
        return;
    }
    bounds_ = *next;
    const auto slots = tree.children(node);
    // A node without exactly the two slots from build_layout leaves both child boxes as they were.
    if (!slots || slots->size() != 2) {
        return;
    }
    const std::array<Widget*, 2> widgets {&rail(), &page()};
    const std::array<Rect*, 2> boxes {&rail_box_, &page_box_};
    for (std::size_t i = 0; i < 2; ++i) {
        const layout::NodeId slot = (*slots)[i];
        const auto slot_layout = tree.layout(slot);
        const auto inner = tree.children(slot);
        // A slot without a layout or a child node is skipped and keeps its previous box.
        if (!slot_layout || !inner || inner->empty()) {
            continue;
        }
        *boxes[i] = Rect::from_size(bounds_.x0 + slot_layout->x, bounds_.y0 + slot_layout->y,
            slot_layout->width, slot_layout->height);
        widgets[i]->apply_layout(tree, (*inner)[0], boxes[i]->x0, boxes[i]->y0);
    }
}

void NavSplit::draw(scene::Scene& scene, widget::FrameContext& ctx)
{
    // The page is drawn first so that an overlaid rail paints over it. Each child is clipped to
    // its own slot.
    scene.push_clip(scene::ClipShape::rectangle(page_box_));
    page().draw_with_presence(scene, ctx);
    scene.pop_clip();
    if (!rail_shown()) {
        return;
    }
    scene.push_clip(scene::ClipShape::rectangle(rail_box_));
    rail().draw_with_presence(scene, ctx);
    scene.pop_clip();
}

void NavSplit::handle_event(const input::Event& event, EventContext& ctx, layout::NodeId node)
{
    // The same two-slot check as in apply_layout: a node of any other shape gets no delivery.
    const auto slots = ctx.tree.children(node);
    if (!slots || slots->size() != 2) {
        return;
    }
    // Once either child marks the event handled, the other is not offered it.
    auto deliver = [&](Widget& child, layout::NodeId slot, const input::Event& clipped) {
        const auto inner = ctx.tree.children(slot);
        if (!inner || inner->empty() || ctx.handled) {
            return;
        }
        child.handle_event(clipped, ctx, (*inner)[0]);
    };
    // The rail is on top of the page when it slides over it, so it is offered events
    // first, and the page never sees the pointer where the rail covers it.
    input::Event for_page = clip_pointer_event(event, page_box_, ctx.scale);
    if (rail_shown()) {
        deliver(rail(), (*slots)[0], clip_pointer_event(event, rail_box_, ctx.scale));
        const Point* position = input::pointer_position(event);
        // Only in overlay mode does the rail cover the page. There, a pointer over the rail is
        // clipped to an empty rectangle for the page, which moves it to the outside point. Beside
        // the page the boxes do not overlap, and clipping to the page box is enough.
        if (!side_by_side_ && position != nullptr && contains_scaled(rail_box_, *position, ctx.scale)) {
            for_page = clip_pointer_event(event, Rect {}, ctx.scale);
        }
    }
    // The page comes last, so it sees an event only when the rail left it unhandled.
    deliver(page(), (*slots)[1], for_page);
}

} // namespace orvo_ui::widget
