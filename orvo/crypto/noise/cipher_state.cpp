#include "orvo/crypto/noise/cipher_state.hpp"

#include <sodium.h>

#include <limits>
#include <utility>

namespace orvo::crypto::noise {

namespace {

// 32 bits of zeros, then the counter in little-endian order.
std::array<std::uint8_t, crypto_aead_chacha20poly1305_IETF_NPUBBYTES> nonce_bytes(std::uint64_t counter)
{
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
    : m_key(other.m_key)
    , m_has_key(other.m_has_key)
    , m_nonce(other.m_nonce)
{
    other.wipe();
}

CipherState& CipherState::operator=(CipherState&& other) noexcept
{
    if (this != &other) {
        m_key = other.m_key;
        m_has_key = other.m_has_key;
        m_nonce = other.m_nonce;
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
    sodium_memzero(m_key.data(), m_key.size());
    m_has_key = false;
    m_nonce = 0;
}

void CipherState::initialize_key(std::span<const std::uint8_t, key_length> key)
{
    std::copy(key.begin(), key.end(), m_key.begin());
    m_has_key = true;
    m_nonce = 0;
}

std::expected<std::vector<std::uint8_t>, CryptoError> CipherState::encrypt_with_ad(
    std::span<const std::uint8_t> ad, std::span<const std::uint8_t> plaintext)
{
    if (!m_has_key)
        return std::vector<std::uint8_t>(plaintext.begin(), plaintext.end());
    if (m_nonce == exhausted_nonce)
        return std::unexpected(CryptoError {"nonce exhausted"});
    std::vector<std::uint8_t> out(plaintext.size() + tag_length);
    unsigned long long length = 0;
    auto const nonce = nonce_bytes(m_nonce);
    crypto_aead_chacha20poly1305_ietf_encrypt(out.data(), &length, plaintext.data(), plaintext.size(),
        ad.data(), ad.size(), nullptr, nonce.data(), m_key.data());
    out.resize(length);
    ++m_nonce;
    return out;
}

std::expected<std::vector<std::uint8_t>, CryptoError> CipherState::decrypt_with_ad(
    std::span<const std::uint8_t> ad, std::span<const std::uint8_t> ciphertext)
{
    if (!m_has_key)
        return std::vector<std::uint8_t>(ciphertext.begin(), ciphertext.end());
    if (m_nonce == exhausted_nonce)
        return std::unexpected(CryptoError {"nonce exhausted"});
    if (ciphertext.size() < tag_length)
        return std::unexpected(CryptoError {"ciphertext shorter than its tag"});
    std::vector<std::uint8_t> out(ciphertext.size() - tag_length);
    unsigned long long length = 0;
    auto const nonce = nonce_bytes(m_nonce);
    if (crypto_aead_chacha20poly1305_ietf_decrypt(out.data(), &length, nullptr, ciphertext.data(),
            ciphertext.size(), ad.data(), ad.size(), nonce.data(), m_key.data())
        != 0)
        return std::unexpected(CryptoError {"decryption failed"});
    out.resize(length);
    ++m_nonce;
    return out;
}

} // namespace orvo::crypto::noise
