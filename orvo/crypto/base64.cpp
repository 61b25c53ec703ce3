/*
 * Base64 through libsodium. The four variants are mapped to libsodium's constants. Encoding writes
 * into a string sized by `sodium_base64_encoded_len` and then drops the trailing NUL. Decoding
 * first requires `ensure_sodium`, and fails unless libsodium accepts the text and consumed all of
 * it.
 */
#include "orvo/crypto/base64.hpp"

#include "orvo/base/try.hpp"
#include "orvo/crypto/sodium.hpp"

#include <sodium.h>

namespace orvo::crypto {

namespace {

int sodium_variant(Base64Variant variant)
{
    switch (variant) {
    case Base64Variant::Standard:
        return sodium_base64_VARIANT_ORIGINAL;
    case Base64Variant::StandardUnpadded:
        return sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
    case Base64Variant::UrlSafe:
        return sodium_base64_VARIANT_URLSAFE;
    case Base64Variant::UrlSafeUnpadded:
        return sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    }
    // Reached only by a value outside the four enumerators.
    return sodium_base64_VARIANT_ORIGINAL;
}

} // namespace

std::string encode_base64(std::span<const std::uint8_t> bytes, Base64Variant variant)
{
    int const code = sodium_variant(variant);
    // The reported length includes room for a terminating NUL, which is removed below.
    std::string out(sodium_base64_encoded_len(bytes.size(), code), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), code);
    out.pop_back(); // the terminating zero
    return out;
}

std::expected<std::vector<std::uint8_t>, CryptoError> decode_base64(
    std::string_view text, Base64Variant variant)
{
    ORVO_TRY_VOID(ensure_sodium());
    // An upper bound: 8 characters give 9 bytes of room, then the vector is cut to `length`.
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    int const status = sodium_base642bin(
        out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end, sodium_variant(variant));
    // Requiring `end` to reach the text's end refuses a text whose tail was left unconsumed.
    if (status != 0 || end != text.data() + text.size())
        return std::unexpected(CryptoError {"invalid base64 text"});
    out.resize(length);
    return out;
}

} // namespace orvo::crypto
