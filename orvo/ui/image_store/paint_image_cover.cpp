/*
 * Records a picture clipped to its bounds, with rounded corners when the radius is positive, and
 * records nothing for empty bounds.
 */
#include "orvo/ui/image_store/paint_image_cover.hpp"

namespace orvo_ui::image_store {

void paint_image_cover(scene::Scene& scene, const scene::Image& image, const Rect& bounds, double radius)
{
    if (bounds.is_empty()) {
        return;
    }
    const scene::ClipShape clip
        = radius > 0.0 ? scene::ClipShape::rounded(bounds, radius) : scene::ClipShape::rectangle(bounds);
    scene.draw_image(image, bounds, clip);
}

} // namespace orvo_ui::image_store
