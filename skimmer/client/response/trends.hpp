#pragma once

#include "skimmer/client/response/parts/contents_renderer.hpp"
#include "skimmer/client/response/parts/wrappers.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/video_item/youtube_list_renderer.hpp"

#include <expected>
#include <string_view>

// The answer of the browse endpoint for the trending feed.
namespace skimmer::client::response::trends {

// The tabs of the feed, each with its result list; tabs that do not read are dropped.
using TrendingContents
    = TwoColumnBrowseResults<ContentsRenderer<Tab<ContentRenderer<video_item::YouTubeListRendererWrap>>>>;

struct Trending {
    TrendingContents contents;

    [[nodiscard]] static std::expected<Trending, ReadError> deserialize(JsonValue value);
    // Reads a whole response body; text after the answer other than white space fails it.
    [[nodiscard]] static std::expected<Trending, ReadError> deserialize(std::string_view body);
    bool operator==(const Trending&) const = default;
};

} // namespace skimmer::client::response::trends
