#pragma once

#include "model/sponsor_category.hpp"

#include <cstdint>
#include <string>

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

} // namespace model
