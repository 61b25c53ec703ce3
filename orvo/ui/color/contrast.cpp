/*
 * Computes WCAG luminance from linearised sRGB channels, then a contrast ratio from two
 * luminances, and picks white or black text by comparing the two ratios.
 */
#include "orvo/ui/color/contrast.hpp"

#include <algorithm>
#include <cmath>

namespace orvo_ui::color {

namespace {

double linear(float channel)
{
    const double c = std::clamp(static_cast<double>(channel), 0.0, 1.0);
    // Channels are clamped first, so out-of-range floats count as 0 or 1.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double relative_luminance(const Color& color)
{
    return 0.2126 * linear(color.r) + 0.7152 * linear(color.g) + 0.0722 * linear(color.b);
}

double contrast_ratio(const Color& a, const Color& b)
{
    const double la = relative_luminance(a);
    const double lb = relative_luminance(b);
    // Example: white (1.0) against black (0.0) gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color readable_text_color(const Color& background)
{
    const double with_white = contrast_ratio(Color::white(), background);
    const double with_black = contrast_ratio(Color::black(), background);
    return with_white >= with_black ? Color::white() : Color::black();
}

} // namespace orvo_ui::color
