#pragma once

#include "community/service_error.hpp"
#include "model/service_endpoints.hpp"
#include "orvo/base/json/value.hpp"
#include "orvo/net/http/client.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace api {

// The community's title and thumbnail of a video; either may be missing.
struct Branding {
    std::optional<std::string> title;
    std::optional<std::string> thumbnail_url; // an address on the community thumbnail service

    friend bool operator==(const Branding&, const Branding&) = default;
};

// Asks the branding service about a video. Any status outside 2xx, 404 included, is an
// error. Blocks the calling thread.
[[nodiscard]] std::expected<Branding, ServiceError> fetch_branding(const orvo::net::http::Client& client,
    std::string_view video_id, const model::ServiceEndpoints& endpoints);

// Chooses the best-scored title and thumbnail of a branding answer (the later entry wins
// ties); the thumbnail becomes an address on `thumbnail_service`.
[[nodiscard]] Branding pick_branding(
    const orvo::json::Value& body, std::string_view video_id, std::string_view thumbnail_service);

// The score of one "titles" or "thumbnails" entry, or none when the entry is rejected
// (an original, or negative votes without a lock). A lock adds 1,000,000.
[[nodiscard]] std::optional<std::int64_t> branding_score(const orvo::json::Value& entry);

} // namespace api
