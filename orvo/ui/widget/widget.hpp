#pragma once

#include "orvo/ui/control/control_invocation.hpp"
#include "orvo/ui/control/control_spec.hpp"
#include "orvo/ui/geometry/rect.hpp"
#include "orvo/ui/input/event.hpp"
#include "orvo/ui/layout/measure.hpp"
#include "orvo/ui/widget/access_node.hpp"
#include "orvo/ui/widget/action.hpp"
#include "orvo/ui/widget/control_action_binding.hpp"
#include "orvo/ui/widget/cursor_shape.hpp"
#include "orvo/ui/widget/event_context.hpp"
#include "orvo/ui/widget/frame_context.hpp"
#include "orvo/ui/widget/frame_root.hpp"
#include "orvo/ui/widget/player_bridge.hpp"

#include <any>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvo_ui::widget {

using Deadline = std::chrono::steady_clock::time_point;

// Every element on screen. The frame loop drives the root through the FrameRoot steps
// (sync, build_layout, apply_layout, draw) and the operations below; containers pass
// them on to their children. Parents own their children; only the UI thread touches a
// widget.
//
// Every operation except the identity, layout and drawing ones has a default. The
// defaults either answer a constant or walk `children()` in order and combine the
// children's answers; containers rely on them to reach every widget of the tree, so a
// widget that holds children must return them from `children()`. What the platform asks
// of the root alone (its action tree, operations, search providers, focus requests) is
// on `launch::ApplicationRoot`.
class Widget : public widget::FrameRoot {
public:
    using Children = std::span<const std::unique_ptr<Widget>>;

    Widget() = default;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;
    Widget(Widget&&) = default;
    Widget& operator=(Widget&&) = default;

    // Identity.
    virtual std::string_view widget_name() const = 0;
    virtual std::optional<std::string_view> id() const { return std::nullopt; }
    // The widget itself as a pointer to its own type, for the types that allow downcasting.
    virtual std::any as_any() { return {}; }
    virtual const PlayerBridge* as_player_bridge() const { return nullptr; }
    virtual PlayerBridge* as_player_bridge_mut() { return nullptr; }

    // Frame steps. build_layout, apply_layout and draw stay for every widget to implement.
    void sync(widget::FrameContext& ctx) override { (void)ctx; }
    // The content size of a leaf that measures itself.
    virtual layout::Size measure(const layout::MeasureInput& input, text::TextRenderer& text)
    {
        (void)input;
        (void)text;
        return {};
    }
    virtual Rect bounds() const = 0;
    virtual std::optional<Rect> child_clip_rect() const { return std::nullopt; }
    // Draws the widget unless the presence context's visible rectangle shares no area
    // with its bounds.
    virtual void draw_with_presence(scene::Scene& scene, widget::FrameContext& ctx);

    // Input. `node` is the widget's own layout node in ctx.tree.
    virtual void handle_event(const input::Event& event, EventContext& ctx, layout::NodeId node)
    {
        (void)event;
        (void)ctx;
        (void)node;
    }
    virtual bool wants_pointer_capture() const { return false; }
    // Overlays are drawn after their siblings and offered events before them.
    virtual bool is_overlay() const { return false; }
    virtual std::optional<CursorShape> cursor_shape(Point point) const
    {
        (void)point;
        return std::nullopt;
    }

    // Children.
    virtual Children children() const { return {}; }
    // The same list, for callers that change the children.
    Children children_mut() { return children(); }
    void for_each_child(const std::function<void(Widget&)>& visit) const;
    // True when a child is the target object itself, or reveals it, children in order.
    virtual bool reveal_descendant(const Widget* target);

    // A click is a primary press and its release on the same widget. A press not yet
    // released is held by the widget it began on; when the tree is rebuilt in between, the
    // frame driver hands it to the widget with the same id in the new tree, so that an
    // update that rebuilds the page does not lose the click.
    virtual bool holds_press() const { return false; }
    virtual void resume_press() { }

    // Focus and accessibility.
    virtual bool is_focusable() const { return false; }
    virtual void set_focus(bool focused) { (void)focused; }
    virtual bool has_focus() const { return false; }
    // Whether the focus ring of a focused descendant goes around this widget instead: a
    // field whose visible box holds an icon beside its text input.
    virtual bool frames_focused_descendant() const { return false; }
    virtual std::optional<Rect> ime_cursor_rect() const { return std::nullopt; }
    virtual std::optional<AccessNode> accessibility() const { return std::nullopt; }
    virtual std::optional<std::string_view> action_title() const { return std::nullopt; }
    // The bounds and the action title when the point lies inside (left and top edges
    // inclusive) and the widget has a title.
    std::optional<std::pair<Rect, std::string>> action_title_at(Point point) const;
    virtual bool perform_action(const Action& action)
    {
        (void)action;
        return false;
    }
    // Key-action identifiers ("orvo.key-action:press:Enter") become a key action given to
    // perform_action; any other identifier answers false.
    bool perform_action_by_id(std::string_view id);
    // Controls drawn inside the widget that assistive technology sees as nodes of their own
    // (a player's buttons), in order; none by default.
    virtual std::vector<AccessNode> accessibility_parts() const { return {}; }
    // Carries out the action on one of those parts by the route of its click or key; false
    // when the part takes no such action.
    virtual bool perform_part_action(std::size_t part, const Action& action)
    {
        (void)part;
        (void)action;
        return false;
    }

    // Controls and operations.
    // The first pending control invocation of the tree, children in order.
    virtual std::optional<control::ControlInvocation> take_control_invocation();
    // The widget's own semantic bindings, then every child's.
    virtual std::vector<ControlActionBinding> control_action_bindings() const;
    bool has_action_control_bindings() const;
    virtual void refresh_control_action_availability(const control::AvailabilityCheck& check);

    // Scheduling.
    virtual bool needs_animation_frame() const;
    // The earliest deadline among the children's.
    virtual std::optional<Deadline> next_wake_deadline() const;
    virtual bool take_structure_dirty() { return false; }
    // A widget without children needs a redraw unless it says otherwise.
    virtual bool needs_redraw() const;
    // Adds the parts of the window (layout pixels) that the next drawing changes: by default
    // the widget's bounds when it needs a redraw. A container whose own look is unchanged may
    // add its children's parts instead, and a widget that knows what changed may add less than
    // its bounds (a turning ring). Adding more than changed is always safe.
    virtual void collect_damage(std::vector<Rect>& damage) const;
    virtual void mark_drawn();
    virtual bool is_layout_dirty() const;
    virtual bool layout_needs_measure() const;
};

// Adds the damage of each of the widget's children: for a container that draws nothing of its
// own, or whose own look did not change.
void collect_children_damage(const Widget& widget, std::vector<Rect>& damage);

// Records that the node belongs to the widget, when the frame keeps a registry.
inline void register_node(widget::FrameContext& ctx, layout::NodeId node, Widget& widget)
{
    if (ctx.nodes != nullptr) {
        ctx.nodes->insert(node, widget);
    }
}

} // namespace orvo_ui::widget
