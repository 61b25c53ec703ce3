#pragma once

#include "community/service_error.hpp"
#include "model/service_endpoints.hpp"
#include "orvo/base/json/value.hpp"
#include "orvo/net/http/client.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

namespace api {

// Asks the dislike service for a video's dislike count. An answer without a usable count
// fails with "no dislikes field in RYD response". Blocks the calling thread.
[[nodiscard]] std::expected<std::uint64_t, ServiceError> fetch_dislikes(const orvo::net::http::Client& client,
    std::string_view video_id, const model::ServiceEndpoints& endpoints);

// "dislikes" when it is a non-negative JSON integer.
[[nodiscard]] std::optional<std::uint64_t> dislikes_field(const orvo::json::Value& body);

} // namespace api
