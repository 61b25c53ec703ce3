#pragma once

#include "orvo/crypto/crypto_error.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <span>

namespace orvo::crypto::noise {

inline constexpr std::size_t dh_length = 32;
using PublicKey = std::array<std::uint8_t, dh_length>;

// An X25519 key pair. The private key is wiped when the pair goes away.
class X25519Keypair {
public:
    // The pair for a given private key; fails only when libsodium cannot start.
    [[nodiscard]] static std::expected<X25519Keypair, CryptoError> from_private(
        std::span<const std::uint8_t, dh_length> private_key);
    [[nodiscard]] static std::expected<X25519Keypair, CryptoError> generate();

    X25519Keypair(const X25519Keypair& other) = default;
    X25519Keypair& operator=(const X25519Keypair& other) = default;
    ~X25519Keypair();

    [[nodiscard]] const PublicKey& public_key() const { return public_; }
    [[nodiscard]] std::span<const std::uint8_t, dh_length> private_key() const { return private_; }

    // The shared secret with a peer's public key; fails for a low-order peer key.
    [[nodiscard]] std::expected<std::array<std::uint8_t, dh_length>, CryptoError> dh(
        std::span<const std::uint8_t, dh_length> peer_public) const;

private:
    X25519Keypair() = default;

    std::array<std::uint8_t, dh_length> private_ {};
    PublicKey public_ {};
};

} // namespace orvo::crypto::noise
