/*
 * Lays out and draws three wrapped text lines stacked top to bottom: title, channel and meta. The
 * layout leaf calls measure with the width the layout engine offers. measure finds each line's
 * wrapped height at that width, stores where the second and third lines start and returns the
 * total height. draw places the lines at those stored offsets, so they are only right once measure
 * has run.
 */
#include "widgets/large_video_meta.hpp"

#include "orvo/ui/widget/node_rect.hpp"

#include <algorithm>

namespace widgets {

namespace layout = orvo_ui::layout;
namespace text = orvo_ui::text;

namespace {

// Font sizes before the theme scale; kLineHeight is the line spacing as a multiple of the size.
constexpr float kTitleSize = 14.5f;
constexpr float kLineSize = 12.5f;
constexpr float kLineHeight = 1.25f;

text::TextStyle wrapped(float size, float width)
{
    text::TextStyle style;
    style.size = size;
    style.line_height = kLineHeight;
    style.wrap_width = width;
    return style;
}

} // namespace

LargeVideoMeta::LargeVideoMeta(std::string title, std::string channel_line, std::string meta_line)
    : title_(std::move(title))
    , channel_line_(std::move(channel_line))
    , meta_line_(std::move(meta_line))
{ }

std::expected<layout::NodeId, layout::LayoutError> LargeVideoMeta::build_layout(
    layout::LayoutTree& tree, orvo_ui::widget::FrameContext& ctx)
{
    // measure is reached through the leaf's callback, which gets no FrameContext, so the theme
    // scale is kept here for it.
    scale_ = ctx.theme.scale;
    layout::Style style;
    style.size.width = layout::Dimension::percent(1.0f);
    style.flex_grow = 0.0f;
    style.flex_shrink = 0.0f;
    // The tree is rebuilt together with the widgets, so the measure function never
    // outlives the widget it points at.
    text::TextRenderer* renderer = &ctx.text;
    auto node = tree.new_leaf_with_measure(
        style, [this, renderer](const layout::MeasureInput& input) { return measure(input, *renderer); });
    if (node) {
        orvo_ui::widget::register_node(ctx, *node, *this);
    }
    return node;
}

layout::Size LargeVideoMeta::measure(const layout::MeasureInput& input, text::TextRenderer& renderer)
{
    // The width comes from the first of these that applies: the known width, a definite available
    // width, or 1 for min-content, which lets every word break. When none applies, as with a
    // max-content query, 900 is used.
    float width = 900.0f;
    if (input.known_width) {
        width = *input.known_width;
    } else if (input.available_width.is_definite()) {
        width = input.available_width.value;
    } else if (input.available_width.kind == layout::AvailableSpace::Kind::MinContent) {
        width = 1.0f;
    }
    // Keeps the wrap width at least 1, so a zero or negative width never reaches the text
    // measurer.
    width = std::max(width, 1.0f);
    const float k = scale_;
    // The theme scale is applied and the renderer's scale factor is divided out of the font sizes;
    // a zero or negative factor counts as 1.
    const float device = renderer.scale_factor() > 0.0f ? renderer.scale_factor() : 1.0f;
    const float title_height = renderer.measure(title_, wrapped(kTitleSize * k / device, width)).height;
    const float channel_height
        = renderer.measure(channel_line_, wrapped(kLineSize * k / device, width)).height;
    const float meta_height = renderer.measure(meta_line_, wrapped(kLineSize * k / device, width)).height;
    channel_offset_ = 12.0f * k + title_height;
    meta_offset_ = channel_offset_ + channel_height + 8.0f * k;
    height_ = meta_offset_ + meta_height + 18.0f * k;
    return {width, height_};
}

void LargeVideoMeta::apply_layout(const layout::LayoutTree& tree, layout::NodeId node, double x, double y)
{
    orvo_ui::widget::move_bounds(bounds_, dirty_, orvo_ui::widget::node_rect(tree, node, x, y));
}

void LargeVideoMeta::draw(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx)
{
    // As in layout, a NaN or non-positive size draws nothing.
    if (!(bounds_.width() > 0.0) || !(bounds_.height() > 0.0)) {
        return;
    }
    const auto width = static_cast<float>(bounds_.width());
    scene.draw_text(title_, wrapped(kTitleSize, width), {bounds_.x0, bounds_.y0}, ctx.theme.text_primary);
    scene.draw_text(channel_line_, wrapped(kLineSize, width), {bounds_.x0, bounds_.y0 + channel_offset_},
        ctx.theme.text_secondary);
    scene.draw_text(meta_line_, wrapped(kLineSize, width), {bounds_.x0, bounds_.y0 + meta_offset_},
        ctx.theme.text_secondary);
}

} // namespace widgets
