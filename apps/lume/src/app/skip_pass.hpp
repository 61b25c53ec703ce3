#pragma once

#include "model/segment.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace app {

// The segments of the video on screen skipped in the current pass through it, so that each
// is skipped once. A skipped segment is due again only once the position is back before its
// start, or back at the very beginning (a segment that starts there has no "before").
// Segments are told apart by category and start: fitting a segment to the stream's duration
// moves its end, never its start.
class SkipPass {
public:
    // Follows the position of `video_id`: another video starts a new pass, and segments the
    // position is now before are due again.
    void follow(std::string_view video_id, double position);
    // Starts a new pass: every segment is due again.
    void reset();
    [[nodiscard]] bool skipped(const model::Segment& segment) const;
    void mark_skipped(const model::Segment& segment);

private:
    std::string video_;
    std::vector<model::Segment> skipped_;
};

} // namespace app
