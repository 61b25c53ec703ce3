/*
 * Records outline elements into one vector and measures a box that holds them, with builders for
 * rounded rectangles and circles. Each builder method appends exactly one Element and returns the
 * path itself, so calls chain.
 */
#include "orvo/ui/scene/path.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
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
    // The arc packs its five numbers into three points: centre in p[0], radius and start angle in
    // p[1], end angle in p[2].x, with p[2].y left at zero.
    elements_.push_back({Element::Kind::Arc, {{cx, cy}, {radius, from_angle}, {to_angle, 0.0}}});
    return *this;
}

Path& Path::close()
{
    elements_.push_back({Element::Kind::Close, {}});
    return *this;
}

Rect Path::bounds() const
{
    if (elements_.empty()) {
        return Rect {};
    }
    // Starts inverted, minimum at +infinity and maximum at -infinity, so the first grow sets the
    // box outright.
    Rect box {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    auto grow = [&box](double x0, double y0, double x1, double y1) {
        box.x0 = std::min(box.x0, x0);
        box.y0 = std::min(box.y0, y0);
        box.x1 = std::max(box.x1, x1);
        box.y1 = std::max(box.y1, y1);
    };
    for (const Element& e : elements_) {
        switch (e.kind) {
        case Element::Kind::MoveTo:
        case Element::Kind::LineTo:
            grow(e.p[0].x, e.p[0].y, e.p[0].x, e.p[0].y);
            break;
        case Element::Kind::CurveTo:
            for (const Point& p : e.p) {
                grow(p.x, p.y, p.x, p.y);
            }
            break;
        // The whole circle's square is used whatever the angles, so the box can be larger than a
        // partial arc; abs keeps a negative radius from giving an inverted box.
        case Element::Kind::Arc: {
            const double r = std::abs(e.p[1].x);
            grow(e.p[0].x - r, e.p[0].y - r, e.p[0].x + r, e.p[0].y + r);
            break;
        }
        case Element::Kind::Close:
            break;
        }
    }
    // A path of Close elements alone never grows the box, which stays inverted; it is then
    // reported empty, the same as a path with no elements.
    return box.x0 <= box.x1 ? box : Rect {};
}

Path Path::rounded_rect(const Rect& rect, double radius)
{
    // Clamped to half the shorter side so the corner arcs cannot overlap: a 100x40 rectangle asked
    // for radius 30 gets r = 20, and a negative radius becomes 0.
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
    // Corners go top-right, bottom-right, bottom-left, top-left, each a quarter turn continuing
    // the last, from -pi/2 through to 3pi/2.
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
