/*
 * Draws a fixed-size round channel avatar: the channel's initials on their own colour, with the
 * image store's picture faded in over them and clipped to a circle. build_layout registers a
 * square leaf that never grows or shrinks, and draw reads the picture slot each frame, so the
 * initials show until the picture arrives and while it fades in. The accessibility node names the
 * image by the initials.
 */
#include "widgets/channel_avatar.hpp"

#include "orvo/ui/widget/avatar.hpp"
#include "orvo/ui/widget/node_rect.hpp"
#include "widgets/first_letters.hpp"

#include <algorithm>

namespace widgets {

namespace layout = orvo_ui::layout;
namespace uiw = orvo_ui::widget;

// The initials are worked out once here; the name itself is not kept.
ChannelAvatar::ChannelAvatar(
    std::shared_ptr<orvo::media::ImageStore> store, std::string url, std::string_view name, float size)
    : PictureWidget(PictureSlot(std::move(store), std::move(url)))
    , initials_(widgets::first_letters(name))
    , size_(size)
{ }

std::expected<layout::NodeId, layout::LayoutError> ChannelAvatar::build_layout(
    layout::LayoutTree& tree, orvo_ui::widget::FrameContext& ctx)
{
    layout::Style style;
    style.size = {layout::Dimension::length(size_), layout::Dimension::length(size_)};
    // Neither growing nor shrinking keeps the avatar at size_ on both axes in a crowded row.
    style.flex_grow = 0.0f;
    style.flex_shrink = 0.0f;
    auto node = tree.new_leaf(style);
    if (node) {
        uiw::register_node(ctx, *node, *this);
    }
    return node;
}

void ChannelAvatar::draw(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx)
{
    // Written as negated comparisons so a NaN width or height also skips drawing.
    if (!(bounds_.width() > 0.0) || !(bounds_.height() > 0.0)) {
        return;
    }
    const auto& picture = picture_.picture();
    const float opacity = picture_opacity(ctx);
    // The initials are painted underneath whenever the picture is missing or not yet fully opaque,
    // so a fading picture shows them through.
    if (!picture || opacity < 1.0f) {
        uiw::Avatar::draw_at(scene, ctx.text, bounds_, initials_, uiw::Avatar::color_for_initials(initials_));
    }
    if (!picture) {
        return;
    }
    // Half the shorter side: bounds of 40 by 30 give a circle of radius 15 about the centre.
    const double radius = std::min(bounds_.width(), bounds_.height()) / 2.0;
    const auto circle = orvo_ui::scene::ClipShape::circle(bounds_.center(), radius);
    scene.push_clip(circle, opacity);
    scene.draw_image(*picture, bounds_, circle);
    scene.pop_clip();
}

std::optional<uiw::AccessNode> ChannelAvatar::accessibility() const
{
    uiw::AccessNode node;
    node.role = uiw::Role::Image;
    node.bounds = bounds_;
    // The node's name is the initials, not the full channel name.
    if (!initials_.empty()) {
        node.name = initials_;
    }
    return node;
}

} // namespace widgets
