/*
 * Plain value geometry in layout pixels: a point and a rectangle held by its four edges, whose
 * helpers derive size, centre, emptiness, insets and offsets straight from those edges without
 * ever reordering them.
 */
#pragma once

#include <algorithm>

namespace orvo_ui {

struct Point {
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const Point&, const Point&) = default;
};

// A rectangle by its edges: left, top, right and bottom, in layout pixels.
struct Rect {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;

    static constexpr Rect from_size(double x, double y, double width, double height)
    {
        return Rect {x, y, x + width, y + height};
    }

    constexpr double width() const { return x1 - x0; }
    constexpr double height() const { return y1 - y0; }
    constexpr Point center() const { return Point {(x0 + x1) / 2.0, (y0 + y1) / 2.0}; }
    // Written with negations so that a NaN edge also counts as empty; any rectangle with x1 <= x0
    // or y1 <= y0 is empty, e.g. {10, 0, 10, 5}.
    constexpr bool is_empty() const { return !(x1 > x0) || !(y1 > y0); }
    // A negative d grows the rectangle; a d beyond half a side crosses the edges, e.g. width 10
    // inset by 6 gives width -2, which is_empty reports.
    constexpr Rect inset(double d) const { return Rect {x0 + d, y0 + d, x1 - d, y1 - d}; }
    constexpr Rect translated(double dx, double dy) const
    {
        return Rect {x0 + dx, y0 + dy, x1 + dx, y1 + dy};
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace orvo_ui
