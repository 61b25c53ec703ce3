/*
 * Computes SHA-1 in plain C++. sha1 sets the initial five-word state and hands the text to
 * feed_padded_blocks, which calls sha1_blocks for every run of whole 64-byte blocks, the padding
 * included. The final state words, written big-endian, form the 20-byte digest.
 */
#include "orvo/crypto/sha1.hpp"

#include "orvo/crypto/padded_blocks.hpp"

#include <bit>
#include <span>

namespace orvo::crypto {

namespace {

using Sha1State = std::array<std::uint32_t, 5>;

void sha1_blocks(Sha1State& state, const std::uint8_t* data, std::size_t count)
{
    for (; count > 0; --count, data += 64) {
        std::array<std::uint32_t, 80> w {};
        for (std::size_t i = 0; i < 16; ++i) {
            w[i] = load_be32(data + 4 * i);
        }
        // Words 16 to 79 each XOR four earlier words and rotate the result left by one bit.
        for (std::size_t i = 16; i < 80; ++i) {
            w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        }
        auto [a, b, c, d, e] = state;
        for (std::size_t i = 0; i < 80; ++i) {
            std::uint32_t f = 0;
            std::uint32_t k = 0;
            // The eighty rounds fall into four stages of twenty, each with its own mixing function
            // and constant.
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            const std::uint32_t next = std::rotl(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = std::rotl(b, 30);
            b = a;
            a = next;
        }
        // The block's result is added to the state it started from, not stored over it.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

} // namespace

Sha1Digest sha1(std::string_view text)
{
    Sha1State state = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    // The whole text is the head and the rest is empty.
    feed_padded_blocks(state, sha1_blocks,
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
        std::span<const std::uint8_t> {});
    Sha1Digest digest {};
    store_be32(state, digest.data());
    return digest;
}

} // namespace orvo::crypto
