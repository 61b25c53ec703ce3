#pragma once

#include "orvo/ui/geometry/rect.hpp"
#include "orvo/ui/input/event.hpp"

namespace orvo_ui::widget {

// A point no widget contains: pointer events outside a clipping box are moved there
// before the box's children see them, so that hidden content is never hovered or
// clicked, while a child that tracks a press still learns of the release.
inline constexpr Point kOutsidePoint {-1.0e9, -1.0e9};

// True when the position (device pixels) divided by the scale lies in the rectangle,
// left and top edges inclusive.
inline bool contains_scaled(const Rect& rect, Point position, double scale)
{
    const double x = position.x / scale;
    const double y = position.y / scale;
    return x >= rect.x0 && x < rect.x1 && y >= rect.y0 && y < rect.y1;
}

// The event as the children of a box clipped to `clip` should see it.
inline input::Event clip_pointer_event(const input::Event& event, const Rect& clip, double scale)
{
    const Point* position = input::pointer_position(event);
    if (position == nullptr || contains_scaled(clip, *position, scale)) {
        return event;
    }
    input::Event moved = event;
    std::visit(
        [](auto& e) {
            if constexpr (requires { e.position; }) {
                e.position = kOutsidePoint;
            }
        },
        moved);
    return moved;
}

} // namespace orvo_ui::widget
