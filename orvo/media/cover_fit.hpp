#pragma once

namespace orvo::media {

// A rectangle in a picture's pixel space.
struct SourceRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const SourceRect&) const = default;
};

// The part of an `image_width` x `image_height` picture that fills a
// `target_width` x `target_height` box when scaled uniformly to cover it: the
// largest centred rectangle with the box's aspect ratio. Scaling it by
// target_width / width fills the box exactly, cutting off the overflow evenly on
// both sides. Empty when either size is not positive.
[[nodiscard]] SourceRect cover_source_rect(
    double image_width, double image_height, double target_width, double target_height);

} // namespace orvo::media
