#pragma once

#include "skimmer/util/clock.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace skimmer::client {

// The "authorization" value of a signed-in web request: "SAPISIDHASH", a
// space, the time in Unix seconds, "_" and the SHA-1 hex digest of the time,
// the cookie's SAPISID value and the request's origin joined by spaces. None
// when the cookie holds no "SAPISID" (or "__Secure-3PAPISID") value.
[[nodiscard]] std::optional<std::string> sapisid_hash_header(
    std::string_view cookie, std::string_view origin, util::DateTime now);

} // namespace skimmer::client
