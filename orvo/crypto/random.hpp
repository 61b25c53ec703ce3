#pragma once

#include "orvo/crypto/crypto_error.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

namespace orvo::crypto {

// Cryptographically secure random bytes from libsodium. Thread-safe.
[[nodiscard]] std::expected<void, CryptoError> fill_random(std::span<std::uint8_t> out);
[[nodiscard]] std::expected<std::vector<std::uint8_t>, CryptoError> random_bytes(std::size_t count);

} // namespace orvo::crypto
