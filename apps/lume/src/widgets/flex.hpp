#pragma once

#include "orvo/actions/action_binding.hpp"
#include "orvo/ui/control/control_binding.hpp"
#include "orvo/ui/widget/widget.hpp"
#include "widgets/flex_align.hpp"
#include "widgets/intent_queue.hpp"
#include "widgets/size_spec.hpp"
#include "widgets/surface_style.hpp"
#include "widgets/ui_intent.hpp"

#include <array>
#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace widgets {

// The application's one general container: a flexbox, block or grid node with an
// optional surface that changes while hovered, optional clipping, overlay placement, and
// an optional action (a click intent or a bound control). Every page, row, card and
// button is a Flex. Built by value with the `with_` options and moved into its parent.
//
// Its bounds are its own box: content that overflows it is clipped (with `clip`) and
// never hovered or clicked outside it, and the Flex itself reacts only inside its box.
class Flex : public orvo_ui::widget::Widget {
public:
    static Flex create(bool column);
    static Flex row() { return create(false); }
    static Flex column() { return create(true); }

    Flex with_id(std::string id) &&;
    // Sets the accessible label; it becomes the action title too when there is none yet.
    Flex with_label(std::string label) &&;
    Flex with_padding(float padding) &&;
    Flex with_padding_each(float left, float top, float right, float bottom) &&;
    // Clicking pushes the intent; label and action title become the intent's title.
    Flex with_click_action(widgets::IntentQueue queue, widgets::UiIntent intent) &&;
    // Clicking queues an invocation of the control's action instead; drops a click intent. The
    // spec's label becomes the action title (the label names the widget once set).
    Flex with_control(orvo_ui::control::ControlSpec spec) &&;
    // The same for a binding of the action registry: its resource, action, title and arguments.
    Flex with_control(const orvo::actions::ActionBinding& binding) &&;
    Flex with_surface(SurfaceStyle surface) &&;
    Flex with_hover_surface(SurfaceStyle surface) &&;
    Flex with_width(SizeSpec width) &&;
    Flex with_height(SizeSpec height) &&;
    Flex with_min_width(float width) &&;
    Flex with_min_height(float height) &&;
    Flex with_max_width(float width) &&;
    // A grid of columns at least this wide (before the theme's UI scale) that fill the row.
    Flex with_grid(float min_column) &&;
    Flex with_gap(float gap) &&;
    Flex with_grow(float grow) &&;
    Flex with_shrink(float shrink) &&;
    Flex with_wrap(bool wrap) &&;
    Flex with_block(bool block) &&;
    Flex with_clip(bool clip) &&;
    Flex with_capture_pointer(bool capture) &&;
    // A surface that stops the primary button's presses and releases no child took, so that
    // what lies behind it (a dialog's backdrop, which cancels) never takes them.
    Flex with_solid_to_clicks() &&;
    // A click target that Tab passes over (a dialog's backdrop or its card, whose clicks
    // only close or keep the dialog): it never takes the keyboard focus.
    Flex with_tab_stop(bool stop) &&;
    Flex with_overlay(bool overlay) &&;
    // The focus ring of a focused widget inside goes around this one (a field's visible box).
    Flex with_focus_frame() &&;
    Flex with_cross_align(CrossAlign align) &&;
    Flex with_main_align(MainAlign align) &&;

    Flex with_child(std::unique_ptr<orvo_ui::widget::Widget> child) &&;
    template<std::derived_from<orvo_ui::widget::Widget> W> Flex with_child(W child) &&
    {
        return std::move(*this).with_child(std::make_unique<W>(std::move(child)));
    }
    template<std::derived_from<orvo_ui::widget::Widget> W> Flex with_child_if(bool condition, W child) &&
    {
        if (!condition) {
            return std::move(*this);
        }
        return std::move(*this).with_child(std::move(child));
    }

    bool actionable() const { return click_intent_.has_value() || control_.has_value(); }
    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }
    bool dirty() const { return dirty_; }
    const std::optional<orvo_ui::control::ControlBinding>& control() const { return control_; }

    std::string_view widget_name() const override { return "Flex"; }
    std::optional<std::string_view> id() const override;

    void sync(orvo_ui::widget::FrameContext& ctx) override;
    std::expected<orvo_ui::layout::NodeId, orvo_ui::layout::LayoutError> build_layout(
        orvo_ui::layout::LayoutTree& tree, orvo_ui::widget::FrameContext& ctx) override;
    void apply_layout(
        const orvo_ui::layout::LayoutTree& tree, orvo_ui::layout::NodeId node, double x, double y) override;
    void draw(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx) override;
    void draw_with_presence(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx) override;
    orvo_ui::Rect bounds() const override { return bounds_; }

    void handle_event(const orvo_ui::input::Event& event, orvo_ui::widget::EventContext& ctx,
        orvo_ui::layout::NodeId node) override;
    bool wants_pointer_capture() const override;
    bool is_overlay() const override { return overlay_; }
    std::optional<orvo_ui::widget::CursorShape> cursor_shape(orvo_ui::Point point) const override;

    Children children() const override { return children_; }

    bool holds_press() const override { return pressed_; }
    void resume_press() override;
    bool is_focusable() const override { return actionable() && tab_stop_; }
    void set_focus(bool focused) override;
    bool has_focus() const override { return focused_; }
    bool frames_focused_descendant() const override { return focus_frame_; }
    std::optional<orvo_ui::widget::AccessNode> accessibility() const override;
    std::optional<std::string_view> action_title() const override;
    bool perform_action(const orvo_ui::widget::Action& action) override;

    std::optional<orvo_ui::control::ControlInvocation> take_control_invocation() override;
    std::vector<orvo_ui::widget::ControlActionBinding> control_action_bindings() const override;
    void refresh_control_action_availability(const orvo_ui::control::AvailabilityCheck& check) override;

    bool take_structure_dirty() override;
    bool needs_redraw() const override;
    // Its box when its own look changed; else its children's parts.
    void collect_damage(std::vector<orvo_ui::Rect>& damage) const override;
    void mark_drawn() override;
    bool is_layout_dirty() const override;

    // Offers the event to the children of one pass (overlays or the others) in order,
    // stopping once it is handled.
    void dispatch_to_children(const orvo_ui::input::Event& event, orvo_ui::widget::EventContext& ctx,
        std::span<const orvo_ui::layout::NodeId> nodes, bool overlays);

private:
    Flex() = default;

    orvo_ui::layout::Style layout_style(const orvo_ui::theme::Theme& theme) const;
    void draw_children(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx, bool with_presence);
    void set_hovered(bool hovered);

    std::optional<SurfaceStyle> surface_;
    std::optional<SurfaceStyle> hover_surface_;
    std::optional<widgets::UiIntent> click_intent_;
    std::vector<std::unique_ptr<orvo_ui::widget::Widget>> children_;
    std::optional<orvo_ui::control::ControlBinding> control_;
    std::optional<std::string> label_;
    std::optional<std::string> action_title_;
    std::optional<std::string> id_;
    std::optional<float> min_width_;
    std::optional<float> min_height_;
    std::optional<float> max_width_;
    std::optional<float> grid_min_column_;
    SizeSpec width_;
    SizeSpec height_;
    std::array<float, 4> padding_ {}; // left, top, right, bottom
    widgets::IntentQueue intent_queue_;
    orvo_ui::Rect bounds_;
    float gap_ = 0.0f;
    float grow_ = 0.0f;
    float shrink_ = 0.0f;
    bool column_ = false;
    bool wrap_ = false;
    bool block_ = false;
    bool clip_ = false;
    bool capture_pointer_ = false;
    bool solid_to_clicks_ = false;
    bool tab_stop_ = true;
    bool overlay_ = false;
    bool focus_frame_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
    bool focused_ = false;
    bool dirty_ = true;
    CrossAlign cross_align_ = CrossAlign::Center;
    MainAlign main_align_ = MainAlign::Start;
};

} // namespace widgets
