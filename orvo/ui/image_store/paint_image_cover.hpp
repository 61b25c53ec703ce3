#pragma once

#include "orvo/ui/geometry/rect.hpp"
#include "orvo/ui/scene/image.hpp"
#include "orvo/ui/scene/scene.hpp"

namespace orvo_ui::image_store {

// Records a decoded picture scaled to cover the bounds: scaled by the larger of the two
// ratios of bounds to picture, centred, and cropped evenly on the axis that overflows.
// The picture is clipped to the rectangle of the bounds with rounded corners of the
// radius; a radius of 0 keeps square corners, and one beyond half the smaller side makes
// the short ends fully round. Empty bounds record nothing.
void paint_image_cover(scene::Scene& scene, const scene::Image& image, const Rect& bounds, double radius);

} // namespace orvo_ui::image_store
