#pragma once

#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <expected>

namespace skimmer::client::response {

// A record without fields: any object reads, its members skipped unread. It stands for a
// part of an answer whose presence matters and whose content does not.
struct Empty {
    [[nodiscard]] static std::expected<Empty, ReadError> deserialize(JsonValue value);
    bool operator==(const Empty&) const = default;
};

} // namespace skimmer::client::response
