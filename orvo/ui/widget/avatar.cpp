/*
 * Draws a filled circle with the initials centred in white, measured first to offset them by half
 * their size.
 */
#include "orvo/ui/widget/avatar.hpp"

#include "orvo/base/fnv.hpp"
#include "orvo/ui/color/hsl.hpp"

#include <algorithm>
#include <cmath>

namespace orvo_ui::widget {

color::Color Avatar::color_for_initials(std::string_view initials)
{
    const std::uint32_t hash = orvo::fnv1a32(initials);
    // The hash modulo 360 picks the hue under fixed saturation and lightness.
    return color::from_hsl(static_cast<double>(hash % 360u), 0.5, 0.38);
}

void Avatar::draw_at(scene::Scene& scene, text::TextRenderer& text, const Rect& rect,
    std::string_view initials, const color::Color& color)
{
    if (rect.is_empty()) {
        return;
    }
    const double radius = std::min(rect.width(), rect.height()) / 2.0;
    const Point center = rect.center();
    scene.fill_circle(center, radius, color);
    if (initials.empty()) {
        return;
    }
    text::TextStyle style;
    // 0.8 of the radius, at least 6: radius 20 gives size 16, radius 5 gives 4, raised to 6.
    style.size = static_cast<float>(std::max(radius * 0.8, 6.0));
    style.weight = text::FontWeight::Semibold;
    const text::TextSize size = text.measure(initials, style);
    scene.draw_text(std::string(initials), style, {center.x - size.width / 2.0, center.y - size.height / 2.0},
        color::Color::white());
}

} // namespace orvo_ui::widget
