#pragma once

#include "orvo/ui/widget/widget.hpp"
#include "widgets/intent_queue.hpp"
#include "widgets/ui_intent.hpp"

#include <optional>
#include <string>

namespace widgets {

// An on/off switch that shows a state the application owns. It never changes the state
// itself: a click (a primary press and release both on it), Space or Enter while focused,
// or the activation or toggle action pushes its intent, and the application rebuilds the
// tree with the new state.
class Switch : public orvo_ui::widget::Widget {
public:
    Switch(widgets::UiIntent intent, widgets::IntentQueue queue, bool on);

    Switch with_label(std::string label) &&;
    Switch with_id(std::string id) &&;

    bool on() const { return on_; }
    bool hovered() const { return hovered_; }
    bool dirty() const { return dirty_; }

    std::string_view widget_name() const override { return "Switch"; }
    std::optional<std::string_view> id() const override;

    std::expected<orvo_ui::layout::NodeId, orvo_ui::layout::LayoutError> build_layout(
        orvo_ui::layout::LayoutTree& tree, orvo_ui::widget::FrameContext& ctx) override;
    void apply_layout(
        const orvo_ui::layout::LayoutTree& tree, orvo_ui::layout::NodeId node, double x, double y) override;
    void draw(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx) override;
    orvo_ui::Rect bounds() const override { return bounds_; }

    void handle_event(const orvo_ui::input::Event& event, orvo_ui::widget::EventContext& ctx,
        orvo_ui::layout::NodeId node) override;
    std::optional<orvo_ui::widget::CursorShape> cursor_shape(orvo_ui::Point point) const override;
    bool perform_action(const orvo_ui::widget::Action& action) override;
    std::optional<orvo_ui::widget::AccessNode> accessibility() const override;

    bool holds_press() const override { return pressed_; }
    void resume_press() override { pressed_ = true; }
    bool is_focusable() const override { return true; }
    void set_focus(bool focused) override;
    bool has_focus() const override { return focused_; }

    bool needs_redraw() const override { return dirty_; }
    void mark_drawn() override { dirty_ = false; }
    bool is_layout_dirty() const override { return bounds_ == orvo_ui::Rect {}; }

private:
    widgets::UiIntent intent_;
    std::optional<std::string> id_;
    std::optional<std::string> label_;
    widgets::IntentQueue intent_queue_;
    orvo_ui::Rect bounds_;
    bool on_ = false;
    bool hovered_ = false;
    bool pressed_ = false; // a primary press began on it
    bool focused_ = false;
    bool dirty_ = true;
};

} // namespace widgets
