#pragma once

#include "backend/ytdlp/json.hpp"
#include "model/service_endpoints.hpp"
#include "model/video.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace backend::ytdlp {

// A `Video` from one yt-dlp video object (a flat entry or printed fields). Missing fields fall
// back to empty texts and zeros; the thumbnail falls back to the id's default address.
// `today` is the day number that the published text is measured from.
[[nodiscard]] model::Video video_from_json(const Json& value, std::string_view category, std::int64_t today,
    const model::ServiceEndpoints& endpoints = model::ServiceEndpoints::public_default());

// The same, measured from today by the system clock.
[[nodiscard]] model::Video video_from_json(const Json& value, std::string_view category,
    const model::ServiceEndpoints& endpoints = model::ServiceEndpoints::public_default());

// The videos of the "entries" array, in order; elements without a non-empty "id" are left out.
[[nodiscard]] std::vector<model::Video> entries(const Json& value, std::string_view category,
    const model::ServiceEndpoints& endpoints = model::ServiceEndpoints::public_default());

// The "url" of the "thumbnails" entry with the highest width × height + preference among those
// with a URL; the later entry wins a tie. Empty when there is none.
[[nodiscard]] std::string best_thumbnail(const Json& value);

// A duration in seconds as whole seconds: the fraction dropped, negatives 0, capped at 32 bits.
[[nodiscard]] std::uint32_t whole_seconds(double seconds);

} // namespace backend::ytdlp
