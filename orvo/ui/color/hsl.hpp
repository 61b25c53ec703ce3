#pragma once

#include "orvo/ui/color/color.hpp"

namespace orvo_ui::color {

// HSL (hue in degrees, any value taken modulo 360; saturation and lightness from 0 to 1)
// as an opaque colour, each channel rounded to 8 bits.
[[nodiscard]] Color from_hsl(double hue, double saturation, double lightness);

} // namespace orvo_ui::color
