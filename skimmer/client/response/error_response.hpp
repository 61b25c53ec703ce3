#pragma once

#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace skimmer::client::response {

struct ErrorResponseContent {
    std::string message;

    [[nodiscard]] static std::expected<ErrorResponseContent, ReadError> deserialize(JsonValue value);
    bool operator==(const ErrorResponseContent&) const = default;
};

// The body the service sends with a failed request: {"error": {"message": ...}}.
struct ErrorResponse {
    ErrorResponseContent error;

    [[nodiscard]] static std::expected<ErrorResponse, ReadError> deserialize(JsonValue value);
    // Reads a whole response body.
    [[nodiscard]] static std::expected<ErrorResponse, ReadError> deserialize(std::string_view body);
    bool operator==(const ErrorResponse&) const = default;
};

} // namespace skimmer::client::response
