#include "app/skip_pass.hpp"

#include <algorithm>

namespace app {
namespace {

bool same_segment(const model::Segment& a, const model::Segment& b)
{
    return a.category == b.category && a.start == b.start;
}

} // namespace

void SkipPass::follow(std::string_view video_id, double position)
{
    if (video_ != video_id) {
        video_ = video_id;
        skipped_.clear();
        return;
    }
    std::erase_if(skipped_,
        [position](const model::Segment& segment) { return position < segment.start || position <= 0.0; });
}

void SkipPass::reset()
{
    video_.clear();
    skipped_.clear();
}

bool SkipPass::skipped(const model::Segment& segment) const
{
    return std::ranges::any_of(
        skipped_, [&](const model::Segment& done) { return same_segment(done, segment); });
}

void SkipPass::mark_skipped(const model::Segment& segment)
{
    if (!skipped(segment)) {
        skipped_.push_back(segment);
    }
}

} // namespace app
