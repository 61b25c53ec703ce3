/*
 * Builds this device's static key pair from raw private-key bytes, and renders its public key as
 * base64 text.
 */
#include "sync/static_keypair.hpp"

#include "sync/base64.hpp"

namespace device_sync {

std::string StaticKeypair::public_key_base64() const
{
    return encode_base64(keys_.public_key());
}

std::expected<StaticKeypair, SyncError> device_keypair(std::span<const std::uint8_t> material)
{
    // first<dh_length> needs at least that many bytes, so any other size is refused here as a
    // device-key error.
    if (material.size() != orvo::crypto::noise::dh_length)
        return std::unexpected(SyncError::device_key("device key material has an invalid length"));
    auto keys
        = orvo::crypto::noise::X25519Keypair::from_private(material.first<orvo::crypto::noise::dh_length>());
    // A failure of from_private is reported as Curve25519 being unavailable.
    if (!keys)
        return std::unexpected(SyncError::device_key("Curve25519 is unavailable"));
    return StaticKeypair(std::move(*keys));
}

} // namespace device_sync
