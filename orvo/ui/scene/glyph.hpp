#pragma once

#include "orvo/ui/geometry/rect.hpp"
#include "orvo/ui/icon/icon.hpp"
#include "orvo/ui/scene/path.hpp"

namespace orvo_ui::scene {

// The outline of an icon fitted into a square box: the parts drawn as strokes (round
// caps, a line width of box / 12) and the parts filled.
struct Glyph {
    scene::Path stroke;
    scene::Path fill;
    double stroke_width = 0.0;
};

Glyph glyph(icon::Icon icon, const Rect& box);

} // namespace orvo_ui::scene
