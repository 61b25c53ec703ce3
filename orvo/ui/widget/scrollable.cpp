/*
 * Implements the scroller's offset, glide and input handling. Every offset change goes through
 * scroll_to, which clamps the value once a layout has set max_offset_, writes it into the
 * persisted cell and marks the view dirty. A wheel notch only sets glide_target_. Each sync then
 * closes a share of the remaining distance until it settles, and needs_animation_frame keeps
 * frames coming while a target is pending. apply_layout measures the child's content height to get
 * max_offset_, clamps the offset again and places the child shifted up by it.
 */
#include "orvo/ui/widget/scrollable.hpp"

#include "orvo/ui/widget/node_rect.hpp"
#include "orvo/ui/widget/pointer_clip.hpp"

#include <algorithm>
#include <cmath>

namespace orvo_ui::widget {

namespace {

// Below this a glide lands on its target.
constexpr double kSettleDistance = 0.5;

} // namespace

// glide is capped at 0.99, so each frame closes at least one percent of the remaining distance.
Scrollable::Scrollable(std::unique_ptr<Widget> child, float line_step, float glide, float page_fraction)
    : child_(std::move(child))
    , line_step_(line_step)
    , glide_(std::clamp(glide, 0.0f, 0.99f))
    , page_fraction_(page_fraction)
{ }

Scrollable Scrollable::with_child(
    std::unique_ptr<Widget> child, float line_step, float glide, float page_fraction)
{
    return Scrollable(std::move(child), line_step, glide, page_fraction);
}

Scrollable Scrollable::with_persisted_offset(OffsetCell cell) &&
{
    cell_ = std::move(cell);
    // With no cell, or a cell holding a non-finite value, the offset stays 0; a negative stored
    // value starts at 0. The upper bound is applied later, by the first layout.
    if (cell_ && std::isfinite(*cell_)) {
        offset_ = std::max(0.0, *cell_);
    }
    return std::move(*this);
}

void Scrollable::set_scrollbar_width(float width)
{
    // An unchanged width causes no redraw.
    if (width == scrollbar_width_) {
        return;
    }
    scrollbar_width_ = width;
    dirty_ = true;
}

bool Scrollable::scroll_to(double offset)
{
    // Before the first layout max_offset_ is not known yet, so only the lower bound applies.
    // apply_layout calls scroll_to again once the range is set.
    const double clamped = laid_out_ ? std::clamp(offset, 0.0, max_offset_) : std::max(offset, 0.0);
    // An offset that does not change returns false and leaves the cell and the dirty flag alone.
    // Glides use this to end, and key handling uses it to decide whether the key was handled.
    if (clamped == offset_) {
        return false;
    }
    offset_ = clamped;
    if (cell_) {
        *cell_ = offset_;
    }
    dirty_ = true;
    return true;
}

void Scrollable::glide_by(double distance)
{
    // Notches in one direction add up on the pending target. Two notches of 24 from offset 0 aim
    // at 48, even while the view is still at 10.
    double from = glide_target_.value_or(offset_);
    // A notch against the direction of a glide starts from where the view is now.
    if ((from - offset_) * distance < 0.0) {
        from = offset_;
    }
    const double target = std::clamp(from + distance, 0.0, max_offset_);
    // A glide of 0 jumps straight to the target.
    if (glide_ <= 0.0f) {
        glide_target_.reset();
        scroll_to(target);
        return;
    }
    glide_target_ = target;
}

void Scrollable::sync(widget::FrameContext& ctx)
{
    if (glide_target_) {
        const double target = *glide_target_;
        // Each frame closes (1 - glide) of the gap. With glide 0.92, offset 0 and target 100, the
        // next offsets are 8 and then about 15.4.
        double next = offset_ + (target - offset_) * (1.0 - glide_);
        // Still pictures, and gaps under half a pixel, land exactly on the target.
        if (ctx.still || std::abs(target - next) < kSettleDistance) {
            next = target;
        }
        // The glide ends when the target is reached, or when scroll_to cannot move, for example
        // because the target lies beyond a range that has since shrunk.
        if (!scroll_to(next) || offset_ == target) {
            glide_target_.reset();
        }
    }
    // The child is synced after the offset has advanced for this frame.
    child_->sync(ctx);
}

std::expected<layout::NodeId, layout::LayoutError> Scrollable::build_layout(
    layout::LayoutTree& tree, widget::FrameContext& ctx)
{
    // The child's nodes are built first, and a failure is returned as it stands.
    auto child = child_->build_layout(tree, ctx);
    if (!child) {
        return child;
    }
    // A block container: the child takes the full width and its own content height.
    layout::Style style;
    style.display = layout::Display::Block;
    // The scroller fills its container in both axes and may shrink to zero height, so tall content
    // does not stretch it.
    style.size = {layout::Dimension::percent(1.0f), layout::Dimension::percent(1.0f)};
    style.min_size.height = layout::Dimension::length(0.0f);
    style.overflow = {layout::Overflow::Hidden, layout::Overflow::Hidden};
    const layout::NodeId child_node = *child;
    auto node = tree.new_with_children(style, std::span<const layout::NodeId>(&child_node, 1));
    if (node) {
        register_node(ctx, *node, *this);
    }
    return node;
}

void Scrollable::apply_layout(const layout::LayoutTree& tree, layout::NodeId node, double x, double y)
{
    const auto next = node_rect(tree, node, x, y);
    if (!next) {
        return;
    }
    move_bounds(bounds_, dirty_, next);
    const auto children = tree.children(node);
    if (!children || children->empty()) {
        return;
    }
    const layout::NodeId child_node = (*children)[0];
    const auto child_layout = tree.layout(child_node);
    // Content height is the child's bottom edge inside the scroller. Content 1000 tall in a view
    // 400 tall gives an offset range of 0..600.
    const double content = child_layout ? child_layout->y + child_layout->height : 0.0;
    max_offset_ = std::max(0.0, content - bounds_.height());
    laid_out_ = true;
    // Clamps the offset to the new range. This may write the cell and mark the view dirty.
    scroll_to(offset_);
    // The child is placed shifted up by the offset, so the part being shown lands inside bounds_.
    child_->apply_layout(tree, child_node, bounds_.x0, bounds_.y0 - offset_);
}

void Scrollable::draw(scene::Scene& scene, widget::FrameContext& ctx)
{
    // Only what shows through the scroller is drawn: the child culls against it.
    Rect visible = bounds_;
    // Inside an outer scroller, only the area that both scrollers show counts as visible.
    if (const auto& outer = ctx.presence.visible()) {
        visible = Rect {std::max(visible.x0, outer->x0), std::max(visible.y0, outer->y0),
            std::min(visible.x1, outer->x1), std::min(visible.y1, outer->y1)};
    }
    const presence::PresenceCtx presence = presence::PresenceCtx::with_visible(visible);
    // A copy of the frame context with the narrowed visible area; every other field is passed
    // through unchanged.
    widget::FrameContext inner {ctx.theme, ctx.text, presence, ctx.state, ctx.still, ctx.nodes, ctx.wake};
    scene.push_clip(scene::ClipShape::rectangle(bounds_));
    child_->draw_with_presence(scene, inner);
    scene.pop_clip();
    // No thumb when nothing scrolls or the view has no height. This also keeps the divisions below
    // away from zero.
    if (max_offset_ <= 0.0 || bounds_.height() <= 0.0) {
        return;
    }
    const double seen = bounds_.height();
    // The thumb is sized by the share of the content in view. Seen 400 with max 600 gives
    // 400*400/1000 = 160; with max 10000 the result is about 15.4, which is raised to 24.
    const double thumb = std::max(24.0, seen * seen / (seen + max_offset_));
    // The thumb's top travels over seen - thumb as the offset goes from 0 to max. At offset 300 of
    // 600 with a 160 px thumb, it sits 120 below the view's top.
    const double top = bounds_.y0 + (seen - thumb) * (offset_ / max_offset_);
    const double width = std::min<double>(6.0, scrollbar_width_);
    // The bar is at most 6 wide and centred in the strip at the right edge. With the default 10 px
    // strip it ends 2 px short of x1, and it is inset 2 px at the top and bottom.
    const double right = bounds_.x1 - (scrollbar_width_ - width) / 2.0;
    scene.fill_rounded_rect(Rect {right - width, top + 2.0, right, top + thumb - 2.0}, width / 2.0,
        ctx.theme.text_secondary.with_alpha(0.45f));
}

void Scrollable::draw_with_presence(scene::Scene& scene, widget::FrameContext& ctx)
{
    // A culled scroller draws nothing, scroll bar included.
    if (ctx.presence.culls(bounds_)) {
        return;
    }
    draw(scene, ctx);
}

bool Scrollable::reveal_descendant(const Widget* target)
{
    // The base class's search runs first, which lets scrollers inside this one reveal the target.
    // When it answers false, this scroller does not move.
    if (target == nullptr || !Widget::reveal_descendant(target)) {
        return false;
    }
    // Room left between the revealed widget and the scroller's edge, so that a focus ring
    // around it is not cut off.
    constexpr double kMargin = 8.0;
    const Rect box = target->bounds();
    double shift = 0.0;
    // Above the view (less the margin), the shift is negative and aligns the target's top. Below
    // it, the smaller of the bottom-aligning and top-aligning shifts is taken, so a tall target
    // shows its top: with view 0..400 and box 380..900, min(508, 372) gives 372.
    if (box.y0 < bounds_.y0 + kMargin) {
        shift = box.y0 - (bounds_.y0 + kMargin);
    } else if (box.y1 > bounds_.y1 - kMargin) {
        shift = std::min(box.y1 - (bounds_.y1 - kMargin), box.y0 - (bounds_.y0 + kMargin));
    }
    if (shift != 0.0) {
        // Any pending glide is dropped so that it does not pull the view away from the target.
        glide_target_.reset();
        scroll_to(offset_ + shift);
    }
    return true;
}

void Scrollable::handle_event(const input::Event& event, EventContext& ctx, layout::NodeId node)
{
    if (const auto children = ctx.tree.children(node); children && !children->empty()) {
        // Pointer positions outside the view are moved away, so content scrolled out of sight is
        // never hovered or clicked.
        const input::Event clipped = clip_pointer_event(event, bounds_, ctx.scale);
        child_->handle_event(clipped, ctx, (*children)[0]);
    }
    // Anything the child handled, such as a wheel turn taken by an inner scroller, this scroller
    // leaves alone.
    if (ctx.handled) {
        return;
    }
    if (const auto* wheel = std::get_if<input::Wheel>(&event)) {
        if (!contains_scaled(bounds_, wheel->position, ctx.scale) || wheel->dy == 0.0) {
            return;
        }
        // The check uses where a glide is heading. A wheel past the end therefore stays unhandled,
        // and an enclosing widget can take it.
        const double heading = glide_target_.value_or(offset_);
        const bool can_move = wheel->dy > 0.0 ? heading < max_offset_ : heading > 0.0;
        if (!can_move) {
            return;
        }
        // Precise deltas are layout pixels and move at once; notches are multiplied by line_step
        // and glide.
        if (wheel->precise) {
            glide_target_.reset();
            scroll_to(offset_ + wheel->dy);
        } else {
            glide_by(wheel->dy * line_step_);
        }
        ctx.handled = true;
        return;
    }
    const auto* key = std::get_if<input::KeyPress>(&event);
    // Keys move only the scroller the frame driver chose, and never while Ctrl or Alt is held.
    if (key == nullptr || ctx.key_scroller != this || key->modifiers.ctrl || key->modifiers.alt) {
        return;
    }
    // A view 400 tall with the default fraction 0.9 pages by 360.
    const double page = bounds_.height() * page_fraction_;
    double target = offset_;
    if (key->key.is(input::NamedKey::ArrowDown)) {
        target += line_step_;
    } else if (key->key.is(input::NamedKey::ArrowUp)) {
        target -= line_step_;
    } else if (key->key.is(input::NamedKey::PageDown)) {
        target += page;
    } else if (key->key.is(input::NamedKey::PageUp)) {
        target -= page;
    } else if (key->key.is(input::NamedKey::Home)) {
        target = 0.0;
    } else if (key->key.is(input::NamedKey::End)) {
        target = max_offset_;
    } else {
        return;
    }
    // Keys jump without gliding. A key counts as handled only when the offset moved, so an arrow
    // at the end of the range passes on.
    glide_target_.reset();
    if (scroll_to(target)) {
        ctx.handled = true;
    }
}

std::optional<AccessNode> Scrollable::accessibility() const
{
    AccessNode node;
    node.role = Role::ScrollView;
    return node;
}

bool Scrollable::needs_animation_frame() const
{
    // Frames keep coming while a glide is pending or while the child animates.
    return glide_target_.has_value() || child_->needs_animation_frame();
}

bool Scrollable::needs_redraw() const
{
    return dirty_ || child_->needs_redraw();
}

void Scrollable::collect_damage(std::vector<Rect>& damage) const
{
    // A dirty scroller repaints its whole view. Otherwise the child's damage is cut to the view,
    // and parts wholly outside it are dropped.
    if (dirty_) {
        damage.push_back(bounds_);
        return;
    }
    std::vector<Rect> inner;
    child_->collect_damage(inner);
    for (const Rect& part : inner) {
        const Rect seen {std::max(part.x0, bounds_.x0), std::max(part.y0, bounds_.y0),
            std::min(part.x1, bounds_.x1), std::min(part.y1, bounds_.y1)};
        if (seen.x1 > seen.x0 && seen.y1 > seen.y0) {
            damage.push_back(seen);
        }
    }
}

void Scrollable::mark_drawn()
{
    dirty_ = false;
    // The child's redraw state is cleared together with the scroller's own.
    child_->mark_drawn();
}

} // namespace orvo_ui::widget
