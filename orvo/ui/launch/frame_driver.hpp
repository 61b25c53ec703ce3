#pragma once

#include "orvo/ui/control/control_invocation.hpp"
#include "orvo/ui/control/control_spec.hpp"
#include "orvo/ui/input/event.hpp"
#include "orvo/ui/launch/application_root.hpp"
#include "orvo/ui/layout/layout_tree.hpp"
#include "orvo/ui/presence/presence_ctx.hpp"
#include "orvo/ui/scene/scene.hpp"
#include "orvo/ui/search/platform_search.hpp"
#include "orvo/ui/state/state.hpp"
#include "orvo/ui/text/text_renderer.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "orvo/ui/widget/node_registry.hpp"
#include "orvo/ui/widget/widget.hpp"

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo_ui::launch {

// Runs frames and input on a root widget without knowing about windows: the frame loop
// feeds it events and the viewport and shows the scenes it draws; tests drive it
// directly. Owns the root, the layout tree and the text renderer. UI thread only.
//
// A frame: sync; take_structure_dirty; build_layout when the structure is dirty (or on
// the first frame, or when the viewport changed); layout; apply_layout; when that made
// the structure dirty again, build and lay out once or twice more (a rebuild still
// pending after that makes the loop run another frame); draw only when
// something needs a redraw; mark_drawn. After each rebuild focus returns to the widget
// with the id that had it, a primary press not yet released returns to the widget with
// the id it began on (`Widget::resume_press`), and the last pointer position is replayed
// as a move so that hover states match what is under the pointer. When the focused widget
// is gone (or out of the keyboard's reach) after a rebuild, the focus moves to a focusable
// widget of the same size close after it (the next row's button), else close before it, else
// to the nearest one that followed it, else before it, in the same scope. A focus request of the root
// (`ApplicationRoot::take_focus_request`) then moves focus to the first widget it names that
// the tree holds, or, when that widget takes no focus (a page), clears the focus and makes
// the next Tab start there.
//
// Escape in a focused text field leaves the field (the field takes the key, so nothing
// else acts on it). Tab and Shift+Tab that no widget takes move focus through the focusable widgets in tree
// order (within the widget that holds the pointer, such as an open dialog, when there is
// one), reveal the newly focused widget in its scrollers and draw a focus ring around it
// until the next pointer press.
class FrameDriver {
public:
    using ControlHandler = std::function<void(widget::Widget& root, control::ControlInvocation invocation)>;

    // scale: device pixels per layout pixel. A root that is an ApplicationRoot is also
    // asked what only an application's root answers (idle syncs, focus requests, search).
    template<std::derived_from<widget::Widget> Root>
    FrameDriver(std::unique_ptr<Root> root, theme::Theme theme, double scale)
        : FrameDriver(std::move(theme), scale)
    {
        if constexpr (std::derived_from<Root, ApplicationRoot>) {
            application_ = root.get();
        }
        root_ = std::move(root);
    }

    // The viewport in layout pixels.
    void set_viewport(double width, double height);
    // Called from any thread to wake the loop; handed to widgets through the frame context.
    void set_wake(std::function<void()> wake) { wake_ = std::move(wake); }
    // Receives the control invocations the tree queued; without a handler they are dropped.
    void set_control_handler(ControlHandler handler) { control_handler_ = std::move(handler); }
    // Refreshes the controls' availability at the start of every frame.
    void set_availability_check(control::AvailabilityCheck check) { availability_ = std::move(check); }

    // Runs one frame; answers whether it drew. The scene is cleared and filled only then.
    [[nodiscard]] std::expected<bool, layout::LayoutError> frame(
        scene::Scene& scene, bool force_draw = false);
    // The part of the viewport (layout pixels) that the scene drawn last changed, when that
    // was a small part and nothing moved or was built anew (a turning ring); none when the
    // whole viewport must be shown again. Outside it the scene draws what it drew before.
    const std::optional<Rect>& last_damage() const { return last_damage_; }
    // Hands one invocation from outside the window (a result chosen in the desktop's search)
    // to the control handler, marked `InvocationOrigin::Outside` whatever it held.
    void invoke(control::ControlInvocation invocation);
    // Delivers one input event to the root and moves focus after clicks.
    void dispatch(const input::Event& event);
    // Moves keyboard focus to the widget (none clears it).
    void focus(widget::Widget* widget);
    // Moves keyboard focus to the widget as Tab would: with the focus ring, and the widget
    // revealed in its scrollers (assistive technology moving the focus).
    void focus_as_keyboard(widget::Widget& widget);
    // Moves focus to the next (or, backwards, the previous) focusable widget, wrapping
    // around; answers whether there was one.
    bool move_focus(bool backwards);
    // Whether the focused widget shows the focus ring (focus moved by the keyboard).
    bool focus_visible() const { return focus_visible_ && focused_ != nullptr; }

    // Whether the loop should run another frame soon instead of waiting for input.
    bool wants_animation_frame() const;
    bool wants_idle_sync() const;
    std::optional<widget::Deadline> next_wake_deadline() const;
    // The cursor for the last pointer position.
    widget::CursorShape cursor() const;
    // Where an input method's candidate window goes: the focused widget's caret, in
    // layout pixels; none when the focused widget takes no text.
    std::optional<Rect> ime_cursor_rect() const;

    // The platform's search over the application (search::search_application over the
    // root's providers); nothing for a root that is no ApplicationRoot.
    [[nodiscard]] std::vector<search::ProviderResults> search(std::string_view text, std::size_t limit) const;
    widget::Widget& root() { return *root_; }
    widget::Widget* focused() const { return focused_; }
    const layout::LayoutTree& tree() const { return tree_; }
    text::TextRenderer& text() { return text_; }
    const theme::Theme& theme() const { return theme_; }
    double scale() const { return scale_; }
    std::uint64_t rebuilds() const { return rebuilds_; }

private:
    FrameDriver(theme::Theme theme, double scale);
    // Hands an invocation to the control handler with the origin the driver saw.
    void hand_on(control::ControlInvocation invocation, control::InvocationOrigin origin);

    widget::FrameContext context();
    [[nodiscard]] std::expected<void, layout::LayoutError> rebuild();
    // After a rebuild: the focus goes back to the widget with the focused id, or, when that is
    // gone, to the nearest of the neighbours remembered before the rebuild still there.
    void restore_focus();
    void remember_focus_neighbours();
    // Where the focus goes when the focused widget went: see the class comment.
    widget::Widget* surviving_neighbour() const;
    void follow_focus_request(const FocusRequest& request);
    // Remembers the ids of the widgets a primary press began on, until its release.
    void follow_press(const input::Event& event);
    void restore_press();
    void draw_focus_ring(scene::Scene& scene) const;
    // The small part of the viewport the root's widgets say the drawing changes, if any.
    std::optional<Rect> small_damage() const;

    std::unique_ptr<widget::Widget> root_;
    ApplicationRoot* application_ = nullptr; // root_ itself, when it is one
    theme::Theme theme_;
    double scale_;
    text::TextRenderer text_;
    presence::PresenceCtx presence_;
    state::State state_;
    layout::LayoutTree tree_;
    widget::NodeRegistry nodes_;
    std::optional<layout::NodeId> root_node_;
    std::optional<layout::NodeId> frame_node_;
    std::function<void()> wake_;
    ControlHandler control_handler_;
    control::AvailabilityCheck availability_;
    widget::Widget* focused_ = nullptr; // valid until the next rebuild
    std::optional<std::string> focused_id_;
    // With nothing focused: the widget (by id) the next Tab starts from.
    std::optional<std::string> tab_start_id_;
    // The ids of the focusable widgets beside the focused one when a rebuild began, nearest
    // first, and its size.
    struct FocusNeighbours {
        std::vector<std::string> after;
        std::vector<std::string> before;
        Point size;
    };
    FocusNeighbours focus_neighbours_;
    std::vector<std::string> pressed_ids_; // a primary press not yet released began on them
    std::optional<Point> pointer_; // device pixels
    bool viewport_changed_ = true;
    bool focus_visible_ = false;
    // Whether the last key or pointer press came from the keyboard.
    bool keyboard_last_ = false;
    bool focus_moved_ = false; // the ring moved: the next frame draws
    bool rebuild_pending_ = false; // the last frame's layout still asked for a new tree
    std::optional<Rect> last_damage_;
    std::uint64_t rebuilds_ = 0;
};

} // namespace orvo_ui::launch
