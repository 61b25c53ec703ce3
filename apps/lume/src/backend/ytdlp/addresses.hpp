#pragma once

#include "backend/backend_error.hpp"
#include "model/service_endpoints.hpp"

#include <expected>
#include <string>
#include <string_view>

// The web addresses that the yt-dlp backend hands to the program. Ids are checked before they
// go into an address and given addresses must be on the service's site, so that no reference
// can change which page is asked for.
namespace backend::ytdlp {

// Non-empty and only letters, digits, "_" and "-": the alphabet of video, channel and
// playlist ids.
[[nodiscard]] bool is_id_text(std::string_view text);

// "UC" followed by 22 characters of the id alphabet.
[[nodiscard]] bool is_channel_id(std::string_view text);

// "{site}/watch?v={id}".
[[nodiscard]] std::expected<std::string, BackendError> watch_url(
    std::string_view video_id, const model::ServiceEndpoints& endpoints);

// An address on the service's site ("https://", the main host with or without "www." or
// "m.") without its trailing slashes; a channel id as
// "{site}/channel/{id}"; anything else as the handle address "{site}/@{handle}" (one leading
// "@" dropped). "/videos" is then added unless the address already ends with it.
[[nodiscard]] std::expected<std::string, BackendError> channel_url(
    std::string_view reference, const model::ServiceEndpoints& endpoints);

// An address on the service's site as it is, else "{site}/playlist?list={id}".
[[nodiscard]] std::expected<std::string, BackendError> playlist_url(
    std::string_view reference, const model::ServiceEndpoints& endpoints);

} // namespace backend::ytdlp
