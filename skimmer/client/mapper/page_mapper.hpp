#pragma once

#include "skimmer/client/response/channel.hpp"
#include "skimmer/client/response/playlist.hpp"
#include "skimmer/client/response/trends.hpp"
#include "skimmer/client/response/video_details/video_comments.hpp"
#include "skimmer/client/response/video_details/video_details.hpp"
#include "skimmer/error.hpp"
#include "skimmer/model/pages.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The response mappers of whole pages. Each takes the reader's record and the id
// the request was about, and fails with an extraction error when the answer
// does not describe what was asked for.
namespace skimmer::client::mapper {

template<class T> struct MappedPage {
    T value;
    std::vector<std::string> warnings;
};

[[nodiscard]] std::expected<MappedPage<model::VideoDetails>, error::ExtractionError> map_video_details(
    const response::video_details::VideoDetails& answer, std::string_view video_id);

// At most `limit` comments of a page, in page order.
[[nodiscard]] MappedPage<model::Paginator<model::Comment>> map_comments(
    const response::video_details::VideoComments& answer, std::size_t limit);

[[nodiscard]] std::expected<MappedPage<model::Channel>, error::ExtractionError> map_channel_page(
    const response::channel::Channel& answer, std::string_view channel_id);

[[nodiscard]] std::expected<MappedPage<model::Playlist>, error::ExtractionError> map_playlist_page(
    const response::playlist::Playlist& answer, std::string_view playlist_id);

[[nodiscard]] MappedPage<std::vector<model::VideoItem>> map_trending(
    const response::trends::Trending& answer);

// The first number in a label such as "like this video along with 1,234 other people".
[[nodiscard]] std::optional<std::uint64_t> count_in_label(std::string_view label);

} // namespace skimmer::client::mapper
