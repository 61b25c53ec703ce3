/*
 * Picks a border colour by moving each channel 14% of the way toward white on fills darker than
 * luminance 0.18, otherwise toward black.
 */
#include "orvo/ui/surface/edge.hpp"

#include "orvo/ui/color/contrast.hpp"

namespace orvo_ui::surface {

color::Color edge_on(const color::Color& fill)
{
    constexpr float kMix = 0.14f;
    const bool dark = color::relative_luminance(fill) < 0.18;
    const float target = dark ? 1.0f : 0.0f;
    // On a dark fill a channel of 0.1 becomes 0.1 + 0.9 × 0.14 = 0.226.
    auto mix = [&](float c) { return c + (target - c) * kMix; };
    return color::Color {mix(fill.r), mix(fill.g), mix(fill.b), fill.a};
}

} // namespace orvo_ui::surface
