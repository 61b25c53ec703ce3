// libFuzzer target: the reader of the segment service's answer. Whatever JSON text the
// service (or anyone in its place) sends, the reader keeps only segments that can be played
// through, no more than the answer holds, sorted by start.

#include "community/logger.hpp"
#include "community/segments.hpp"
#include "model/segment.hpp"
#include "orvo/base/json/parse.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every dropped segment is logged; the fuzzer's output is not the place for it.
    api::logger()->set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto body = orvo::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!body)
        return 0;
    const auto segments = api::parse_segments(*body);
    check(segments.empty() || (body->is_array() && segments.size() <= body->items().size()));
    for (const model::Segment& segment : segments)
        check(model::has_playable_bounds(segment));
    check(std::ranges::is_sorted(segments, {}, &model::Segment::start));
    return 0;
}
