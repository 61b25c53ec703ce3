/*
 * Wraps the crypto library's base64 codec for device sync. Writing always uses the padded standard
 * alphabet, while reading accepts four alphabet and padding variants and turns a failure into a
 * pairing error.
 */
#include "sync/base64.hpp"

#include "orvo/base/text.hpp"
#include "orvo/crypto/base64.hpp"

#include <array>

namespace device_sync {

std::string encode_base64(std::span<const std::uint8_t> bytes)
{
    return orvo::crypto::encode_base64(bytes, orvo::crypto::Base64Variant::Standard);
}

std::expected<std::vector<std::uint8_t>, SyncError> decode_base64_any(std::string_view text)
{
    text = orvo::text::trim(text, orvo::text::ascii_whitespace);
    using orvo::crypto::Base64Variant;
    for (auto variant : {Base64Variant::Standard, Base64Variant::StandardUnpadded, Base64Variant::UrlSafe,
             Base64Variant::UrlSafeUnpadded}) {
        // The first variant that decodes wins, so text that is valid in more than one variant is
        // read as the earliest in this order.
        if (auto bytes = orvo::crypto::decode_base64(text, variant))
            return std::move(*bytes);
    }
    return std::unexpected(SyncError::pairing("invalid base64 value"));
}

} // namespace device_sync
