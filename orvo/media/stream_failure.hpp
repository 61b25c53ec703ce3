#pragma once

#include <cstdint>
#include <string>

namespace orvo::media {

// Why a stream stopped, as far as the engine can tell from its HTTP source's answers and
// GStreamer's errors.
enum class StreamFailureKind : std::uint8_t {
    Unreachable, // no answer at all: refused, no route, unknown host, a failed TLS handshake
    NotFound, // 404 or 410
    Denied, // 401 or 403
    Refused, // another 4xx answer
    ServerError, // a 5xx answer
    CutOff, // the connection broke after the stream had begun
    Stalled, // nothing moved for the engine's stall time
    Unplayable, // what came is no stream this engine can play
    Other,
};

struct StreamFailure {
    StreamFailureKind kind = StreamFailureKind::Other;
    // The HTTP status of the answer that ended the stream; 0 when there was none.
    int http_status = 0;
    // The engine's own words, for the log rather than the screen.
    std::string message;

    bool operator==(const StreamFailure&) const = default;
};

} // namespace orvo::media
