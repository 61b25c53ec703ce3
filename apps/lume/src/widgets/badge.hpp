#pragma once

#include "orvo/ui/color/color.hpp"
#include "orvo/ui/geometry/rect.hpp"
#include "orvo/ui/scene/scene.hpp"
#include "orvo/ui/text/text_renderer.hpp"

#include <string_view>

namespace widgets {

// Which edge of a badge the anchor point gives.
enum class BadgeAnchor { Left, Right };

// Draws a small badge, such as a thumbnail's duration: a pill of radius 4 as wide as the
// text plus 12 and as high as the font size plus 6, with its top at `anchor.y` and its
// left (or right) edge at `anchor.x`, filled with `fill`, the text 6 in from its left
// edge and 3 down from its top. Answers the badge's rectangle.
orvo_ui::Rect draw_badge_text(orvo_ui::scene::Scene& scene, orvo_ui::text::TextRenderer& text,
    std::string_view label, orvo_ui::Point anchor, BadgeAnchor edge, float font_size,
    const orvo_ui::color::Color& fill, const orvo_ui::color::Color& text_color);

} // namespace widgets
