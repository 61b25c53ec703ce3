#pragma once

#include <string_view>

namespace orvo::media {

// Whether `url` starts with "http://" or "https://", in any letter case.
[[nodiscard]] bool is_http_url(std::string_view url);

} // namespace orvo::media
