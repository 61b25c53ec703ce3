#pragma once

#include "model/sponsor_category.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace model {

// One skippable stretch of a video, as the segment service reports it.
struct Segment {
    SponsorCategory category = SponsorCategory::Sponsor;
    double start = 0.0; // seconds from the beginning
    double end = 0.0; // seconds from the beginning
    std::int64_t votes = 0; // may be negative

    friend bool operator==(const Segment&, const Segment&) = default;
};

void debug_fmt(std::string& out, const Segment& segment);

// Whether a segment's bounds can be played: both finite and 0 <= start < end.
[[nodiscard]] bool has_playable_bounds(const Segment& segment);

// Fits segments to a video `duration` seconds long: a segment that starts at or after the
// end of the video is taken out, an end past it is moved to it. Answers the segments taken
// out, in their order.
std::vector<Segment> fit_segments_to_duration(std::vector<Segment>& segments, double duration);

} // namespace model
