#pragma once

#include "orvo/media/stream_failure.hpp"

#include <cstdint>
#include <string>
#include <variant>

namespace orvo::media {

struct BufferingEvent {
    int percent = 0;
};

struct DurationEvent {
    std::int64_t ms = 0;
};

// The stream stopped; only the first failure of a stream is reported.
using ErrorEvent = StreamFailure;

// The first picture of the opened source has arrived.
struct FirstFrameEvent {
    int width = 0;
    int height = 0;
};

struct EndOfStreamEvent { };

// What `MediaEngine::poll` reports, in the order it happened.
using MediaEvent = std::variant<BufferingEvent, DurationEvent, ErrorEvent, FirstFrameEvent, EndOfStreamEvent>;

} // namespace orvo::media
