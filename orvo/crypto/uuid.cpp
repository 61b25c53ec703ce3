/*
 * Formats 16 random bytes as a hyphenated version-4 UUID, forcing the version and variant bits
 * before encoding.
 */
#include "orvo/crypto/uuid.hpp"

#include "orvo/base/try.hpp"
#include "orvo/crypto/hex.hpp"
#include "orvo/crypto/random.hpp"

#include <array>
#include <cstdint>

namespace orvo::crypto {

std::expected<std::string, CryptoError> uuid_v4()
{
    std::array<std::uint8_t, 16> bytes {};
    ORVO_TRY_VOID(fill_random(bytes));
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    // Keeping the low six bits and setting the top two to 10 makes the first digit of the fourth
    // group 8, 9, a or b.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant

    const std::string hex = hex_encode(bytes);
    std::string text;
    text.reserve(36);
    text.append(hex, 0, 8).push_back('-');
    text.append(hex, 8, 4).push_back('-');
    text.append(hex, 12, 4).push_back('-');
    text.append(hex, 16, 4).push_back('-');
    text.append(hex, 20, 12);
    return text;
}

} // namespace orvo::crypto
