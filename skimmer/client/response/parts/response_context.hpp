#pragma once

#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <expected>
#include <optional>
#include <string>

namespace skimmer::client::response {

// The responseContext object of an answer.
struct ResponseContext {
    // The visitor data the service assigned; absent when missing or null.
    std::optional<std::string> visitor_data;

    [[nodiscard]] static std::expected<ResponseContext, ReadError> deserialize(JsonValue value);
    bool operator==(const ResponseContext&) const = default;
};

} // namespace skimmer::client::response
