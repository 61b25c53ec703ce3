#pragma once

#include "model/service_endpoints.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace device_sync {

// The video id of a watch link of the video service: "https://www.youtube.com/watch?v=<id>"
// (http or https; the plain, "www.", "m." or "music." host; `v` anywhere in the query) or the
// short form "https://youtu.be/<id>". The id must be 11 characters of letters, digits, '-' and
// '_'. None for any other text.
[[nodiscard]] std::optional<std::string> video_id_from_watch_link(std::string_view link,
    const model::ServiceEndpoints& endpoints = model::ServiceEndpoints::public_default());

} // namespace device_sync
