#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace orvo::crypto {

using Sha1Digest = std::array<std::uint8_t, 20>;

// SHA-1 of `text`. Thread-safe. Only for formats that require it (a service's request
// signature): it is not collision-resistant.
[[nodiscard]] Sha1Digest sha1(std::string_view text);

} // namespace orvo::crypto
