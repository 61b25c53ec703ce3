#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvo::crypto {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 of the whole input. Thread-safe. It runs on libcrypto's block functions, which
// use the processor's SHA instructions where it has them and need no library set-up.
[[nodiscard]] Sha256Digest sha256(std::span<const std::uint8_t> bytes);
[[nodiscard]] Sha256Digest sha256(std::string_view text);
// SHA-256 of `head` followed by `rest`, as if they were one input.
[[nodiscard]] Sha256Digest sha256(std::span<const std::uint8_t> head, std::span<const std::uint8_t> rest);

} // namespace orvo::crypto
