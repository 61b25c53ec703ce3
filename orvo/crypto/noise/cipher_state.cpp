/*
 * Implements the Noise cipher state over libsodium's IETF ChaCha20-Poly1305. It holds a key, set
 * by initialize_key or the constructor, and a 64-bit counter that becomes each message's nonce.
 * The counter advances only after a successful encryption or an authentic decryption. Moves
 * transfer the key and counter and then wipe the source, and the destructor wipes the key.
 */
#include "orvo/crypto/noise/cipher_state.hpp"

#include <sodium.h>

#include <limits>
#include <utility>

namespace orvo::crypto::noise {

namespace {

// 32 bits of zeros, then the counter in little-endian order.
std::array<std::uint8_t, crypto_aead_chacha20poly1305_IETF_NPUBBYTES> nonce_bytes(std::uint64_t counter)
{
    // The 12-byte nonce starts zeroed, so only bytes 4 to 11 are written; counter 1 gives four
    // zero bytes, then 01, then seven zero bytes.
    std::array<std::uint8_t, crypto_aead_chacha20poly1305_IETF_NPUBBYTES> nonce {};
    for (std::size_t i = 0; i < 8; ++i)
        nonce[4 + i] = static_cast<std::uint8_t>(counter >> (8 * i));
    return nonce;
}

// The largest counter value is reserved by Noise and never used.
constexpr std::uint64_t exhausted_nonce = std::numeric_limits<std::uint64_t>::max();

} // namespace

CipherState::CipherState(std::span<const std::uint8_t, key_length> key)
{
    initialize_key(key);
}

CipherState::CipherState(CipherState&& other) noexcept
    : key_(other.key_)
    , has_key_(other.has_key_)
    , nonce_(other.nonce_)
{
    // The source is left without a key and with counter 0, so if used again it passes data through
    // unchanged.
    other.wipe();
}

CipherState& CipherState::operator=(CipherState&& other) noexcept
{
    // The self-move check matters: copying from itself and then wiping would erase this object's
    // own key.
    if (this != &other) {
        key_ = other.key_;
        has_key_ = other.has_key_;
        nonce_ = other.nonce_;
        other.wipe();
    }
    return *this;
}

CipherState::~CipherState()
{
    wipe();
}

void CipherState::wipe()
{
    sodium_memzero(key_.data(), key_.size());
    has_key_ = false;
    nonce_ = 0;
}

void CipherState::initialize_key(std::span<const std::uint8_t, key_length> key)
{
    std::copy(key.begin(), key.end(), key_.begin());
    has_key_ = true;
    // Setting a key always restarts the counter, so every new key begins at nonce 0.
    nonce_ = 0;
}

std::expected<std::vector<std::uint8_t>, CryptoError> CipherState::encrypt_with_ad(
    std::span<const std::uint8_t> ad, std::span<const std::uint8_t> plaintext)
{
    if (!has_key_)
        return std::vector<std::uint8_t>(plaintext.begin(), plaintext.end());
    // Once the counter reaches the reserved value, no further message can be sent with this key.
    if (nonce_ == exhausted_nonce)
        return std::unexpected(CryptoError {"nonce exhausted"});
    // The buffer holds the ciphertext plus the 16-byte tag; length reports the bytes written, and
    // the vector is trimmed to it.
    std::vector<std::uint8_t> out(plaintext.size() + tag_length);
    unsigned long long length = 0;
    auto const nonce = nonce_bytes(nonce_);
    crypto_aead_chacha20poly1305_ietf_encrypt(out.data(), &length, plaintext.data(), plaintext.size(),
        ad.data(), ad.size(), nullptr, nonce.data(), key_.data());
    out.resize(length);
    ++nonce_;
    return out;
}

std::expected<std::vector<std::uint8_t>, CryptoError> CipherState::decrypt_with_ad(
    std::span<const std::uint8_t> ad, std::span<const std::uint8_t> ciphertext)
{
    if (!has_key_)
        return std::vector<std::uint8_t>(ciphertext.begin(), ciphertext.end());
    if (nonce_ == exhausted_nonce)
        return std::unexpected(CryptoError {"nonce exhausted"});
    // Checked before the subtraction below, which would otherwise wrap for inputs shorter than 16
    // bytes.
    if (ciphertext.size() < tag_length)
        return std::unexpected(CryptoError {"ciphertext shorter than its tag"});
    std::vector<std::uint8_t> out(ciphertext.size() - tag_length);
    unsigned long long length = 0;
    auto const nonce = nonce_bytes(nonce_);
    // On an authentication failure this returns before the counter advances, so the next attempt
    // uses the same nonce.
    if (crypto_aead_chacha20poly1305_ietf_decrypt(out.data(), &length, nullptr, ciphertext.data(),
            ciphertext.size(), ad.data(), ad.size(), nonce.data(), key_.data())
        != 0)
        return std::unexpected(CryptoError {"decryption failed"});
    out.resize(length);
    ++nonce_;
    return out;
}

} // namespace orvo::crypto::noise
