/*
 * Declares the three icon kinds as a one-byte enum, the JsonRead specialization that reads them,
 * and Icon, a record that holds one kind and compares member-wise.
 */
#pragma once

#include "skimmer/client/response/reader/json_read.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <cstdint>
#include <expected>

namespace skimmer::client::response {

enum class IconType : std::uint8_t { Check, OfficialArtistBadge, Like };

template<> struct JsonRead<IconType> {
    [[nodiscard]] static std::expected<IconType, ReadError> read(JsonValue value);
};

struct Icon {
    IconType icon_type = IconType::Check;

    [[nodiscard]] static std::expected<Icon, ReadError> deserialize(JsonValue value);
    bool operator==(const Icon&) const = default;
};

} // namespace skimmer::client::response
