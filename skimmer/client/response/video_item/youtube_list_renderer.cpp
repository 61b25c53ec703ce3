/*
 * Reads a result list and its container, each either from a JSON value or from a whole response
 * body handed to read_response. The list needs a "contents" array whose items read leniently. The
 * container needs the list under "sectionListRenderer" or under its alias "richGridRenderer".
 */
#include "skimmer/client/response/video_item/youtube_list_renderer.hpp"

#include "skimmer/client/response/reader/read_response.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"

namespace skimmer::client::response::video_item {

std::expected<YouTubeListRenderer, ReadError> YouTubeListRenderer::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<YouTubeListRenderer>(
        "YouTubeListRenderer", required_field<&YouTubeListRenderer::contents>("contents"));
    return layout.read(value);
}

std::expected<YouTubeListRenderer, ReadError> YouTubeListRenderer::deserialize(std::string_view body)
{
    return read_response<YouTubeListRenderer>(body);
}

std::expected<YouTubeListRendererWrap, ReadError> YouTubeListRendererWrap::deserialize(JsonValue value)
{
    // Both names fill the same field, so a caller cannot tell which container the service sent.
    static constexpr auto layout = record_layout<YouTubeListRendererWrap>("YouTubeListRendererWrap",
        required_field<&YouTubeListRendererWrap::section_list_renderer>("sectionListRenderer")
            .alias("richGridRenderer"));
    return layout.read(value);
}

std::expected<YouTubeListRendererWrap, ReadError> YouTubeListRendererWrap::deserialize(std::string_view body)
{
    return read_response<YouTubeListRendererWrap>(body);
}

} // namespace skimmer::client::response::video_item
