#pragma once

#include "backend/backend_error.hpp"
#include "backend/backend_result.hpp"
#include "backend/playback_source.hpp"
#include "backend/playlist_contents.hpp"
#include "backend/ytdlp/json.hpp"
#include "model/service_endpoints.hpp"

#include <expected>
#include <span>
#include <string>
#include <string_view>

// The records that the yt-dlp backend builds from the program's JSON.
namespace backend::ytdlp {

// The avatar: the "avatar_uncropped" thumbnail, else the widest square-like one, else empty.
[[nodiscard]] std::string channel_avatar(const Json& value);
// The banner: the "banner_uncropped" thumbnail, else the widest one at least three times as
// wide as high, else empty.
[[nodiscard]] std::string channel_banner(const Json& value);

// The channel and its uploads from a flat channel listing; the uploads are tied to the
// channel. A listing without a channel id is an error naming `reference`.
[[nodiscard]] std::expected<BackendResult::Channel, BackendError> channel_from_json(
    const Json& value, std::string_view reference, const model::ServiceEndpoints& endpoints);

// The playlist and its videos from a flat playlist listing; the id falls back to `reference`.
[[nodiscard]] PlaylistContents playlist_from_json(
    const Json& value, std::string_view reference, const model::ServiceEndpoints& endpoints);

// The stream from the printed format fields; a format without a URL is an error naming
// `video_id`.
[[nodiscard]] std::expected<PlaybackSource, BackendError> playback_source_from_json(
    const Json& value, std::string_view video_id);

// The "--print" template: every field as "%({})j", joined by tabs.
[[nodiscard]] std::string print_template(std::span<const std::string_view> fields);

// The object of field name to value from the printed output: only the first line counts, it
// splits at tabs, and a missing or invalid part gives null.
[[nodiscard]] Json printed_fields(std::string_view output, std::span<const std::string_view> fields);

} // namespace backend::ytdlp
