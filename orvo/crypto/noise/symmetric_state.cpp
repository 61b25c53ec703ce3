/*
 * Implements the Noise symmetric state over BLAKE2b. A running handshake hash absorbs every key
 * and ciphertext. A chaining key is advanced by an HMAC-based two-output key derivation, and a
 * CipherState is rekeyed on each key agreement. encrypt_and_hash and decrypt_and_hash use the
 * current hash as associated data and then absorb the ciphertext, tying each message to the whole
 * transcript. split derives the two transport keys once the handshake ends, and intermediate
 * secrets are wiped with sodium_memzero after use.
 */
#include "orvo/crypto/noise/symmetric_state.hpp"

#include <sodium.h>

#include <algorithm>

namespace orvo::crypto::noise {

namespace {

// The BLAKE2b block size in bytes, used as the width of the HMAC pads.
constexpr std::size_t block_length = 128;

// Hashes the concatenation of two byte ranges.
Digest blake2b(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second)
{
    crypto_generichash_blake2b_state state;
    // Unkeyed BLAKE2b with a hash_length-byte digest; the state is wiped afterwards, since it has
    // processed secret input.
    crypto_generichash_blake2b_init(&state, nullptr, 0, hash_length);
    crypto_generichash_blake2b_update(&state, first.data(), first.size());
    crypto_generichash_blake2b_update(&state, second.data(), second.size());
    Digest out {};
    crypto_generichash_blake2b_final(&state, out.data(), out.size());
    sodium_memzero(&state, sizeof state);
    return out;
}

std::span<const std::uint8_t, key_length> cipher_key(const Digest& digest)
{
    // A cipher key is the first key_length bytes of a digest; the rest is dropped.
    return std::span<const std::uint8_t, hash_length>(digest).first<key_length>();
}

} // namespace

Digest hmac_blake2b(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data)
{
    // Keys here are at most one hash long, so they are only ever padded, never hashed.
    std::array<std::uint8_t, block_length> inner_pad {};
    std::array<std::uint8_t, block_length> outer_pad {};
    // The key is zero-padded to the block; std::min keeps the copy inside the pad, so a longer key
    // would be truncated rather than hashed.
    std::copy_n(key.begin(), std::min(key.size(), block_length), inner_pad.begin());
    outer_pad = inner_pad;
    for (std::size_t i = 0; i < block_length; ++i) {
        inner_pad[i] ^= 0x36;
        outer_pad[i] ^= 0x5c;
    }
    Digest inner = blake2b(inner_pad, data);
    // Computes H((key XOR opad) || H((key XOR ipad) || data)) with 0x36 and 0x5c as the pad bytes.
    Digest out = blake2b(outer_pad, inner);
    sodium_memzero(inner_pad.data(), inner_pad.size());
    sodium_memzero(outer_pad.data(), outer_pad.size());
    sodium_memzero(inner.data(), inner.size());
    return out;
}

std::pair<Digest, Digest> hkdf2(
    std::span<const std::uint8_t, hash_length> chaining_key, std::span<const std::uint8_t> input)
{
    // Two-output derivation: temp = HMAC(ck, input), first = HMAC(temp, 0x01), second = HMAC(temp,
    // first || 0x02).
    Digest temp_key = hmac_blake2b(chaining_key, input);
    std::uint8_t const one = 0x01;
    Digest first = hmac_blake2b(temp_key, std::span(&one, 1));
    std::array<std::uint8_t, hash_length + 1> second_input {};
    std::copy(first.begin(), first.end(), second_input.begin());
    second_input[hash_length] = 0x02;
    Digest second = hmac_blake2b(temp_key, second_input);
    sodium_memzero(temp_key.data(), temp_key.size());
    sodium_memzero(second_input.data(), second_input.size());
    return {first, second};
}

SymmetricState::SymmetricState(std::string_view protocol_name)
{
    // A name that fits in the hash is used directly as the initial hash; a longer one is hashed.
    if (protocol_name.size() <= hash_length) {
        std::copy(protocol_name.begin(), protocol_name.end(), hash_.begin());
    } else {
        auto const* bytes = reinterpret_cast<const std::uint8_t*>(protocol_name.data());
        hash_ = blake2b(std::span(bytes, protocol_name.size()), {});
    }
    // The chaining key starts equal to the initial hash.
    chaining_key_ = hash_;
}

SymmetricState::~SymmetricState()
{
    sodium_memzero(chaining_key_.data(), chaining_key_.size());
    sodium_memzero(hash_.data(), hash_.size());
}

void SymmetricState::mix_key(std::span<const std::uint8_t> input)
{
    auto [chaining_key, temp_key] = hkdf2(chaining_key_, input);
    chaining_key_ = chaining_key;
    // initialize_key also resets the nonce to zero, so each key agreement starts a fresh counter.
    cipher_.initialize_key(cipher_key(temp_key));
    sodium_memzero(chaining_key.data(), chaining_key.size());
    sodium_memzero(temp_key.data(), temp_key.size());
}

void SymmetricState::mix_hash(std::span<const std::uint8_t> data)
{
    hash_ = blake2b(hash_, data);
}

std::expected<std::vector<std::uint8_t>, CryptoError> SymmetricState::encrypt_and_hash(
    std::span<const std::uint8_t> plaintext)
{
    // The hash is the associated data, binding the ciphertext to everything hashed before it, and
    // it is updated only on success. Without a key the output equals the input, so the plaintext
    // itself is hashed.
    auto ciphertext = cipher_.encrypt_with_ad(hash_, plaintext);
    if (ciphertext)
        mix_hash(*ciphertext);
    return ciphertext;
}

std::expected<std::vector<std::uint8_t>, CryptoError> SymmetricState::decrypt_and_hash(
    std::span<const std::uint8_t> ciphertext)
{
    auto plaintext = cipher_.decrypt_with_ad(hash_, ciphertext);
    // The received ciphertext, not the plaintext, is hashed, matching what the sender hashed.
    if (plaintext)
        mix_hash(ciphertext);
    return plaintext;
}

std::pair<CipherState, CipherState> SymmetricState::split() const
{
    // Derives from empty input; both outputs are truncated to cipher keys, and the temporaries are
    // wiped, since each CipherState keeps its own copy.
    auto [first, second] = hkdf2(chaining_key_, {});
    std::pair<CipherState, CipherState> ciphers {
        CipherState(cipher_key(first)), CipherState(cipher_key(second))};
    sodium_memzero(first.data(), first.size());
    sodium_memzero(second.data(), second.size());
    return ciphers;
}

} // namespace orvo::crypto::noise
