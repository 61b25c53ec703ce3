#include "orvo/crypto/sha256.hpp"

#include "orvo/crypto/sodium.hpp"

#include <sodium.h>

namespace orvo::crypto {

Sha256Digest sha256(std::span<const std::uint8_t> bytes)
{
    // Initialisation only selects faster implementations here; the digest is
    // correct either way, so a failure to initialise is not an error of hashing.
    static_cast<void>(ensure_sodium());
    Sha256Digest digest {};
    crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
    return digest;
}

Sha256Digest sha256(std::string_view text)
{
    return sha256(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace orvo::crypto
