/*
 * Builds a general container widget through rvalue builder calls; it becomes a flex, block or
 * auto-fill grid node in the layout tree and can also act as a clickable button. build_layout
 * creates the children's nodes before its own, apply_layout stores the layout's box in bounds_ and
 * hands its origin to each child by index, and drawing paints a surface, clips when asked and
 * draws plain children before overlays. Events go to a child that wants pointer capture, or else
 * to overlay children and then the rest, before the Flex itself tracks hover, press and focus and
 * emits its click through a control or an intent queue. dirty_ covers only its own repaint; layout
 * dirtiness comes only from its children.
 */
#include "widgets/flex.hpp"

#include "orvo/ui/widget/node_rect.hpp"
#include "orvo/ui/widget/pointer_clip.hpp"
#include "widgets/emit.hpp"
#include "widgets/intent_title.hpp"
#include "widgets/paint_frame.hpp"

#include <algorithm>

namespace widgets {

namespace {

using orvo_ui::Point;
using orvo_ui::Rect;
namespace input = orvo_ui::input;
namespace layout = orvo_ui::layout;
namespace uiw = orvo_ui::widget;

// Center is returned after the switch, so any value outside the enum also maps to Center.
layout::Align to_align(CrossAlign align)
{
    switch (align) {
    case CrossAlign::Start:
        return layout::Align::Start;
    case CrossAlign::End:
        return layout::Align::End;
    case CrossAlign::Stretch:
        return layout::Align::Stretch;
    case CrossAlign::Center:
        break;
    }
    return layout::Align::Center;
}

// Start is the fallback after the switch, as Center is for to_align.
layout::Justify to_justify(MainAlign align)
{
    switch (align) {
    case MainAlign::Center:
        return layout::Justify::Center;
    case MainAlign::End:
        return layout::Justify::End;
    case MainAlign::SpaceBetween:
        return layout::Justify::SpaceBetween;
    case MainAlign::Start:
        break;
    }
    return layout::Justify::Start;
}

// Half-open test: with x0 0 and x1 100, x 100 is outside, so adjoining boxes never both claim an
// edge point.
bool inside(const Rect& r, Point p)
{
    return p.x >= r.x0 && p.x < r.x1 && p.y >= r.y0 && p.y < r.y1;
}

} // namespace

// Rows centre their children on the cross axis; columns start-align them.
Flex Flex::create(bool column)
{
    Flex flex;
    flex.column_ = column;
    flex.cross_align_ = column ? CrossAlign::Start : CrossAlign::Center;
    return flex;
}

// An existing control binding is rebuilt under the new id with its spec unchanged.
Flex Flex::with_id(std::string id) &&
{
    id_ = std::move(id);
    if (control_) {
        // Copy the spec out first: emplace destroys the old binding before it builds the new one.
        auto spec = control_->spec();
        control_.emplace(*id_, std::move(spec));
    }
    return std::move(*this);
}

// The first label also becomes the action title when none is set; later labels replace label_
// only.
Flex Flex::with_label(std::string label) &&
{
    if (!action_title_) {
        action_title_ = label;
    }
    label_ = std::move(label);
    return std::move(*this);
}

Flex Flex::with_padding(float padding) &&
{
    padding_ = {padding, padding, padding, padding};
    return std::move(*this);
}

Flex Flex::with_padding_each(float left, float top, float right, float bottom) &&
{
    padding_ = {left, top, right, bottom};
    return std::move(*this);
}

Flex Flex::with_click_action(widgets::IntentQueue queue, widgets::UiIntent intent) &&
{
    // The title is taken before the intent is moved out, and it overwrites any earlier label and
    // action title.
    const std::string title(widgets::intent_title(intent));
    intent_queue_ = std::move(queue);
    click_intent_ = std::move(intent);
    label_ = title;
    action_title_ = title;
    return std::move(*this);
}

// Clearing the intent and queue leaves emit_click only the control; without an id the binding is
// named "lume.custom-control" until a later with_id rebinds it.
Flex Flex::with_control(orvo_ui::control::ControlSpec spec) &&
{
    click_intent_.reset();
    intent_queue_.reset();
    // The action's title names what activating it does, as an intent's title does.
    if (!spec.label.empty()) {
        action_title_ = spec.label;
    }
    control_.emplace(std::string(id_.value_or("lume.custom-control")), std::move(spec));
    return std::move(*this);
}

Flex Flex::with_control(const orvo::actions::ActionBinding& binding) &&
{
    // The binding's resource, action, title and arguments become the ControlSpec's fields in that
    // order.
    return std::move(*this).with_control(orvo_ui::control::ControlSpec {
        binding.address.resource, binding.address.action, binding.spec.title, binding.arguments});
}

Flex Flex::with_surface(SurfaceStyle surface) &&
{
    surface_ = surface;
    return std::move(*this);
}

Flex Flex::with_hover_surface(SurfaceStyle surface) &&
{
    hover_surface_ = surface;
    return std::move(*this);
}

Flex Flex::with_width(SizeSpec width) &&
{
    width_ = width;
    return std::move(*this);
}

Flex Flex::with_height(SizeSpec height) &&
{
    height_ = height;
    return std::move(*this);
}

Flex Flex::with_min_width(float width) &&
{
    min_width_ = width;
    return std::move(*this);
}

Flex Flex::with_min_height(float height) &&
{
    min_height_ = height;
    return std::move(*this);
}

Flex Flex::with_max_width(float width) &&
{
    max_width_ = width;
    return std::move(*this);
}

// Makes the container an auto-fill grid whose columns are at least min_column wide, scaled by the
// theme.
Flex Flex::with_grid(float min_column) &&
{
    grid_min_column_ = min_column;
    return std::move(*this);
}

Flex Flex::with_gap(float gap) &&
{
    gap_ = gap;
    return std::move(*this);
}

Flex Flex::with_grow(float grow) &&
{
    grow_ = grow;
    return std::move(*this);
}

Flex Flex::with_shrink(float shrink) &&
{
    shrink_ = shrink;
    return std::move(*this);
}

Flex Flex::with_wrap(bool wrap) &&
{
    wrap_ = wrap;
    return std::move(*this);
}

Flex Flex::with_block(bool block) &&
{
    block_ = block;
    return std::move(*this);
}

Flex Flex::with_clip(bool clip) &&
{
    clip_ = clip;
    return std::move(*this);
}

Flex Flex::with_tab_stop(bool stop) &&
{
    tab_stop_ = stop;
    return std::move(*this);
}

Flex Flex::with_capture_pointer(bool capture) &&
{
    capture_pointer_ = capture;
    return std::move(*this);
}

Flex Flex::with_solid_to_clicks() &&
{
    solid_to_clicks_ = true;
    return std::move(*this);
}

Flex Flex::with_overlay(bool overlay) &&
{
    overlay_ = overlay;
    return std::move(*this);
}

Flex Flex::with_focus_frame() &&
{
    focus_frame_ = true;
    return std::move(*this);
}

Flex Flex::with_cross_align(CrossAlign align) &&
{
    cross_align_ = align;
    return std::move(*this);
}

Flex Flex::with_main_align(MainAlign align) &&
{
    main_align_ = align;
    return std::move(*this);
}

Flex Flex::with_child(std::unique_ptr<orvo_ui::widget::Widget> child) &&
{
    children_.push_back(std::move(child));
    return std::move(*this);
}

// The view points into id_, so it holds only while this Flex lives and its id is unchanged.
std::optional<std::string_view> Flex::id() const
{
    if (!id_) {
        return std::nullopt;
    }
    return std::string_view(*id_);
}

// A Flex keeps no state of its own to sync; it only forwards to its children.
void Flex::sync(orvo_ui::widget::FrameContext& ctx)
{
    for (const auto& child : children_) {
        child->sync(ctx);
    }
}

layout::Style Flex::layout_style(const orvo_ui::theme::Theme& theme) const
{
    layout::Style style;
    // Grid wins over block, and block over flex, when several are set.
    style.display = grid_min_column_ ? layout::Display::Grid
        : block_                     ? layout::Display::Block
                                     : layout::Display::Flex;
    // Capturing and overlay containers are laid out absolutely with zero insets, covering the
    // parent's box.
    if (capture_pointer_ || overlay_) {
        style.position = layout::Position::Absolute;
        style.inset = {layout::Dimension::length(0), layout::Dimension::length(0),
            layout::Dimension::length(0), layout::Dimension::length(0)};
    }
    style.size = {to_dimension(width_.kind, width_.value), to_dimension(height_.kind, height_.value)};
    style.min_size = {min_width_ ? layout::Dimension::length(*min_width_) : layout::Dimension::automatic(),
        min_height_ ? layout::Dimension::length(*min_height_) : layout::Dimension::automatic()};
    style.max_size.width
        = max_width_ ? layout::Dimension::length(*max_width_) : layout::Dimension::automatic();
    style.padding
        = {layout::LengthPercentage::length(padding_[0]), layout::LengthPercentage::length(padding_[1]),
            layout::LengthPercentage::length(padding_[2]), layout::LengthPercentage::length(padding_[3])};
    style.gap = {layout::LengthPercentage::length(gap_), layout::LengthPercentage::length(gap_)};
    style.flex_grow = grow_;
    style.flex_shrink = shrink_;
    // A growing child gets a basis of 0, so free space splits by grow ratio alone: two children
    // with grow 1 in 300 get 150 each whatever their content.
    style.flex_basis = grow_ > 0.0f ? layout::Dimension::length(0.0f) : layout::Dimension::automatic();
    if (clip_) {
        style.overflow = {layout::Overflow::Hidden, layout::Overflow::Hidden};
    }
    style.flex_wrap = wrap_ ? layout::FlexWrap::Wrap : layout::FlexWrap::NoWrap;
    style.flex_direction = column_ ? layout::FlexDirection::Column : layout::FlexDirection::Row;
    style.align_items = to_align(cross_align_);
    style.justify_content = to_justify(main_align_);
    if (grid_min_column_) {
        // The scale is never below 1: a 160 minimum at scale 2 gives 320, while scale 0.8 keeps
        // 160.
        const float scale = std::max(theme.scale, 1.0f);
        style.grid_auto_fill_columns = layout::GridTrack::minmax_fr(*grid_min_column_ * scale);
    }
    return style;
}

std::expected<layout::NodeId, layout::LayoutError> Flex::build_layout(
    layout::LayoutTree& tree, orvo_ui::widget::FrameContext& ctx)
{
    // Children come first because new_with_children needs their node ids; the first child's error
    // is returned at once.
    std::vector<layout::NodeId> nodes;
    nodes.reserve(children_.size());
    for (const auto& child : children_) {
        auto node = child->build_layout(tree, ctx);
        if (!node) {
            return node;
        }
        nodes.push_back(*node);
    }
    const layout::Style style = layout_style(ctx.theme);
    // A Flex with no children becomes a leaf.
    auto node = nodes.empty() ? tree.new_leaf(style) : tree.new_with_children(style, nodes);
    if (node) {
        uiw::register_node(ctx, *node, *this);
    }
    return node;
}

void Flex::apply_layout(const layout::LayoutTree& tree, layout::NodeId node, double x, double y)
{
    // When the layout has no rectangle for the node, bounds_ and the children keep their previous
    // positions.
    const auto next = uiw::node_rect(tree, node, x, y);
    if (!next) {
        return;
    }
    // The Flex keeps its own box, also when its content overflows it: hit tests and the
    // clip use the box the layout gave it.
    bounds_ = *next;
    const auto nodes = tree.children(node);
    if (!nodes) {
        return;
    }
    // Children and layout nodes are paired by index; any extra on either side is ignored.
    const std::size_t count = std::min(nodes->size(), children_.size());
    for (std::size_t i = 0; i < count; ++i) {
        // Each child is placed relative to this Flex's top-left corner.
        children_[i]->apply_layout(tree, (*nodes)[i], bounds_.x0, bounds_.y0);
    }
}

void Flex::draw_children(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx, bool with_presence)
{
    // While hovered, a hover surface replaces the normal one; a hover surface alone paints only on
    // hover.
    const SurfaceStyle* surface = surface_ ? &*surface_ : nullptr;
    if (hovered_ && hover_surface_) {
        surface = &*hover_surface_;
    }
    if (surface != nullptr) {
        paint_frame(scene, bounds_, *surface);
    }
    if (clip_) {
        scene.push_clip(orvo_ui::scene::ClipShape::rectangle(bounds_), 1.0f);
    }
    // Two passes draw plain children first and overlays last, so overlays land on top whatever
    // their place in children_.
    for (const bool overlays : {false, true}) {
        for (const auto& child : children_) {
            if (child->is_overlay() != overlays) {
                continue;
            }
            if (with_presence) {
                child->draw_with_presence(scene, ctx);
            } else {
                child->draw(scene, ctx);
            }
        }
    }
    if (clip_) {
        scene.pop_clip();
    }
}

void Flex::draw(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx)
{
    draw_children(scene, ctx, false);
}

void Flex::draw_with_presence(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx)
{
    // A culled box skips the whole subtree, children included.
    if (ctx.presence.culls(bounds_)) {
        return;
    }
    draw_children(scene, ctx, true);
}

void Flex::dispatch_to_children(
    const input::Event& event, uiw::EventContext& ctx, std::span<const layout::NodeId> nodes, bool overlays)
{
    const std::size_t count = std::min(nodes.size(), children_.size());
    // Dispatch stops at the first child that marks the event handled.
    for (std::size_t i = 0; i < count && !ctx.handled; ++i) {
        if (children_[i]->is_overlay() == overlays) {
            children_[i]->handle_event(event, ctx, nodes[i]);
        }
    }
}

void Flex::set_hovered(bool hovered)
{
    if (hovered != hovered_) {
        hovered_ = hovered;
        dirty_ = true;
    }
}

void Flex::handle_event(const input::Event& event, uiw::EventContext& ctx, layout::NodeId node)
{
    if (const auto nodes = ctx.tree.children(node)) {
        // Content clipped away is out of the pointer's reach.
        const input::Event seen = clip_ ? uiw::clip_pointer_event(event, bounds_, ctx.scale) : event;
        std::optional<std::size_t> capturing;
        // The first capturing child gets the unclipped event exclusively; no other child sees it.
        for (std::size_t i = 0; i < children_.size(); ++i) {
            if (children_[i]->wants_pointer_capture()) {
                capturing = i;
                break;
            }
        }
        if (capturing && *capturing < nodes->size()) {
            children_[*capturing]->handle_event(event, ctx, (*nodes)[*capturing]);
        } else {
            // Overlays are asked first because they are drawn on top of the other children.
            dispatch_to_children(seen, ctx, *nodes, true);
            if (!ctx.handled) {
                dispatch_to_children(seen, ctx, *nodes, false);
            }
        }
    }
    // Event positions are divided by the scale to reach bounds_' units: 300 at scale 2 becomes
    // 150.
    const auto at = [&](Point position) { return Point {position.x / ctx.scale, position.y / ctx.scale}; };
    // A solid Flex claims a primary press or release inside its box that no child took, so it does
    // not fall through to widgets beneath.
    if (solid_to_clicks_ && !ctx.handled) {
        const auto* press = std::get_if<input::PointerPress>(&event);
        const auto* release = std::get_if<input::PointerRelease>(&event);
        if (press != nullptr && press->button == input::PointerButton::Primary) {
            ctx.handled = inside(bounds_, at(press->position));
        } else if (release != nullptr && release->button == input::PointerButton::Primary) {
            ctx.handled = inside(bounds_, at(release->position));
        }
    }
    // Beyond this point only an actionable Flex reacts.
    if (!actionable()) {
        return;
    }
    if (const auto* move = std::get_if<input::PointerMove>(&event)) {
        set_hovered(inside(bounds_, at(move->position)));
        return;
    }
    if (const auto* press = std::get_if<input::PointerPress>(&event)) {
        if (press->button != input::PointerButton::Primary) {
            return;
        }
        // The press is judged where it happens, not where the pointer last moved.
        set_hovered(inside(bounds_, at(press->position)));
        // A press already taken by a child leaves pressed_ false, so the matching release emits
        // nothing.
        if (hovered_ && !ctx.handled) {
            pressed_ = true;
            dirty_ = true;
        }
        return;
    }
    if (const auto* release = std::get_if<input::PointerRelease>(&event)) {
        if (release->button != input::PointerButton::Primary) {
            return;
        }
        set_hovered(inside(bounds_, at(release->position)));
        // A click needs both press and release inside the box; releasing elsewhere cancels it, and
        // every primary release clears pressed_.
        if (pressed_ && hovered_ && !ctx.handled) {
            ctx.handled = emit_click(control_, intent_queue_, click_intent_);
        }
        pressed_ = false;
        dirty_ = true;
        return;
    }
    if (const auto* key = std::get_if<input::KeyPress>(&event)) {
        // Only Enter or Space, not a key repeat, and only while focused; the event is marked
        // handled only when emit_click took it.
        const bool activation = key->key.is(input::NamedKey::Enter) || key->key.is(input::NamedKey::Space);
        if (activation && !key->repeat && focused_ && !ctx.handled
            && emit_click(control_, intent_queue_, click_intent_)) {
            ctx.handled = true;
        }
    }
}

bool Flex::wants_pointer_capture() const
{
    // Capture rises through the tree: any capturing descendant makes this Flex report capture too,
    // so its parent routes events here.
    if (capture_pointer_) {
        return true;
    }
    return std::any_of(
        children_.begin(), children_.end(), [](const auto& child) { return child->wants_pointer_capture(); });
}

std::optional<uiw::CursorShape> Flex::cursor_shape(Point point) const
{
    if (actionable() && inside(bounds_, point)) {
        return uiw::CursorShape::Pointer;
    }
    return std::nullopt;
}

// Re-enters the pressed state without a press event, so a following release inside the box still
// clicks.
void Flex::resume_press()
{
    if (actionable() && !pressed_) {
        pressed_ = true;
        dirty_ = true;
    }
}

void Flex::set_focus(bool focused)
{
    if (focused != focused_) {
        focused_ = focused;
        dirty_ = true;
    }
}

std::optional<uiw::AccessNode> Flex::accessibility() const
{
    // Only an actionable Flex is exposed, as a focusable button named by its label or "Action".
    if (!actionable()) {
        return std::nullopt;
    }
    uiw::AccessNode node;
    node.role = uiw::Role::Button;
    node.name = label_.value_or("Action");
    node.bounds = bounds_;
    node.focusable = true;
    node.focused = focused_;
    return node;
}

std::optional<std::string_view> Flex::action_title() const
{
    if (!actionable() || !action_title_) {
        return std::nullopt;
    }
    return std::string_view(*action_title_);
}

bool Flex::perform_action(const uiw::Action& action)
{
    if (!actionable()) {
        return false;
    }
    const auto* access = std::get_if<uiw::AccessAction>(&action);
    if (access == nullptr) {
        return false;
    }
    // Focus is always accepted; Click reports whether emit_click took it; any other action is
    // refused.
    if (*access == uiw::AccessAction::Focus) {
        set_focus(true);
        return true;
    }
    if (*access == uiw::AccessAction::Click) {
        return emit_click(control_, intent_queue_, click_intent_);
    }
    return false;
}

std::optional<orvo_ui::control::ControlInvocation> Flex::take_control_invocation()
{
    // The control's own pending invocation comes before any from the base class.
    if (control_) {
        if (auto invocation = control_->take()) {
            return invocation;
        }
    }
    return Widget::take_control_invocation();
}

std::vector<uiw::ControlActionBinding> Flex::control_action_bindings() const
{
    std::vector<uiw::ControlActionBinding> bindings;
    if (control_) {
        const auto& spec = control_->spec();
        // The Flex's own binding comes first, then every child's in order; label_ overrides the
        // spec's label as its name.
        bindings.push_back(uiw::ControlActionBinding {std::string(id_.value_or("lume.custom-control")),
            spec.action, label_.value_or(spec.label), spec});
    }
    for (const auto& child : children_) {
        auto more = child->control_action_bindings();
        bindings.insert(
            bindings.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return bindings;
}

void Flex::refresh_control_action_availability(const orvo_ui::control::AvailabilityCheck& check)
{
    if (control_) {
        // The control's pending state is refreshed before the base class's pass.
        control_->refresh_pending(check);
    }
    Widget::refresh_control_action_availability(check);
}

bool Flex::take_structure_dirty()
{
    bool dirty = false;
    for (const auto& child : children_) {
        // take_structure_dirty is called before the `||`, so every child's flag is taken and
        // cleared even after one reports dirty.
        dirty = child->take_structure_dirty() || dirty;
    }
    return dirty;
}

bool Flex::needs_redraw() const
{
    if (dirty_) {
        return true;
    }
    return std::any_of(
        children_.begin(), children_.end(), [](const auto& child) { return child->needs_redraw(); });
}

void Flex::collect_damage(std::vector<orvo_ui::Rect>& damage) const
{
    if (dirty_) {
        // A dirty Flex damages its whole box, and its children are not visited.
        damage.push_back(bounds_);
        return;
    }
    orvo_ui::widget::collect_children_damage(*this, damage);
}

void Flex::mark_drawn()
{
    // Clears its own flag and every descendant's after a frame is drawn.
    dirty_ = false;
    for (const auto& child : children_) {
        child->mark_drawn();
    }
}

bool Flex::is_layout_dirty() const
{
    // Builder settings never mark layout dirty; only the children's state does.
    return std::any_of(
        children_.begin(), children_.end(), [](const auto& child) { return child->is_layout_dirty(); });
}

} // namespace widgets
