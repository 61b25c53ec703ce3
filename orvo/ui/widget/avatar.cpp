#include "orvo/ui/widget/avatar.hpp"

#include "orvo/base/fnv.hpp"

#include <algorithm>
#include <cmath>

namespace orvo_ui::widget {

namespace {

color::Color from_hsl(double h, double s, double l)
{
    const double c = (1.0 - std::abs(2.0 * l - 1.0)) * s;
    const double hp = h / 60.0;
    const double x = c * (1.0 - std::abs(std::fmod(hp, 2.0) - 1.0));
    double r = 0.0, g = 0.0, b = 0.0;
    if (hp < 1) {
        r = c, g = x;
    } else if (hp < 2) {
        r = x, g = c;
    } else if (hp < 3) {
        g = c, b = x;
    } else if (hp < 4) {
        g = x, b = c;
    } else if (hp < 5) {
        r = x, b = c;
    } else {
        r = c, b = x;
    }
    const double m = l - c / 2.0;
    return {static_cast<float>(r + m), static_cast<float>(g + m), static_cast<float>(b + m), 1.0f};
}

} // namespace

color::Color Avatar::color_for_initials(std::string_view initials)
{
    const std::uint32_t hash = orvo::fnv1a32(initials);
    return from_hsl(static_cast<double>(hash % 360u), 0.5, 0.38);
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
    style.size = static_cast<float>(std::max(radius * 0.8, 6.0));
    style.weight = text::FontWeight::Semibold;
    const text::TextSize size = text.measure(initials, style);
    scene.draw_text(std::string(initials), style, {center.x - size.width / 2.0, center.y - size.height / 2.0},
        color::Color::white());
}

} // namespace orvo_ui::widget
