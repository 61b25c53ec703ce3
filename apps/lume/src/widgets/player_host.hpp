#pragma once

#include "orvo/ui/widget/video_player.hpp"
#include "orvo/ui/widget/widget.hpp"

#include <memory>

namespace widgets {

// The video player the application owns for its whole life, shared with the watch page
// that shows it. UI thread only.
using SharedPlayer = std::shared_ptr<orvo_ui::widget::VideoPlayer>;

// Puts the shared video player into a watch page's tree. The page is rebuilt often and
// cannot own the player, so the host holds a shared handle and forwards the widget
// operations to it, adding only its own layout node, its rectangle and the fixed id by
// which the rest of the application finds the video surface.
class PlayerHost : public orvo_ui::widget::Widget, public orvo_ui::widget::PlayerBridge {
public:
    static constexpr std::string_view kId = "watch_video_surface";

    // `player` must not be null; `height` is the surface's height in layout pixels.
    PlayerHost(SharedPlayer player, float height);

    const SharedPlayer& player() const { return player_; }

    std::string_view widget_name() const override { return "PlayerHost"; }
    std::optional<std::string_view> id() const override { return kId; }
    const orvo_ui::widget::PlayerBridge* as_player_bridge() const override { return this; }
    orvo_ui::widget::PlayerBridge* as_player_bridge_mut() override { return this; }

    void sync(orvo_ui::widget::FrameContext& ctx) override;
    std::expected<orvo_ui::layout::NodeId, orvo_ui::layout::LayoutError> build_layout(
        orvo_ui::layout::LayoutTree& tree, orvo_ui::widget::FrameContext& ctx) override;
    void apply_layout(
        const orvo_ui::layout::LayoutTree& tree, orvo_ui::layout::NodeId node, double x, double y) override;
    void draw(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx) override;
    orvo_ui::Rect bounds() const override { return bounds_; }

    void handle_event(const orvo_ui::input::Event& event, orvo_ui::widget::EventContext& ctx,
        orvo_ui::layout::NodeId node) override;
    std::optional<orvo_ui::widget::CursorShape> cursor_shape(orvo_ui::Point point) const override;
    std::optional<orvo_ui::widget::AccessNode> accessibility() const override;
    std::vector<orvo_ui::widget::AccessNode> accessibility_parts() const override;
    bool perform_part_action(std::size_t part, const orvo_ui::widget::Action& action) override;

    bool is_focusable() const override { return true; }
    void set_focus(bool focused) override;
    bool has_focus() const override;

    bool needs_animation_frame() const override;
    // The player's own: its controls' hiding and its stream's stall deadline.
    std::optional<orvo_ui::widget::Deadline> next_wake_deadline() const override;
    bool needs_redraw() const override;
    void collect_damage(std::vector<orvo_ui::Rect>& damage) const override;
    void mark_drawn() override;
    bool is_layout_dirty() const override { return false; }

    std::optional<bool> toggle_state() const override;
    void set_toggle_state(bool on) override;
    // A constant answer: the page's host does not report the picture's size.
    orvo_ui::widget::PlayerDimensions dimensions() const override { return {1, 0, false}; }

private:
    SharedPlayer player_;
    std::optional<orvo_ui::layout::NodeId> node_;
    orvo_ui::Rect bounds_;
    float height_;
};

} // namespace widgets
