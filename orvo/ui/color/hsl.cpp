/*
 * Converts HSL to RGB by chroma and hue sector, then rounds each channel to the nearest 8-bit
 * step.
 */
#include "orvo/ui/color/hsl.hpp"

#include <cmath>

namespace orvo_ui::color {

Color from_hsl(double hue, double saturation, double lightness)
{
    const double c = (1.0 - std::abs(2.0 * lightness - 1.0)) * saturation;
    // fmod keeps the hue's sign, so -30 stays -30 here and is shifted to 330.
    double wrapped = std::fmod(hue, 360.0);
    if (wrapped < 0.0) {
        wrapped += 360.0;
    }
    const double hp = wrapped / 60.0;
    const double x = c * (1.0 - std::abs(std::fmod(hp, 2.0) - 1.0));
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    // hp runs from 0 up to 6, and its whole part picks which two channels get c and x.
    if (hp < 1.0) {
        r = c, g = x;
    } else if (hp < 2.0) {
        r = x, g = c;
    } else if (hp < 3.0) {
        g = c, b = x;
    } else if (hp < 4.0) {
        g = x, b = c;
    } else if (hp < 5.0) {
        r = x, b = c;
    } else {
        r = c, b = x;
    }
    // m lifts all channels so lightness sits midway; lightness 0.5 with saturation 1 gives c 1 and
    // m 0.
    const double m = lightness - c / 2.0;
    auto channel = [m](double v) { return static_cast<float>(std::round((v + m) * 255.0) / 255.0); };
    return {channel(r), channel(g), channel(b), 1.0f};
}

} // namespace orvo_ui::color
