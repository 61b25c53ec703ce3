#include "orvo/ui/scene/path.hpp"

#include <algorithm>
#include <numbers>

namespace orvo_ui::scene {

Path& Path::move_to(double x, double y)
{
    elements_.push_back({Element::Kind::MoveTo, {{x, y}, {}, {}}});
    return *this;
}

Path& Path::line_to(double x, double y)
{
    elements_.push_back({Element::Kind::LineTo, {{x, y}, {}, {}}});
    return *this;
}

Path& Path::curve_to(double x1, double y1, double x2, double y2, double x, double y)
{
    elements_.push_back({Element::Kind::CurveTo, {{x1, y1}, {x2, y2}, {x, y}}});
    return *this;
}

Path& Path::arc(double cx, double cy, double radius, double from_angle, double to_angle)
{
    elements_.push_back({Element::Kind::Arc, {{cx, cy}, {radius, from_angle}, {to_angle, 0.0}}});
    return *this;
}

Path& Path::close()
{
    elements_.push_back({Element::Kind::Close, {}});
    return *this;
}

Path Path::rounded_rect(const Rect& rect, double radius)
{
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2.0);
    constexpr double pi = std::numbers::pi;
    Path path;
    if (r <= 0.0) {
        path.move_to(rect.x0, rect.y0)
            .line_to(rect.x1, rect.y0)
            .line_to(rect.x1, rect.y1)
            .line_to(rect.x0, rect.y1);
        path.close();
        return path;
    }
    path.arc(rect.x1 - r, rect.y0 + r, r, -pi / 2.0, 0.0);
    path.arc(rect.x1 - r, rect.y1 - r, r, 0.0, pi / 2.0);
    path.arc(rect.x0 + r, rect.y1 - r, r, pi / 2.0, pi);
    path.arc(rect.x0 + r, rect.y0 + r, r, pi, 3.0 * pi / 2.0);
    path.close();
    return path;
}

Path Path::circle(Point center, double radius)
{
    Path path;
    path.arc(center.x, center.y, radius, 0.0, 2.0 * std::numbers::pi);
    path.close();
    return path;
}

} // namespace orvo_ui::scene
