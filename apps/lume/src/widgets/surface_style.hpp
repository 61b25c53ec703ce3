#pragma once

#include "orvo/ui/color/color.hpp"

#include <optional>

namespace widgets {

// A painted box: an optional fill, an optional border and rounded corners.
struct SurfaceStyle {
    struct Border {
        double width = 1.0;
        orvo_ui::color::Color color;
        friend bool operator==(const Border&, const Border&) = default;
    };

    std::optional<Border> border;
    double radius = 0.0;
    std::optional<orvo_ui::color::Color> fill;

    friend bool operator==(const SurfaceStyle&, const SurfaceStyle&) = default;
};

} // namespace widgets
