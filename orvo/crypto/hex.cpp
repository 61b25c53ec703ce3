#include "orvo/crypto/hex.hpp"

#include "orvo/crypto/sodium.hpp"

#include <sodium.h>

namespace orvo::crypto {

std::string hex_encode(std::span<const std::uint8_t> bytes)
{
    // sodium_bin2hex needs no initialisation and writes a terminating NUL.
    std::string text(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes.data(), bytes.size());
    text.pop_back();
    return text;
}

std::expected<std::vector<std::uint8_t>, CryptoError> hex_decode(std::string_view text)
{
    if (text.size() % 2 != 0) {
        return std::unexpected(CryptoError {"hexadecimal text has an odd number of digits"});
    }
    std::vector<std::uint8_t> bytes(text.size() / 2);
    if (bytes.empty()) {
        return bytes; // libsodium must not be handed the null data of an empty vector
    }
    std::size_t decoded = 0;
    const char* end = nullptr;
    const int status
        = sodium_hex2bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &decoded, &end);
    if (status != 0 || decoded != bytes.size() || end != text.data() + text.size()) {
        return std::unexpected(CryptoError {"hexadecimal text holds a character that is not a digit"});
    }
    return bytes;
}

} // namespace orvo::crypto
