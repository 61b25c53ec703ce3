#pragma once

#include "orvo/ui/geometry/rect.hpp"
#include "orvo/ui/scene/scene.hpp"
#include "widgets/surface_style.hpp"

namespace widgets {

// Fills the rounded rectangle and strokes its border inside the rectangle.
void paint_frame(orvo_ui::scene::Scene& scene, const orvo_ui::Rect& bounds, const SurfaceStyle& surface);

} // namespace widgets
