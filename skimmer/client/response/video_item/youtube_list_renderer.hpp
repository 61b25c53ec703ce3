#pragma once

#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/video_item/youtube_list_item.hpp"

#include <expected>
#include <string_view>

namespace skimmer::client::response::video_item {

// A result list: the items that read and a warning for each one that did not.
struct YouTubeListRenderer {
    LenientList<YouTubeListItem> contents;

    [[nodiscard]] static std::expected<YouTubeListRenderer, ReadError> deserialize(JsonValue value);
    // Reads a whole response body.
    [[nodiscard]] static std::expected<YouTubeListRenderer, ReadError> deserialize(std::string_view body);
    bool operator==(const YouTubeListRenderer&) const = default;
};

// The container of a result list, under "sectionListRenderer" or "richGridRenderer".
struct YouTubeListRendererWrap {
    YouTubeListRenderer section_list_renderer;

    [[nodiscard]] static std::expected<YouTubeListRendererWrap, ReadError> deserialize(JsonValue value);
    // Reads a whole response body.
    [[nodiscard]] static std::expected<YouTubeListRendererWrap, ReadError> deserialize(std::string_view body);
    bool operator==(const YouTubeListRendererWrap&) const = default;
};

} // namespace skimmer::client::response::video_item
