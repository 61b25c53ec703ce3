/*
 * Formats a segment for debugging, decides whether its bounds are playable, and fits a list of
 * segments to a video's length. Fitting edits the list in place and hands back the segments it
 * removed.
 */
#include "model/segment.hpp"

#include "orvo/base/debug.hpp"

#include <algorithm>
#include <cmath>

namespace model {

void debug_fmt(std::string& out, const Segment& segment)
{
    orvo::debug::Struct(out, "Segment")
        .field("category", segment.category)
        .field("start", segment.start)
        .field("end", segment.end)
        .field("votes", segment.votes)
        .finish();
}

bool has_playable_bounds(const Segment& segment)
{
    // A NaN or infinite bound fails `isfinite`, and a zero-length segment fails `start < end`.
    return std::isfinite(segment.start) && std::isfinite(segment.end) && segment.start >= 0.0
        && segment.start < segment.end;
}

std::vector<Segment> fit_segments_to_duration(std::vector<Segment>& segments, double duration)
{
    std::vector<Segment> removed;
    // With a duration that is not finite or not positive, the list is left untouched and nothing
    // is reported removed.
    if (!std::isfinite(duration) || duration <= 0.0) {
        return removed;
    }
    std::erase_if(segments, [&](const Segment& segment) {
        // With duration 100: a 100–120 segment is removed, 90–130 is kept with its end moved to
        // 100, and 50–60 is unchanged.
        if (segment.start < duration) {
            return false;
        }
        removed.push_back(segment);
        return true;
    });
    for (Segment& segment : segments) {
        segment.end = std::min(segment.end, duration);
    }
    return removed;
}

} // namespace model
