/*
 * Implements a fixed-size on/off switch that never flips itself: a click, Space or Enter while
 * focused, or an accessibility Click or Toggle each emit the switch's intent to the queue, and
 * nothing here changes on_ after construction. Layout makes a 46 by 26 leaf and records its
 * rectangle; handle_event tracks hover and a pressed flag between press and release, and drawing
 * paints the toggle from on_ and the hover flag.
 */
#include "widgets/switch.hpp"

#include "orvo/ui/widget/node_rect.hpp"
#include "orvo/ui/widget/pointer_clip.hpp"
#include "orvo/ui/widget/toggle.hpp"
#include "widgets/emit.hpp"

namespace widgets {

namespace layout = orvo_ui::layout;
namespace uiw = orvo_ui::widget;

Switch::Switch(widgets::UiIntent intent, widgets::IntentQueue queue, bool on)
    : intent_(std::move(intent))
    , intent_queue_(std::move(queue))
    , on_(on)
{ }

// Rvalue-qualified so it chains on a temporary: Switch(...).with_label(...).with_id(...) moves the
// switch through each call.
Switch Switch::with_label(std::string label) &&
{
    label_ = std::move(label);
    return std::move(*this);
}

Switch Switch::with_id(std::string id) &&
{
    id_ = std::move(id);
    return std::move(*this);
}

std::optional<std::string_view> Switch::id() const
{
    // A switch built without an id answers none rather than an empty view.
    if (!id_) {
        return std::nullopt;
    }
    return std::string_view(*id_);
}

std::expected<layout::NodeId, layout::LayoutError> Switch::build_layout(
    layout::LayoutTree& tree, orvo_ui::widget::FrameContext& ctx)
{
    layout::Style style;
    // A fixed 46 by 26 layout pixels that neither grows nor shrinks in a flex row.
    style.size = {layout::Dimension::length(46.0f), layout::Dimension::length(26.0f)};
    style.flex_grow = 0.0f;
    style.flex_shrink = 0.0f;
    auto node = tree.new_leaf(style);
    if (node) {
        uiw::register_node(ctx, *node, *this);
    }
    return node;
}

void Switch::apply_layout(const layout::LayoutTree& tree, layout::NodeId node, double x, double y)
{
    // A node the tree does not hold keeps the old rectangle.
    if (const auto next = uiw::node_rect(tree, node, x, y)) {
        bounds_ = *next;
    }
}

void Switch::draw(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx)
{
    // The frame driver rings the focused widget while the keyboard moves the focus; the
    // toggle's own ring would also stay after a click.
    uiw::Toggle::paint(scene, ctx.theme, bounds_, on_, hovered_, false, false, std::nullopt);
}

void Switch::handle_event(const orvo_ui::input::Event& event, uiw::EventContext& ctx, layout::NodeId node)
{
    namespace input = orvo_ui::input;
    if (const auto* move = std::get_if<input::PointerMove>(&event)) {
        // Hover is tested against the bounds with the context's scale, and a redraw is asked for
        // only when it changes.
        const bool over = uiw::contains_scaled(bounds_, move->position, ctx.scale);
        if (over != hovered_) {
            hovered_ = over;
            dirty_ = true;
        }
        return;
    }
    // Space and Enter flip a focused switch, as a click does; the key is the switch's alone.
    if (const auto* key = std::get_if<input::KeyPress>(&event)) {
        const bool activation = key->key.is(input::NamedKey::Space) || key->key.is(input::NamedKey::Enter);
        // Ctrl and Alt combinations, unfocused switches and keys another widget already handled
        // are left alone.
        if (activation && focused_ && !ctx.handled && !key->modifiers.ctrl && !key->modifiers.alt) {
            // A held key's repeats are still marked handled but do not toggle again, so holding
            // Space flips once.
            if (!key->repeat) {
                emit_toggle(intent_queue_, intent_);
            }
            ctx.handled = true;
        }
        return;
    }
    // A click is a press and a release both on the switch: a press elsewhere dragged onto
    // it, or a press on it dragged away, flips nothing.
    if (const auto* press = std::get_if<input::PointerPress>(&event)) {
        if (press->button == input::PointerButton::Primary) {
            // Every primary press resets pressed_: a press outside the switch, or one already
            // handled, clears it.
            pressed_ = !ctx.handled && uiw::contains_scaled(bounds_, press->position, ctx.scale);
        }
        return;
    }
    const auto* release = std::get_if<input::PointerRelease>(&event);
    if (release == nullptr || release->button != input::PointerButton::Primary) {
        return;
    }
    // pressed_ is cleared on every primary release, so the next click needs a fresh press on the
    // switch.
    const bool clicked = pressed_ && uiw::contains_scaled(bounds_, release->position, ctx.scale);
    pressed_ = false;
    if (clicked && !ctx.handled) {
        emit_toggle(intent_queue_, intent_);
        ctx.handled = true;
        // Besides marking the event handled, a click names this node as the event's target; the
        // key path does not.
        ctx.target = node;
    }
}

std::optional<uiw::CursorShape> Switch::cursor_shape(orvo_ui::Point point) const
{
    // A half-open test: the right and bottom edges lie outside, and the point is compared with the
    // bounds as given, without the context's scale.
    if (point.x >= bounds_.x0 && point.x < bounds_.x1 && point.y >= bounds_.y0 && point.y < bounds_.y1) {
        return uiw::CursorShape::Pointer;
    }
    return std::nullopt;
}

bool Switch::perform_action(const uiw::Action& action)
{
    const auto* access = std::get_if<uiw::AccessAction>(&action);
    // Only Click and Toggle flip the switch; any other action, or a non-access action, answers
    // false and emits nothing.
    if (access == nullptr || (*access != uiw::AccessAction::Click && *access != uiw::AccessAction::Toggle)) {
        return false;
    }
    emit_toggle(intent_queue_, intent_);
    return true;
}

std::optional<uiw::AccessNode> Switch::accessibility() const
{
    // The node is built from on_, focus and the label; its bounds are filled in after, from the
    // last layout.
    uiw::AccessNode node = uiw::toggle_accessibility(on_, focused_, true, label_);
    node.bounds = bounds_;
    return node;
}

void Switch::set_focus(bool focused)
{
    // A redraw is asked for only when the focus really changes.
    if (focused != focused_) {
        focused_ = focused;
        dirty_ = true;
    }
}

} // namespace widgets
