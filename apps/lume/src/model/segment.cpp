#include "model/segment.hpp"

#include "orvo/base/debug.hpp"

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

} // namespace model
