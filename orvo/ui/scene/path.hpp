#pragma once

#include "orvo/ui/geometry/rect.hpp"

#include <cstdint>
#include <vector>

namespace orvo_ui::scene {

// A vector outline made of lines, cubic curves and arcs, in layout pixels.
class Path {
public:
    struct Element {
        enum class Kind : std::uint8_t { MoveTo, LineTo, CurveTo, Arc, Close };
        Kind kind;
        // MoveTo/LineTo: p[0]; CurveTo: p[0], p[1], p[2]; Arc: centre p[0], radius p[1].x,
        // angles p[1].y to p[2].x (radians, clockwise on screen).
        Point p[3];
    };

    Path& move_to(double x, double y);
    Path& line_to(double x, double y);
    Path& curve_to(double x1, double y1, double x2, double y2, double x, double y);
    Path& arc(double cx, double cy, double radius, double from_angle, double to_angle);
    Path& close();

    static Path rounded_rect(const Rect& rect, double radius);
    static Path circle(Point center, double radius);

    // A box that holds the whole outline: the hull of its points, with each arc's full
    // circle. Empty (all zero) for an empty path.
    Rect bounds() const;

    const std::vector<Element>& elements() const { return elements_; }
    bool empty() const { return elements_.empty(); }

private:
    std::vector<Element> elements_;
};

} // namespace orvo_ui::scene
