#pragma once

#include "community/service_error.hpp"
#include "model/segment.hpp"
#include "model/service_endpoints.hpp"
#include "orvo/base/json/value.hpp"
#include "orvo/net/http/client.hpp"

#include <expected>
#include <string_view>
#include <vector>

namespace api {

// Asks the segment service for every category's segments of a video, sorted by start.
// A 404 means the service knows none and answers an empty list. Blocks the calling thread.
[[nodiscard]] std::expected<std::vector<model::Segment>, ServiceError> fetch_segments(
    const orvo::net::http::Client& client, std::string_view video_id,
    const model::ServiceEndpoints& endpoints);

// Reads the service's array of segments, skipping malformed elements and dropping (with a
// log line) those whose bounds cannot be played (see `model::has_playable_bounds`), and
// sorts them by start (equal starts keep the service's order). Anything but an array gives
// no segments.
[[nodiscard]] std::vector<model::Segment> parse_segments(const orvo::json::Value& body);

} // namespace api
