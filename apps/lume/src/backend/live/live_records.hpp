#pragma once

#include "backend/playlist_contents.hpp"
#include "model/channel.hpp"
#include "model/comment.hpp"
#include "model/playlist.hpp"
#include "model/video.hpp"
#include "skimmer/model/items.hpp"
#include "skimmer/model/pages.hpp"
#include "skimmer/model/to_plaintext.hpp"

#include <span>
#include <string>
#include <vector>

namespace backend {

// The URL of the largest image (the last one among equal areas), with "https:"
// put before a scheme-relative URL; empty for no image.
[[nodiscard]] std::string best_thumbnail_url(std::span<const skimmer::model::Thumbnail> images);

} // namespace backend

// The service client's records turned into the application's, with fixed values
// where the service gives none.
namespace backend::live {

[[nodiscard]] model::Video video_from_search_item(skimmer::model::VideoItem item);
// Descriptions and comment texts keep where their links lead; relative links
// resolve against `origin`, the service's desktop web origin.
[[nodiscard]] model::Video video_from_details(
    const skimmer::model::VideoDetails& details, std::string_view origin = skimmer::model::kDesktopWebOrigin);
[[nodiscard]] model::Channel channel_from_page(const skimmer::model::Channel& channel);
// The videos of a channel page. Their items carry no byline, so each takes the channel it was
// listed on.
[[nodiscard]] std::vector<model::Video> channel_uploads(
    const model::Channel& owner, std::vector<skimmer::model::VideoItem> items);
[[nodiscard]] model::Channel channel_from_item(const skimmer::model::ChannelItem& item);
[[nodiscard]] model::Playlist playlist_from_item(const skimmer::model::PlaylistItem& item);
[[nodiscard]] model::Comment comment_from(
    const skimmer::model::Comment& comment, std::string_view origin = skimmer::model::kDesktopWebOrigin);
[[nodiscard]] PlaylistContents playlist_contents(skimmer::model::Playlist playlist);

// The first characters of the first two words (split at any Unicode white
// space), a-z raised; "?" without a word.
[[nodiscard]] std::string initials(std::string_view author);

} // namespace backend::live
