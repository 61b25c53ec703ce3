#pragma once

#include "skimmer/client/response/reader/json_read.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <cstdint>
#include <expected>

namespace skimmer::client::response {

enum class ChannelBadgeStyle : std::uint8_t { BadgeStyleTypeVerified, BadgeStyleTypeVerifiedArtist };

template<> struct JsonRead<ChannelBadgeStyle> {
    [[nodiscard]] static std::expected<ChannelBadgeStyle, ReadError> read(JsonValue value);
};

struct ChannelBadgeRenderer {
    ChannelBadgeStyle style = ChannelBadgeStyle::BadgeStyleTypeVerified;

    [[nodiscard]] static std::expected<ChannelBadgeRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const ChannelBadgeRenderer&) const = default;
};

// One badge of a channel owner. Owner-badge lists are silent lenient lists, so badges of
// other styles drop out and only the verification badges stay.
struct ChannelBadge {
    ChannelBadgeRenderer metadata_badge_renderer;

    [[nodiscard]] static std::expected<ChannelBadge, ReadError> deserialize(JsonValue value);
    bool operator==(const ChannelBadge&) const = default;
};

} // namespace skimmer::client::response
