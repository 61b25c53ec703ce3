#pragma once

#include "orvo/crypto/crypto_error.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::crypto {

enum class Base64Variant : std::uint8_t {
    Standard, // "+/" with "=" padding
    StandardUnpadded,
    UrlSafe, // "-_" with "=" padding
    UrlSafeUnpadded,
};

[[nodiscard]] std::string encode_base64(std::span<const std::uint8_t> bytes, Base64Variant variant);

// Strict decoding: the whole text must be in the variant's alphabet with its exact padding and
// no stray bits in the last character; white space is refused.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, CryptoError> decode_base64(
    std::string_view text, Base64Variant variant);

} // namespace orvo::crypto
