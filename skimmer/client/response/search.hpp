#pragma once

#include "skimmer/client/response/parts/response_context.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/video_item/youtube_list_renderer.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

// The answer of the search endpoint.
namespace skimmer::client::response::search {

struct TwoColumnSearchResultsRenderer {
    video_item::YouTubeListRendererWrap primary_contents;

    [[nodiscard]] static std::expected<TwoColumnSearchResultsRenderer, ReadError> deserialize(
        JsonValue value);
    bool operator==(const TwoColumnSearchResultsRenderer&) const = default;
};

struct Contents {
    TwoColumnSearchResultsRenderer two_column_search_results_renderer;

    [[nodiscard]] static std::expected<Contents, ReadError> deserialize(JsonValue value);
    bool operator==(const Contents&) const = default;
};

struct Search {
    // The service's estimate of the number of results, sent as a decimal text; a text that
    // does not parse fails the whole answer.
    std::optional<std::uint64_t> estimated_results;
    Contents contents;
    ResponseContext response_context;

    [[nodiscard]] static std::expected<Search, ReadError> deserialize(JsonValue value);
    // Reads a whole response body; text after the answer other than white space fails it.
    [[nodiscard]] static std::expected<Search, ReadError> deserialize(std::string_view body);
    bool operator==(const Search&) const = default;
};

} // namespace skimmer::client::response::search
