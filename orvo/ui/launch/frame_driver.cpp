#include "orvo/ui/launch/frame_driver.hpp"

#include "orvo/base/try.hpp"
#include "orvo/ui/log.hpp"
#include "orvo/ui/text/font_warmup.hpp"
#include "orvo/ui/widget/nav_split.hpp"
#include "orvo/ui/widget/scrollable.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <vector>

namespace orvo_ui::launch {

namespace {

// How many times one frame builds again when its layout asks for a new tree.
constexpr int kSettlePasses = 2;

// The first widget in tree order that the predicate accepts.
template<typename Accept> widget::Widget* find_widget(widget::Widget& widget, const Accept& accept)
{
    if (accept(widget)) {
        return &widget;
    }
    for (const auto& child : widget.children()) {
        if (auto* found = find_widget(*child, accept)) {
            return found;
        }
    }
    return nullptr;
}

widget::Widget* find_by_id(widget::Widget& widget, std::string_view id)
{
    return find_widget(widget, [id](const widget::Widget& w) { return w.id() == id && w.is_focusable(); });
}

// The ids of the widgets that hold a press, in tree order.
void collect_pressed(const widget::Widget& widget, std::vector<std::string>& out)
{
    if (const auto id = widget.id(); id && widget.holds_press()) {
        out.emplace_back(*id);
    }
    for (const auto& child : widget.children()) {
        collect_pressed(*child, out);
    }
}

// The innermost widget under the point decides the cursor; overlays are on top.
std::optional<widget::CursorShape> cursor_at(const widget::Widget& widget, Point point)
{
    const auto children = widget.children();
    for (const bool overlays : {true, false}) {
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if ((*it)->is_overlay() != overlays) {
                continue;
            }
            if (auto shape = cursor_at(**it, point)) {
                return shape;
            }
        }
    }
    return widget.cursor_shape(point);
}

const widget::Widget* focused_in(const widget::Widget& widget)
{
    if (widget.has_focus() && widget.ime_cursor_rect()) {
        return &widget;
    }
    for (const auto& child : widget.children()) {
        if (const auto* found = focused_in(*child)) {
            return found;
        }
    }
    return nullptr;
}

// The widget that takes every pointer event (an open dialog) and whose children do not,
// or the root when nothing holds the pointer: keyboard focus stays inside it.
widget::Widget& focus_scope(widget::Widget& root)
{
    widget::Widget* scope = &root;
    for (;;) {
        widget::Widget* next = nullptr;
        for (const auto& child : scope->children()) {
            if (child->wants_pointer_capture()) {
                next = child.get();
                break;
            }
        }
        if (next == nullptr) {
            return *scope;
        }
        scope = next;
    }
}

bool has_area(const Rect& rect)
{
    return rect.width() > 0.0 && rect.height() > 0.0;
}

// The focusable widgets the keyboard can reach, in tree order: laid out, and not inside a
// navigation rail that is closed (neither drawn nor offered events). When the walk meets
// `start`, `before_start` becomes the number of widgets collected before it.
void collect_focusable(widget::Widget& item, std::vector<widget::Widget*>& out, const widget::Widget* start,
    std::optional<std::size_t>& before_start)
{
    if (&item == start) {
        before_start = out.size();
    }
    if (item.is_focusable() && has_area(item.bounds())) {
        out.push_back(&item);
    }
    for (const auto& child : widget::shown_children(item)) {
        collect_focusable(*child, out, start, before_start);
    }
}

// The focusable widgets of the focus scope the keyboard can reach, in tree order.
std::vector<widget::Widget*> reachable_focusable(widget::Widget& root)
{
    std::vector<widget::Widget*> reachable;
    std::optional<std::size_t> unused;
    collect_focusable(focus_scope(root), reachable, nullptr, unused);
    return reachable;
}

// The ancestors of the target, outermost first; false when it is not in the tree.
bool path_to(
    const widget::Widget& item, const widget::Widget* target, std::vector<const widget::Widget*>& path)
{
    if (&item == target) {
        return true;
    }
    path.push_back(&item);
    for (const auto& child : item.children()) {
        if (path_to(*child, target, path)) {
            return true;
        }
    }
    path.pop_back();
    return false;
}

// The first scroller the keyboard could reach, in tree order.
const widget::Widget* first_scroller(const widget::Widget& item)
{
    if (dynamic_cast<const widget::Scrollable*>(&item) != nullptr && has_area(item.bounds())) {
        return &item;
    }
    for (const auto& child : widget::shown_children(item)) {
        if (const auto* found = first_scroller(*child)) {
            return found;
        }
    }
    return nullptr;
}

// The scroller that the scrolling keys move: the innermost one around the focused widget;
// with nothing focused, or the focus outside every scroller (the rail), the first one in
// the focus scope, so a keyboard user always pages the page.
const widget::Widget* key_scroller(widget::Widget& root, const widget::Widget* focused)
{
    widget::Widget& scope = focus_scope(root);
    std::vector<const widget::Widget*> path;
    if (focused != nullptr && path_to(scope, focused, path)) {
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            if (dynamic_cast<const widget::Scrollable*>(*it) != nullptr) {
                return *it;
            }
        }
    }
    return first_scroller(scope);
}

} // namespace

FrameDriver::FrameDriver(theme::Theme theme, double scale)
    : theme_(std::move(theme))
    , scale_(scale > 0.0 ? scale : 1.0)
    , text_(static_cast<float>(scale_), text::take_warm_font_map())
{ }

void FrameDriver::set_viewport(double width, double height)
{
    if (width == state_.viewport_width && height == state_.viewport_height) {
        return;
    }
    state_.viewport_width = width;
    state_.viewport_height = height;
    presence_ = presence::PresenceCtx::with_visible(Rect {0.0, 0.0, width, height});
    viewport_changed_ = true;
}

widget::FrameContext FrameDriver::context()
{
    return widget::FrameContext {theme_, text_, presence_, state_, false, &nodes_, wake_};
}

std::expected<void, layout::LayoutError> FrameDriver::rebuild()
{
    remember_focus_neighbours();
    tree_.clear();
    nodes_.clear();
    focused_ = nullptr;
    root_node_.reset();
    frame_node_.reset();
    widget::FrameContext ctx = context();
    ORVO_TRY(node, root_->build_layout(tree_, ctx));
    layout::Style viewport;
    viewport.size = {layout::Dimension::length(static_cast<float>(state_.viewport_width)),
        layout::Dimension::length(static_cast<float>(state_.viewport_height))};
    const layout::NodeId child = *node;
    ORVO_TRY(frame, tree_.new_with_children(viewport, std::span<const layout::NodeId>(&child, 1)));
    root_node_ = child;
    frame_node_ = *frame;
    ++rebuilds_;
    return {};
}

void FrameDriver::restore_press()
{
    for (const auto& id : pressed_ids_) {
        if (auto* widget = find_widget(*root_, [&id](const widget::Widget& w) { return w.id() == id; })) {
            widget->resume_press();
        }
    }
}

void FrameDriver::remember_focus_neighbours()
{
    // A second rebuild within the frame keeps what the first remembered.
    if (focused_ == nullptr || !focused_id_) {
        return;
    }
    focus_neighbours_ = {};
    const auto reachable = reachable_focusable(*root_);
    const auto at = std::ranges::find(reachable, focused_);
    if (at == reachable.end()) {
        return;
    }
    focus_neighbours_.size = {focused_->bounds().width(), focused_->bounds().height()};
    const auto keep = [](std::vector<std::string>& ids) {
        return [&ids](const widget::Widget* widget) {
            if (const auto id = widget->id()) {
                ids.emplace_back(*id);
            }
        };
    };
    std::for_each(std::next(at), reachable.end(), keep(focus_neighbours_.after));
    std::for_each(std::make_reverse_iterator(at), reachable.rend(), keep(focus_neighbours_.before));
}

widget::Widget* FrameDriver::surviving_neighbour() const
{
    const auto reachable = reachable_focusable(*root_);
    const auto reachable_by_id = [&reachable](std::string_view id) -> widget::Widget* {
        const auto found
            = std::ranges::find_if(reachable, [id](const widget::Widget* w) { return w->id() == id; });
        return found == reachable.end() ? nullptr : *found;
    };
    // A control like the one that went (the same size: the next row's button) close after it,
    // else close before it; else whatever is nearest, after it first. Never around the end to
    // the top of the window.
    constexpr std::size_t kClose = 8;
    const auto like_it = [&](const std::vector<std::string>& ids) -> widget::Widget* {
        for (std::size_t i = 0; i < std::min(ids.size(), kClose); ++i) {
            auto* widget = reachable_by_id(ids[i]);
            if (widget != nullptr && std::abs(widget->bounds().width() - focus_neighbours_.size.x) < 1.0
                && std::abs(widget->bounds().height() - focus_neighbours_.size.y) < 1.0) {
                return widget;
            }
        }
        return nullptr;
    };
    if (auto* widget = like_it(focus_neighbours_.after)) {
        return widget;
    }
    if (auto* widget = like_it(focus_neighbours_.before)) {
        return widget;
    }
    for (const auto* ids : {&focus_neighbours_.after, &focus_neighbours_.before}) {
        for (const auto& id : *ids) {
            if (auto* widget = reachable_by_id(id)) {
                return widget;
            }
        }
    }
    return nullptr;
}

void FrameDriver::restore_focus()
{
    if (!focused_id_) {
        return;
    }
    if (auto* widget = find_by_id(*root_, *focused_id_)) {
        const auto reachable = reachable_focusable(*root_);
        if (std::ranges::find(reachable, widget) != reachable.end()) {
            focused_ = widget;
            widget->set_focus(true);
            return;
        }
    }
    // The focused control went (or can no longer be reached): the focus goes to a control
    // beside it that is still there, as a keyboard user expects, rather than nowhere (the
    // next Tab would start at the top of the window).
    if (auto* neighbour = surviving_neighbour()) {
        const bool visible = focus_visible_;
        focus(neighbour);
        focus_visible_ = visible;
        focus_moved_ = true;
        return;
    }
    focus(nullptr);
}

std::expected<bool, layout::LayoutError> FrameDriver::frame(scene::Scene& scene, bool force_draw)
{
    widget::FrameContext ctx = context();
    root_->sync(ctx);
    if (availability_) {
        root_->refresh_control_action_availability(availability_);
    }
    while (auto invocation = root_->take_control_invocation()) {
        hand_on(std::move(*invocation), control::InvocationOrigin::Window);
    }
    const bool structure = root_->take_structure_dirty();
    // Widgets only keep still while nothing has to be measured or built again.
    const bool layout_settled = root_node_ && !root_->is_layout_dirty();
    bool rebuilt = false;
    if (structure || rebuild_pending_ || !root_node_ || viewport_changed_) {
        ORVO_TRY_VOID(rebuild());
        rebuilt = true;
        viewport_changed_ = false;
    }
    const auto available = layout::Size2<layout::AvailableSpace> {
        layout::AvailableSpace::definite(static_cast<float>(state_.viewport_width)),
        layout::AvailableSpace::definite(static_cast<float>(state_.viewport_height)),
    };
    ORVO_TRY_VOID(tree_.compute_layout(*frame_node_, available));
    root_->apply_layout(tree_, *root_node_, 0.0, 0.0);
    // The layout can show that the tree was built for another form of the window (a resize
    // across a breakpoint): build and lay out again within this frame. Should it still not
    // settle, the rebuild stays pending and the loop runs another frame without waiting for
    // input.
    bool pending = root_->take_structure_dirty();
    for (int pass = 0; pending && pass < kSettlePasses; ++pass) {
        ORVO_TRY_VOID(rebuild());
        rebuilt = true;
        ORVO_TRY_VOID(tree_.compute_layout(*frame_node_, available));
        root_->apply_layout(tree_, *root_node_, 0.0, 0.0);
        pending = root_->take_structure_dirty();
    }
    rebuild_pending_ = pending;
    if (rebuilt) {
        restore_focus();
        restore_press();
    }
    focus_neighbours_ = {};
    if (auto request = application_ != nullptr ? application_->take_focus_request() : std::nullopt) {
        // After the rebuild, so that a widget the same change added can take it.
        follow_focus_request(*request);
    }
    if (rebuilt && pointer_) {
        dispatch(input::PointerMove {*pointer_});
    }
    if (!force_draw && !focus_moved_ && !root_->needs_redraw()) {
        return false;
    }
    last_damage_.reset();
    if (!force_draw && !focus_moved_ && !rebuilt && layout_settled) {
        last_damage_ = small_damage();
    }
    focus_moved_ = false;
    scene.clear();
    widget::FrameContext draw_ctx = context();
    root_->draw_with_presence(scene, draw_ctx);
    draw_focus_ring(scene);
    root_->mark_drawn();
    ++state_.frame;
    return true;
}

void FrameDriver::follow_focus_request(const FocusRequest& request)
{
    for (const auto& id : request.ids) {
        auto* widget = find_widget(*root_, [&id](const widget::Widget& w) { return w.id() == id; });
        if (widget == nullptr) {
            continue;
        }
        if (widget->is_focusable()) {
            focus(widget);
            // Focus the application moves in answer to a key shows as keyboard focus does.
            if (focus_visible_ != keyboard_last_) {
                focus_visible_ = keyboard_last_;
            }
        } else {
            focus(nullptr);
            tab_start_id_ = id;
        }
        focus_moved_ = true;
        return;
    }
}

void FrameDriver::dispatch(const input::Event& event)
{
    if (!root_node_) {
        return;
    }
    if (const Point* position = input::pointer_position(event)) {
        pointer_ = *position;
    }
    // A text field holds the focus while it takes text (it shows a caret).
    const bool in_text_field = focused_ != nullptr && focused_->ime_cursor_rect().has_value();
    widget::EventContext ctx {tree_, text_, scale_};
    if (std::holds_alternative<input::KeyPress>(event)) {
        ctx.key_scroller = key_scroller(*root_, focused_);
    }
    root_->handle_event(event, ctx, *root_node_);
    follow_press(event);
    if (const auto* key = std::get_if<input::KeyPress>(&event)) {
        keyboard_last_ = true;
        if (in_text_field && ctx.handled && key->key.is(input::NamedKey::Escape) && !key->repeat) {
            // Escape leaves the text field first.
            focus(nullptr);
            focus_moved_ = true;
            return;
        }
        if (!ctx.handled && key->key.is(input::NamedKey::Tab) && !key->modifiers.ctrl && !key->modifiers.alt
            && !key->modifiers.super) {
            move_focus(key->modifiers.shift);
        }
        return;
    }
    const bool press = std::holds_alternative<input::PointerPress>(event);
    const bool release = std::holds_alternative<input::PointerRelease>(event);
    if (!press && !release) {
        return;
    }
    if (press) {
        keyboard_last_ = false;
        // The keyboard goes on from what the pointer chose, not from where a page began.
        tab_start_id_.reset();
    }
    if (press && focus_visible_) {
        // Focus that follows the pointer shows no ring.
        focus_visible_ = false;
        focus_moved_ = true;
    }
    if (ctx.target) {
        if (auto* target = nodes_.find(*ctx.target); target != nullptr && target->is_focusable()) {
            focus(target);
        }
    } else if (press && std::get<input::PointerPress>(event).button == input::PointerButton::Primary) {
        // A press on nothing that takes focus leaves the focused widget.
        focus(nullptr);
    }
}

void FrameDriver::follow_press(const input::Event& event)
{
    if (const auto* press = std::get_if<input::PointerPress>(&event);
        press != nullptr && press->button == input::PointerButton::Primary) {
        // A control inside another one holds the press as well as the outer one: the
        // release decides which of them clicks.
        pressed_ids_.clear();
        collect_pressed(*root_, pressed_ids_);
    } else if (const auto* release = std::get_if<input::PointerRelease>(&event);
               release != nullptr && release->button == input::PointerButton::Primary) {
        pressed_ids_.clear();
    }
}

void FrameDriver::focus(widget::Widget* widget)
{
    if (widget == focused_) {
        return;
    }
    if (focused_ != nullptr) {
        focused_->set_focus(false);
    }
    focused_ = widget;
    focused_id_.reset();
    tab_start_id_.reset();
    if (widget != nullptr) {
        widget->set_focus(true);
        if (const auto id = widget->id()) {
            focused_id_ = std::string(*id);
        }
    }
}

void FrameDriver::focus_as_keyboard(widget::Widget& widget)
{
    focus(&widget);
    focus_visible_ = true;
    focus_moved_ = true;
    root_->reveal_descendant(&widget);
}

bool FrameDriver::move_focus(bool backwards)
{
    std::vector<widget::Widget*> reachable;
    const widget::Widget* start = nullptr;
    if (focused_ == nullptr && tab_start_id_) {
        const auto& id = *tab_start_id_;
        start = find_widget(*root_, [&id](const widget::Widget& w) { return w.id() == id; });
    }
    std::optional<std::size_t> before_start;
    collect_focusable(focus_scope(*root_), reachable, start, before_start);
    if (reachable.empty()) {
        return false;
    }
    const auto current = std::ranges::find(reachable, focused_);
    std::size_t next = 0;
    if (before_start) {
        // From where the application put the keyboard: into (or past) that widget, or back
        // to the last stop before it.
        next = backwards ? (*before_start + reachable.size() - 1) % reachable.size()
                         : *before_start % reachable.size();
    } else if (current == reachable.end()) {
        next = backwards ? reachable.size() - 1 : 0;
    } else {
        const auto at = static_cast<std::size_t>(current - reachable.begin());
        next = backwards ? (at + reachable.size() - 1) % reachable.size() : (at + 1) % reachable.size();
    }
    widget::Widget* target = reachable[next];
    focus(target);
    focus_visible_ = true;
    focus_moved_ = true;
    root_->reveal_descendant(target);
    return true;
}

void FrameDriver::draw_focus_ring(scene::Scene& scene) const
{
    if (!focus_visible()) {
        return;
    }
    std::vector<const widget::Widget*> ancestors;
    if (!path_to(*root_, focused_, ancestors)) {
        return;
    }
    // The ring shows only where the focused widget itself shows: inside every scroller
    // and clipping container around it.
    Rect box = focused_->bounds();
    std::size_t clipping = ancestors.size();
    for (std::size_t i = ancestors.size(); i-- > 0;) {
        if (ancestors[i]->frames_focused_descendant()) {
            box = ancestors[i]->bounds();
            clipping = i;
            break;
        }
    }
    Rect clip {-1e9, -1e9, 1e9, 1e9};
    for (std::size_t i = 0; i < clipping; ++i) {
        const widget::Widget* ancestor = ancestors[i];
        if (const auto inner = ancestor->child_clip_rect()) {
            clip = Rect {std::max(clip.x0, inner->x0), std::max(clip.y0, inner->y0),
                std::min(clip.x1, inner->x1), std::min(clip.y1, inner->y1)};
        }
    }
    if (!has_area(clip)) {
        return;
    }
    // Two tones, so that the ring shows on every ground it can sit on: a ring of the text
    // colour hugs the widget (it stands out on the accent fills of selected entries, on
    // switches and chips), and an accent ring around it (which stands out on the window).
    constexpr double kWidth = 2.0;
    const auto ring_at = [&](double gap) {
        return Rect {box.x0 - gap, box.y0 - gap, box.x1 + gap, box.y1 + gap};
    };
    scene.push_clip(scene::ClipShape::rectangle(clip));
    scene.stroke_rounded_rect(ring_at(2.0), theme_.control_radius + 2.0, kWidth, theme_.text_primary);
    scene.stroke_rounded_rect(ring_at(4.0), theme_.control_radius + 4.0, kWidth, theme_.accent);
    scene.pop_clip();
}

std::optional<Rect> FrameDriver::small_damage() const
{
    // Above this share of the viewport the whole window is drawn again: a few clipped
    // rectangles would not save much, and the union of scattered parts is large anyway.
    constexpr double kSmallShare = 0.25;
    std::vector<Rect> parts;
    root_->collect_damage(parts);
    if (parts.empty()) {
        return std::nullopt;
    }
    Rect area = parts.front();
    for (const Rect& part : parts) {
        area = Rect {std::min(area.x0, part.x0), std::min(area.y0, part.y0), std::max(area.x1, part.x1),
            std::max(area.y1, part.y1)};
    }
    // Smoothed edges reach a pixel past a shape; whole device pixels round it out further.
    constexpr double kEdge = 2.0;
    area = Rect {std::max(area.x0 - kEdge, 0.0), std::max(area.y0 - kEdge, 0.0),
        std::min(area.x1 + kEdge, state_.viewport_width), std::min(area.y1 + kEdge, state_.viewport_height)};
    const double viewport = state_.viewport_width * state_.viewport_height;
    if (!has_area(area) || area.width() * area.height() > kSmallShare * viewport) {
        return std::nullopt;
    }
    return area;
}

bool FrameDriver::wants_animation_frame() const
{
    return rebuild_pending_ || root_->needs_animation_frame();
}

bool FrameDriver::wants_idle_sync() const
{
    return application_ != nullptr && application_->needs_idle_sync();
}

std::optional<widget::Deadline> FrameDriver::next_wake_deadline() const
{
    return root_->next_wake_deadline();
}

widget::CursorShape FrameDriver::cursor() const
{
    if (!pointer_) {
        return widget::CursorShape::Default;
    }
    const Point at {pointer_->x / scale_, pointer_->y / scale_};
    return cursor_at(*root_, at).value_or(widget::CursorShape::Default);
}

void FrameDriver::invoke(control::ControlInvocation invocation)
{
    hand_on(std::move(invocation), control::InvocationOrigin::Outside);
}

void FrameDriver::hand_on(control::ControlInvocation invocation, control::InvocationOrigin origin)
{
    invocation.origin = origin;
    if (control_handler_) {
        control_handler_(*root_, std::move(invocation));
    } else {
        logger()->debug("dropped control invocation {}.{}", invocation.resource, invocation.action);
    }
}

std::vector<search::ProviderResults> FrameDriver::search(std::string_view text, std::size_t limit) const
{
    if (application_ == nullptr) {
        return {};
    }
    return search::search_application([this] { return application_->search_providers(); }, text, limit);
}

std::optional<Rect> FrameDriver::ime_cursor_rect() const
{
    if (const auto* widget = focused_in(*root_)) {
        return widget->ime_cursor_rect();
    }
    return std::nullopt;
}

} // namespace orvo_ui::launch
