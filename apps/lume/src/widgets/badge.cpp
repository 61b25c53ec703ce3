/*
 * Measures a label in semibold type, then draws it on a rounded pill placed from either edge of an
 * anchor point.
 */
#include "widgets/badge.hpp"

#include <string>

namespace widgets {

orvo_ui::Rect draw_badge_text(orvo_ui::scene::Scene& scene, orvo_ui::text::TextRenderer& text,
    std::string_view label, orvo_ui::Point anchor, BadgeAnchor edge, float font_size,
    const orvo_ui::color::Color& fill, const orvo_ui::color::Color& text_color)
{
    orvo_ui::text::TextStyle style;
    style.size = font_size;
    style.weight = orvo_ui::text::FontWeight::Semibold;
    const orvo_ui::text::TextSize size = text.measure(label, style);
    // Six of padding on each side of the measured text.
    const double width = size.width + 12.0;
    const double height = font_size + 6.0;
    // With Right the anchor marks the right edge: anchor.x 100 and a width of 40 put the left edge
    // at 60.
    const double left = edge == BadgeAnchor::Right ? anchor.x - width : anchor.x;
    const orvo_ui::Rect badge = orvo_ui::Rect::from_size(left, anchor.y, width, height);
    scene.fill_rounded_rect(badge, 4.0, fill);
    scene.draw_text(std::string(label), style, {badge.x0 + 6.0, badge.y0 + 3.0}, text_color);
    return badge;
}

} // namespace widgets
