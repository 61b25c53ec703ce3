/*
 * Test doubles for the widget interface: `Probe` is a leaf, or a column of its `kids`, whose
 * optional answers fall back to the base `Widget` defaults until a test fills the matching public
 * field, and which records draws, animation queries, actions and events. `RootProbe` is an
 * application root that lays out as one default-styled leaf, draws nothing and gives every
 * operation the same `answer`. Tests build trees with `add` or `add_new`, then call `build_layout`
 * before `apply_layout` and `apply_layout` before `draw`. `apply_layout` dereferences the node's
 * layout, and `draw` paints the box that `apply_layout` stored.
 */
#pragma once

// Small widgets for tests of the widget interface: a leaf and a container that keep the
// defaults unless a test sets an answer, and count how often they were asked.

#include "orvo/ui/launch/application_root.hpp"
#include "orvo/ui/widget/widget.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace probe {

using namespace orvo_ui;

class Probe : public widget::Widget {
public:
    std::string_view widget_name() const override { return "Probe"; }

    void sync(widget::FrameContext& ctx) override
    {
        // Forwards to every child in order, because `Probe` has no state of its own to refresh.
        for (const auto& child : kids) {
            child->sync(ctx);
        }
    }

    // A column of the children, or a leaf of the fixed size.
    std::expected<layout::NodeId, layout::LayoutError> build_layout(
        layout::LayoutTree& tree, widget::FrameContext& ctx) override
    {
        std::vector<layout::NodeId> nodes;
        // Children are built first: the first child error is returned as is, so the `Probe`'s own
        // node is never created.
        for (const auto& child : kids) {
            auto node = child->build_layout(tree, ctx);
            if (!node) {
                return node;
            }
            nodes.push_back(*node);
        }
        layout::Style style;
        style.flex_direction = layout::FlexDirection::Column;
        style.align_items = layout::Align::Start;
        // The pair is width then height, so `size = {40, 20}` gives a 40 by 20 box; left unset,
        // the style keeps the layout's default size.
        if (size) {
            style.size = {layout::Dimension::length(size->first), layout::Dimension::length(size->second)};
        }
        // With no children this is a leaf, which is how a `Probe` with `size` set becomes a fixed
        // box.
        auto node = nodes.empty() ? tree.new_leaf(style) : tree.new_with_children(style, nodes);
        // Only a node that was actually created is registered with the frame context.
        if (node) {
            widget::register_node(ctx, *node, *this);
        }
        return node;
    }
    void apply_layout(const layout::LayoutTree& tree, layout::NodeId node, double x, double y) override
    {
        // `x` and `y` are the parent's absolute origin, so `box` is absolute: with a parent at
        // (10,5) and a layout offset of (0,20), the box starts at (10,25).
        const auto l = *tree.layout(node);
        box = Rect::from_size(x + l.x, y + l.y, l.width, l.height);
        const auto nodes = *tree.children(node);
        // Kids and child nodes are paired by index up to the shorter list, and each kid is placed
        // relative to this box's corner.
        for (std::size_t i = 0; i < kids.size() && i < nodes.size(); ++i) {
            kids[i]->apply_layout(tree, nodes[i], box.x0, box.y0);
        }
    }
    void draw(scene::Scene& scene, widget::FrameContext& ctx) override
    {
        // Counted on every call, whether or not `fill` is set.
        ++draws;
        if (fill) {
            scene.fill_rounded_rect(box, 0, *fill);
        }
        for (const auto& child : kids) {
            // Children are drawn after the fill, each through `draw_with_presence`.
            child->draw_with_presence(scene, ctx);
        }
    }
    Rect bounds() const override { return box; }
    Children children() const override { return kids; }

    void handle_event(const input::Event& event, widget::EventContext& ctx, layout::NodeId node) override
    {
        const auto nodes = ctx.tree.children(node);
        // Children see the event first, in order, and the loop stops once one sets `ctx.handled`;
        // without a child list, no child is called.
        for (std::size_t i = 0; nodes && i < kids.size() && i < nodes->size() && !ctx.handled; ++i) {
            kids[i]->handle_event(event, ctx, (*nodes)[i]);
        }
        // Recorded even when a child handled the event.
        events.push_back(event);
    }

    bool needs_animation_frame() const override
    {
        // `mutable` lets this const query count itself.
        ++animation_asks;
        return animation ? *animation : Widget::needs_animation_frame();
    }
    std::optional<widget::Deadline> next_wake_deadline() const override
    {
        return deadline ? deadline : Widget::next_wake_deadline();
    }
    bool is_layout_dirty() const override { return layout_dirty ? *layout_dirty : Widget::is_layout_dirty(); }
    bool perform_action(const widget::Action& action) override
    {
        // Every action is recorded, even when `accept_actions` is false.
        actions.push_back(action);
        return accept_actions;
    }
    std::optional<control::ControlInvocation> take_control_invocation() override
    {
        // Queued invocations come out front first, one per call; once the queue is empty the base
        // default answers.
        if (!invocations.empty()) {
            auto first = invocations.front();
            invocations.erase(invocations.begin());
            return first;
        }
        return Widget::take_control_invocation();
    }
    std::optional<widget::AccessNode> accessibility() const override { return access; }
    std::optional<std::string_view> id() const override
    {
        // The view points into `name`'s storage, so it is valid only while `name` is unchanged.
        return name ? std::optional<std::string_view>(*name) : std::nullopt;
    }
    bool is_focusable() const override { return focusable; }
    void set_focus(bool f) override { focused = f; }
    bool has_focus() const override { return focused; }

    // Returns `*this` so that calls can be chained.
    Probe& add(std::unique_ptr<Widget> child)
    {
        kids.push_back(std::move(child));
        return *this;
    }
    // Returns a reference to the heap copy that `kids` now owns, so a test can still set its
    // fields. Growing `kids` does not move that object.
    template<class W> W& add_new(W child)
    {
        auto owned = std::make_unique<W>(std::move(child));
        W& ref = *owned;
        kids.push_back(std::move(owned));
        return ref;
    }

    std::vector<std::unique_ptr<Widget>> kids;
    std::optional<std::pair<float, float>> size;
    std::optional<color::Color> fill;
    Rect box;
    int draws = 0;
    mutable int animation_asks = 0;
    std::optional<bool> animation;
    std::optional<widget::Deadline> deadline;
    std::optional<bool> layout_dirty;
    std::vector<widget::Action> actions;
    bool accept_actions = true;
    std::vector<control::ControlInvocation> invocations;
    std::optional<widget::AccessNode> access;
    std::optional<std::string> name;
    std::vector<input::Event> events;
    bool focusable = false;
    bool focused = false;
};

// An application root with nothing to lay out or draw, whose operations answer what the
// test sets.
class RootProbe : public launch::ApplicationRoot {
public:
    std::string_view widget_name() const override { return "RootProbe"; }
    std::expected<layout::NodeId, layout::LayoutError> build_layout(
        layout::LayoutTree& tree, widget::FrameContext&) override
    {
        // A leaf with a default style. `apply_layout`, `draw` and `bounds` ignore the tree.
        return tree.new_leaf(layout::Style {});
    }
    void apply_layout(const layout::LayoutTree&, layout::NodeId, double, double) override { }
    void draw(scene::Scene&, widget::FrameContext&) override { }
    Rect bounds() const override { return {}; }
    widget::OperationAnswer execute_operation(std::uint8_t, const widget::OperationRecord&) override
    {
        // The same `answer` whatever the operation code and record.
        return answer;
    }

    widget::OperationAnswer answer;
};

} // namespace probe
