/*
 * Default behaviour for the widget tree's operations. Most defaults walk children() in order and
 * do one of three things: stop at the first child that answers, combine every child's answer, or
 * pass the call down to each child. A widget with no children counts as needing a redraw and as
 * having a dirty layout, and it needs measuring exactly when its layout is dirty. A container that
 * does not return its children from children() hides them from every default here.
 */
#include "orvo/ui/widget/widget.hpp"

namespace orvo_ui::widget {

// Nothing at all is drawn when the presence context culls the bounds; otherwise draw runs
// unchanged.
void Widget::draw_with_presence(scene::Scene& scene, widget::FrameContext& ctx)
{
    if (ctx.presence.culls(bounds())) {
        return;
    }
    draw(scene, ctx);
}

// Each child is handed over as a mutable Widget even from this const method, because the span
// holds unique_ptrs and not const widgets.
void Widget::for_each_child(const std::function<void(Widget&)>& visit) const
{
    for (const auto& child : children()) {
        visit(*child);
    }
}

// Searches depth first, children in order, and stops at the first match; the widget is never
// compared with target itself.
bool Widget::reveal_descendant(const Widget* target)
{
    for (const auto& child : children()) {
        if (child.get() == target || child->reveal_descendant(target)) {
            return true;
        }
    }
    return false;
}

std::optional<std::pair<Rect, std::string>> Widget::action_title_at(Point point) const
{
    const Rect b = bounds();
    // Half-open test: a point exactly on x1 or y1 is outside, so two touching widgets never both
    // claim an edge point.
    if (!(point.x >= b.x0 && point.x < b.x1 && point.y >= b.y0 && point.y < b.y1)) {
        return std::nullopt;
    }
    const auto title = action_title();
    if (!title) {
        return std::nullopt;
    }
    // The title is copied into an owned string, so the result does not depend on the view's
    // storage.
    return std::pair {b, std::string(*title)};
}

bool Widget::perform_action_by_id(std::string_view id)
{
    // Only identifiers that parse_key_action_id accepts reach perform_action; any other identifier
    // returns false without calling it.
    const auto key_action = parse_key_action_id(id);
    if (!key_action) {
        return false;
    }
    return perform_action(Action {*key_action});
}

std::optional<control::ControlInvocation> Widget::take_control_invocation()
{
    // At most one invocation comes back per call, from the first child in order that has one, so
    // later invocations wait for later calls.
    for (const auto& child : children()) {
        if (auto invocation = child->take_control_invocation()) {
            return invocation;
        }
    }
    return std::nullopt;
}

std::vector<ControlActionBinding> Widget::control_action_bindings() const
{
    // The widget's own bindings come first, then each child's subtree in order, so the list
    // follows tree order.
    std::vector<ControlActionBinding> bindings = semantic_action_bindings(accessibility());
    for (const auto& child : children()) {
        auto more = child->control_action_bindings();
        bindings.insert(
            bindings.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return bindings;
}

bool Widget::has_action_control_bindings() const
{
    // Builds the whole subtree's binding list only to test for one control, so the cost grows with
    // the subtree.
    for (const auto& binding : control_action_bindings()) {
        if (binding.control) {
            return true;
        }
    }
    return false;
}

void Widget::refresh_control_action_availability(const control::AvailabilityCheck& check)
{
    for (const auto& child : children()) {
        child->refresh_control_action_availability(check);
    }
}

bool Widget::needs_animation_frame() const
{
    for (const auto& child : children()) {
        if (child->needs_animation_frame()) {
            return true;
        }
    }
    return false;
}

std::optional<Deadline> Widget::next_wake_deadline() const
{
    // Children without a deadline are ignored, and the result is empty only when no child has one;
    // the strict comparison keeps the first of equal deadlines.
    std::optional<Deadline> earliest;
    for (const auto& child : children()) {
        const auto deadline = child->next_wake_deadline();
        if (deadline && (!earliest || *deadline < *earliest)) {
            earliest = deadline;
        }
    }
    return earliest;
}

bool Widget::needs_redraw() const
{
    // A leaf that never overrides this is redrawn on every frame; a container needs a redraw only
    // when some child does.
    const Children list = children();
    if (list.empty()) {
        return true;
    }
    for (const auto& child : list) {
        if (child->needs_redraw()) {
            return true;
        }
    }
    return false;
}

void Widget::collect_damage(std::vector<Rect>& damage) const
{
    // For a container, the default damage is its full bounds whenever any child needs a redraw.
    if (needs_redraw()) {
        damage.push_back(bounds());
    }
}

void collect_children_damage(const Widget& widget, std::vector<Rect>& damage)
{
    // Adds nothing for the widget itself, only what each direct child's collect_damage adds.
    for (const auto& child : widget.children()) {
        child->collect_damage(damage);
    }
}

void Widget::mark_drawn()
{
    // The base has no flags of its own to clear, so it only forwards the call to every child.
    for (const auto& child : children()) {
        child->mark_drawn();
    }
}

bool Widget::is_layout_dirty() const
{
    const Children list = children();
    if (list.empty()) {
        return true;
    }
    for (const auto& child : list) {
        if (child->is_layout_dirty()) {
            return true;
        }
    }
    return false;
}

bool Widget::layout_needs_measure() const
{
    const Children list = children();
    if (list.empty()) {
        // A container never consults its own is_layout_dirty here, only its children's answers.
        return is_layout_dirty();
    }
    for (const auto& child : list) {
        if (child->layout_needs_measure()) {
            return true;
        }
    }
    return false;
}

} // namespace orvo_ui::widget
