#pragma once

#include "orvo/ui/color/color.hpp"
#include "orvo/ui/geometry/rect.hpp"

#include <variant>

namespace orvo_ui::scene {

// A linear gradient between two colours, from one point to another.
struct LinearGradient {
    Point from;
    Point to;
    color::Color from_color;
    color::Color to_color;
};

using Paint = std::variant<color::Color, LinearGradient>;

} // namespace orvo_ui::scene
