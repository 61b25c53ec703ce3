/*
 * Forwards each widget and player-bridge call of a watch page's video slot to the shared player,
 * keeping only its own leaf node, its last rectangle and the height it asks for. build_layout
 * makes and registers the node, apply_layout records the rectangle and then passes the same node
 * and origin on, and from there the player draws, handles events, reports its frame needs and
 * answers for accessibility.
 */
#include "widgets/player_host.hpp"

#include "orvo/ui/widget/node_rect.hpp"

namespace widgets {

namespace layout = orvo_ui::layout;
namespace uiw = orvo_ui::widget;

PlayerHost::PlayerHost(SharedPlayer player, float height)
    : player_(std::move(player))
    , height_(height)
{ }

void PlayerHost::sync(orvo_ui::widget::FrameContext& ctx)
{
    player_->sync(ctx);
}

std::expected<layout::NodeId, layout::LayoutError> PlayerHost::build_layout(
    layout::LayoutTree& tree, orvo_ui::widget::FrameContext& ctx)
{
    layout::Style style;
    // Full width and a fixed height, with growing and shrinking off, so the surface keeps its
    // height whatever the page's column does.
    style.size = {layout::Dimension::percent(1.0f), layout::Dimension::length(height_)};
    style.flex_grow = 0.0f;
    style.flex_shrink = 0.0f;
    auto node = tree.new_leaf(style);
    if (node) {
        // Only a leaf the tree made is registered and stored; a failed one is returned to the
        // caller as the error.
        uiw::register_node(ctx, *node, *this);
        node_ = *node;
    }
    return node;
}

void PlayerHost::apply_layout(const layout::LayoutTree& tree, layout::NodeId node, double x, double y)
{
    // A node the tree does not hold keeps the previous bounds, but the player still gets the
    // layout call.
    if (const auto rect = orvo_ui::widget::node_rect(tree, node, x, y)) {
        bounds_ = *rect;
    }
    player_->apply_layout(tree, node, x, y);
}

void PlayerHost::draw(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx)
{
    player_->draw(scene, ctx);
}

void PlayerHost::handle_event(const orvo_ui::input::Event& event, uiw::EventContext& ctx, layout::NodeId node)
{
    player_->handle_event(event, ctx, node);
}

std::optional<uiw::CursorShape> PlayerHost::cursor_shape(orvo_ui::Point point) const
{
    return player_->cursor_shape(point);
}

std::optional<uiw::AccessNode> PlayerHost::accessibility() const
{
    return player_->accessibility();
}

std::vector<uiw::AccessNode> PlayerHost::accessibility_parts() const
{
    return player_->accessibility_parts();
}

bool PlayerHost::perform_part_action(std::size_t part, const uiw::Action& action)
{
    return player_->perform_part_action(part, action);
}

void PlayerHost::set_focus(bool focused)
{
    player_->set_focus(focused);
}

bool PlayerHost::has_focus() const
{
    // The host keeps no focus flag of its own: set_focus and has_focus both go to the player, so
    // its state is the one answer.
    return player_->state().focused;
}

std::optional<orvo_ui::widget::Deadline> PlayerHost::next_wake_deadline() const
{
    return player_->next_wake_deadline();
}

bool PlayerHost::needs_animation_frame() const
{
    return player_->needs_animation_frame();
}

bool PlayerHost::needs_redraw() const
{
    return player_->needs_redraw();
}

void PlayerHost::collect_damage(std::vector<orvo_ui::Rect>& damage) const
{
    player_->collect_damage(damage);
}

void PlayerHost::mark_drawn()
{
    player_->mark_drawn();
}

std::optional<bool> PlayerHost::toggle_state() const
{
    return player_->toggle_state();
}

void PlayerHost::set_toggle_state(bool on)
{
    player_->set_toggle_state(on);
}

} // namespace widgets
