/*
 * Computes the centred crop of a picture whose aspect matches the box, for scaling that covers the
 * box without distortion.
 */
#include "orvo/media/cover_fit.hpp"

#include <cmath>

namespace orvo::media {

SourceRect cover_source_rect(
    double image_width, double image_height, double target_width, double target_height)
{
    const bool usable = image_width > 0 && image_height > 0 && target_width > 0 && target_height > 0
        && std::isfinite(image_width * image_height * target_width * target_height);
    if (!usable) {
        return {};
    }
    const double target_aspect = target_width / target_height;
    if (image_width / image_height > target_aspect) {
        // Wider than the box: keep the full height, cut the sides.
        const double width = image_height * target_aspect;
        // For a 1920 x 1080 picture and a square box, width is 1080 and x is 420, giving {420, 0,
        // 1080, 1080}.
        return {(image_width - width) / 2, 0, width, image_height};
    }
    const double height = image_width / target_aspect;
    return {0, (image_height - height) / 2, image_width, height};
}

} // namespace orvo::media
