#pragma once

#include "orvo/ui/color/color.hpp"

namespace orvo_ui::color {

// WCAG relative luminance of the colour's RGB (alpha is ignored).
double relative_luminance(const Color& color);

// WCAG contrast ratio of two colours, from 1 (none) to 21 (black on white); the order of
// the arguments does not matter.
double contrast_ratio(const Color& a, const Color& b);

// Opaque white or opaque black, whichever contrasts more with the background; white wins
// a tie.
Color readable_text_color(const Color& background);

} // namespace orvo_ui::color
