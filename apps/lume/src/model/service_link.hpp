#pragma once

#include "model/service_endpoints.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace model {

inline constexpr std::size_t service_link_max_rest = 232;

// The canonical link of a text that is a link of the video service: trimmed, starting with
// "https://" and the plain, "www." or "m." host and a slash, then 1 to 232 bytes without control
// characters. The result always uses the plain host. None for any other text.
[[nodiscard]] std::optional<std::string> canonical_service_link(std::string_view text,
    const model::ServiceEndpoints& endpoints = model::ServiceEndpoints::public_default());

// Trimmed of white space at both ends and lower-cased (Unicode aware).
[[nodiscard]] std::string normalized(std::string_view text);

} // namespace model
