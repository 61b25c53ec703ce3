#pragma once

#include "orvo/crypto/crypto_error.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

namespace orvo::crypto::noise {

inline constexpr std::size_t key_length = 32;
inline constexpr std::size_t tag_length = 16;
// The largest Noise message, handshake or transport.
inline constexpr std::size_t max_message_length = 65535;

// A Noise CipherState over ChaCha20-Poly1305 (IETF): a key, once set, and a 64-bit counter used
// as the nonce. The key is wiped when the state goes away.
class CipherState {
public:
    CipherState() = default;
    explicit CipherState(std::span<const std::uint8_t, key_length> key);
    CipherState(const CipherState&) = delete;
    CipherState& operator=(const CipherState&) = delete;
    CipherState(CipherState&& other) noexcept;
    CipherState& operator=(CipherState&& other) noexcept;
    ~CipherState();

    void initialize_key(std::span<const std::uint8_t, key_length> key);
    [[nodiscard]] bool has_key() const { return has_key_; }
    [[nodiscard]] std::uint64_t nonce() const { return nonce_; }

    // Without a key both return the input unchanged. Fails when the nonce is exhausted, and
    // `decrypt_with_ad` when the message does not authenticate (the nonce then stays).
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, CryptoError> encrypt_with_ad(
        std::span<const std::uint8_t> ad, std::span<const std::uint8_t> plaintext);
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, CryptoError> decrypt_with_ad(
        std::span<const std::uint8_t> ad, std::span<const std::uint8_t> ciphertext);

private:
    void wipe();

    std::array<std::uint8_t, key_length> key_ {};
    bool has_key_ = false;
    std::uint64_t nonce_ = 0;
};

} // namespace orvo::crypto::noise
