#pragma once

#include "community/service_error.hpp"
#include "orvo/base/json/value.hpp"
#include "orvo/net/http/client.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace api {

// What a community-service GET answered.
enum class NotFound {
    IsError, // a 404 is an error like any other status outside 2xx
    IsEmpty, // a 404 means the service knows nothing: the answer is none
};

// GETs `base` + `path` with the query pairs (form-encoded by the client) and reads the
// body as JSON. Transport failures, statuses outside 2xx and bodies that are not JSON are
// errors; with `NotFound::IsEmpty` a 404 answers a JSON null.
[[nodiscard]] std::expected<orvo::json::Value, ServiceError> get_service_json(
    const orvo::net::http::Client& client, std::string_view base, std::string_view path,
    std::vector<std::pair<std::string, std::string>> query, NotFound not_found = NotFound::IsError);

// The member `name` of an object as a signed 64-bit integer; 0 when it is missing, not an
// integer, or too large.
[[nodiscard]] std::int64_t integer_member(const orvo::json::Value& object, std::string_view name);

} // namespace api
