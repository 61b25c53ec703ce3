/*
 * Paints a SurfaceStyle box: the fill first, then the border over it.
 */
#include "widgets/paint_frame.hpp"

#include <algorithm>

namespace widgets {

void paint_frame(orvo_ui::scene::Scene& scene, const orvo_ui::Rect& bounds, const SurfaceStyle& surface)
{
    if (surface.fill) {
        scene.fill_rounded_rect(bounds, surface.radius, *surface.fill);
    }
    if (surface.border) {
        const double w = surface.border->width;
        // Insetting by half the width keeps the stroke, centred on the inset path, inside bounds;
        // a width of 2 insets by 1 and turns a radius of 8 into 7, floored at 0.
        scene.stroke_rounded_rect(
            bounds.inset(w / 2.0), std::max(surface.radius - w / 2.0, 0.0), w, surface.border->color, 4.0);
    }
}

} // namespace widgets
