#pragma once

#include "orvo/crypto/crypto_error.hpp"
#include "orvo/crypto/noise/cipher_state.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace orvo::crypto::noise {

// BLAKE2b with a 64-byte output, the hash of every protocol here.
inline constexpr std::size_t hash_length = 64;
using Digest = std::array<std::uint8_t, hash_length>;

// HMAC over BLAKE2b with its 128-byte block, as Noise defines it (not BLAKE2b's keyed mode).
[[nodiscard]] Digest hmac_blake2b(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);
// Noise's HKDF: two outputs chained from the chaining key and the input key material.
[[nodiscard]] std::pair<Digest, Digest> hkdf2(
    std::span<const std::uint8_t, hash_length> chaining_key, std::span<const std::uint8_t> input);

// The Noise SymmetricState: chaining key, handshake hash and the handshake's cipher.
class SymmetricState {
public:
    explicit SymmetricState(std::string_view protocol_name);
    SymmetricState(const SymmetricState&) = delete;
    SymmetricState& operator=(const SymmetricState&) = delete;
    ~SymmetricState();

    void mix_key(std::span<const std::uint8_t> input);
    void mix_hash(std::span<const std::uint8_t> data);
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, CryptoError> encrypt_and_hash(
        std::span<const std::uint8_t> plaintext);
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, CryptoError> decrypt_and_hash(
        std::span<const std::uint8_t> ciphertext);
    // The two transport ciphers: initiator to responder first.
    [[nodiscard]] std::pair<CipherState, CipherState> split() const;

    [[nodiscard]] bool has_key() const { return cipher_.has_key(); }
    [[nodiscard]] const Digest& handshake_hash() const { return hash_; }

private:
    Digest chaining_key_ {};
    Digest hash_ {};
    CipherState cipher_;
};

} // namespace orvo::crypto::noise
