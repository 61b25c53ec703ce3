/*
 * Derives and holds X25519 key pairs through libsodium. generate draws a random scalar and builds
 * the pair through from_private, which copies the private key and computes the matching public
 * key. dh combines the stored private key with a peer's public key. Every path that creates a pair
 * starts libsodium first; dh only runs on a pair that from_private has already produced.
 */
#include "orvo/crypto/noise/x25519_keypair.hpp"

#include "orvo/base/try.hpp"
#include "orvo/crypto/random.hpp"
#include "orvo/crypto/sodium.hpp"

#include <sodium.h>

#include <algorithm>

namespace orvo::crypto::noise {

std::expected<X25519Keypair, CryptoError> X25519Keypair::from_private(
    std::span<const std::uint8_t, dh_length> private_key)
{
    ORVO_TRY_VOID(ensure_sodium());
    X25519Keypair pair;
    std::copy(private_key.begin(), private_key.end(), pair.private_.begin());
    if (crypto_scalarmult_base(pair.public_.data(), pair.private_.data()) != 0)
        return std::unexpected(CryptoError {"X25519 public key derivation failed"});
    return pair;
}

std::expected<X25519Keypair, CryptoError> X25519Keypair::generate()
{
    std::array<std::uint8_t, dh_length> secret {};
    ORVO_TRY_VOID(fill_random(secret));
    auto pair = from_private(secret);
    // The pair keeps its own copy of the private key, so the local secret is wiped whether or not
    // from_private succeeded.
    sodium_memzero(secret.data(), secret.size());
    return pair;
}

X25519Keypair::~X25519Keypair()
{
    sodium_memzero(private_.data(), private_.size());
}

std::expected<std::array<std::uint8_t, dh_length>, CryptoError> X25519Keypair::dh(
    std::span<const std::uint8_t, dh_length> peer_public) const
{
    std::array<std::uint8_t, dh_length> shared {};
    // libsodium reports an all-zero shared result as a failure, and that failure becomes the error
    // here.
    if (crypto_scalarmult(shared.data(), private_.data(), peer_public.data()) != 0)
        return std::unexpected(CryptoError {"X25519 key agreement produced a weak shared secret"});
    return shared;
}

} // namespace orvo::crypto::noise
