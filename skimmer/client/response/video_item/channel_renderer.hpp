/*
 * Holds the fields kept from a channel entry, filled by deserialize and compared member by member
 * through the defaulted operator==.
 */
#pragma once

#include "skimmer/client/response/parts/channel_badge.hpp"
#include "skimmer/client/response/parts/thumbnails.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace skimmer::client::response::video_item {

// A channel in a result list.
struct ChannelRenderer {
    std::string channel_id;
    std::string title;
    Thumbnails thumbnail;
    // Read as a default field, so a channel without a snippet still reads and keeps an empty
    // string.
    std::string description_snippet;
    // Kept as display text and not parsed into a number.
    std::optional<std::string> video_count_text;
    std::optional<std::string> subscriber_count_text;
    std::vector<ChannelBadge> owner_badges;

    [[nodiscard]] static std::expected<ChannelRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const ChannelRenderer&) const = default;
};

} // namespace skimmer::client::response::video_item
