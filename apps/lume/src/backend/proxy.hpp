#pragma once

#include "backend/proxy_stream.hpp"
#include "model/service_endpoints.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// Finds a playable progressive MP4 of a video through public Invidious instances, for
// when no backend can hand over a direct stream.
namespace backend::proxy {

// How long the search may take, and what ends it sooner.
struct ProbeLimits {
    std::chrono::milliseconds attempt_timeout {2500}; // one request, connecting included
    std::chrono::milliseconds deadline {6000}; // no attempt starts after this
    // Once asked to stop (the player or the program no longer wants the stream), the
    // attempt under way ends at once and none follows.
    std::stop_token stop;
};

// "{instance}/latest_version?id={id}&itag={itag}&local=true". Trailing slashes of the
// instance are dropped; the id is percent-encoded so that it cannot change the address.
[[nodiscard]] std::string latest_version_url(
    std::string_view instance, std::string_view video_id, std::uint32_t itag);

// The instances named by ORVO_LUME_INVIDIOUS (comma-separated, trimmed, empty items
// dropped), then the built-in ones of `endpoints`.
[[nodiscard]] std::vector<std::string> instances(
    const model::ServiceEndpoints& endpoints = model::ServiceEndpoints::public_default());

// Asks each instance in turn, 720p before 360p, for the first 2,048 bytes of the video and
// answers the first address that serves them. Blocks the calling thread for at most the
// deadline plus one attempt, and no longer once stopped; every failure only moves on, and
// none is reported. The search's own client, with its short time-out, goes with it.
[[nodiscard]] std::optional<ProxyStream> resolve_stream(
    std::string_view video_id, std::span<const std::string> instance_list, const ProbeLimits& limits = {});

} // namespace backend::proxy
