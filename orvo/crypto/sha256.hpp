#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvo::crypto {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 of the whole input (libsodium). Thread-safe.
[[nodiscard]] Sha256Digest sha256(std::span<const std::uint8_t> bytes);
[[nodiscard]] Sha256Digest sha256(std::string_view text);

} // namespace orvo::crypto
