#pragma once

#include "orvo/crypto/crypto_error.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::crypto {

// Lower-case hexadecimal, two digits per byte. Thread-safe.
[[nodiscard]] std::string hex_encode(std::span<const std::uint8_t> bytes);

// Decodes hexadecimal text of either case. Odd lengths and any character that
// is not a hexadecimal digit (white space included) are errors.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, CryptoError> hex_decode(std::string_view text);

} // namespace orvo::crypto
