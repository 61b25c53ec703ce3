#pragma once

#include "orvo/crypto/noise/x25519_keypair.hpp"
#include "sync/sync_error.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace device_sync {

// This device's X25519 Noise static key pair. The private key is wiped when the pair goes away.
class StaticKeypair {
public:
    explicit StaticKeypair(orvo::crypto::noise::X25519Keypair keys)
        : keys_(std::move(keys))
    { }

    [[nodiscard]] const orvo::crypto::noise::X25519Keypair& keys() const { return keys_; }
    [[nodiscard]] const orvo::crypto::noise::PublicKey& public_key() const { return keys_.public_key(); }
    // The device's key text everywhere: standard padded base64 of the public key.
    [[nodiscard]] std::string public_key_base64() const;

private:
    orvo::crypto::noise::X25519Keypair keys_;
};

// The key pair whose private key is exactly the 32 bytes of `material`.
[[nodiscard]] std::expected<StaticKeypair, SyncError> device_keypair(std::span<const std::uint8_t> material);

} // namespace device_sync
