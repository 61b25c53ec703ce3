#pragma once

#include "skimmer/client/response/channel.hpp"
#include "skimmer/client/response/playlist.hpp"
#include "skimmer/client/response/search.hpp"
#include "skimmer/client/response/trends.hpp"
#include "skimmer/client/response/video_details/video_comments.hpp"
#include "skimmer/client/response/video_details/video_details.hpp"

#include <nlohmann/json.hpp>

// What a response reader kept, as JSON: every field under its member name, texts as plain
// strings, each lenient list as its items and its warnings, each enumeration as an object
// whose one key names the variant.
namespace skimmer::tools {

[[nodiscard]] nlohmann::ordered_json record_json(const client::response::search::Search& record);
[[nodiscard]] nlohmann::ordered_json record_json(const client::response::trends::Trending& record);
[[nodiscard]] nlohmann::ordered_json record_json(const client::response::video_details::VideoDetails& record);
[[nodiscard]] nlohmann::ordered_json record_json(
    const client::response::video_details::VideoComments& record);
[[nodiscard]] nlohmann::ordered_json record_json(const client::response::channel::Channel& record);
[[nodiscard]] nlohmann::ordered_json record_json(const client::response::playlist::Playlist& record);

} // namespace skimmer::tools
