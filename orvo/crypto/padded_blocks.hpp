#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace orvo::crypto {

// Feeds `head`, then `rest`, then the padding that SHA-1 and SHA-256 share (one bit, zeros,
// and the input's length in bits as a big-endian 64-bit number) to `blocks` in whole
// 64-byte blocks. `blocks(state, data, count)` compresses `count` consecutive blocks.
template<typename State, typename Blocks>
void feed_padded_blocks(
    State& state, Blocks blocks, std::span<const std::uint8_t> head, std::span<const std::uint8_t> rest)
{
    constexpr std::size_t kBlock = 64;
    // Only the bytes up to the padded length are written and read; zeroing the whole buffer
    // would cost more than hashing a short input.
    std::array<std::uint8_t, 2 * kBlock> tail;
    std::size_t buffered = 0;
    for (auto part : {head, rest}) {
        if (buffered > 0 && !part.empty()) {
            const std::size_t take = std::min(kBlock - buffered, part.size());
            std::memcpy(tail.data() + buffered, part.data(), take);
            buffered += take;
            part = part.subspan(take);
            if (buffered < kBlock) {
                continue;
            }
            blocks(state, tail.data(), 1);
            buffered = 0;
        }
        const std::size_t whole = part.size() / kBlock;
        if (whole > 0) {
            blocks(state, part.data(), whole);
        }
        part = part.subspan(whole * kBlock);
        if (!part.empty()) {
            std::memcpy(tail.data(), part.data(), part.size());
            buffered = part.size();
        }
    }
    const std::uint64_t bits = (static_cast<std::uint64_t>(head.size()) + rest.size()) * 8;
    const std::size_t padded = buffered + 1 + 8 <= kBlock ? kBlock : 2 * kBlock;
    tail[buffered] = 0x80;
    std::memset(tail.data() + buffered + 1, 0, padded - 8 - buffered - 1);
    for (std::size_t i = 0; i < 8; ++i) {
        tail[padded - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    blocks(state, tail.data(), padded / kBlock);
}

// Reads a big-endian 32-bit word.
inline std::uint32_t load_be32(const std::uint8_t* bytes)
{
    return (std::uint32_t {bytes[0]} << 24) | (std::uint32_t {bytes[1]} << 16)
        | (std::uint32_t {bytes[2]} << 8) | std::uint32_t {bytes[3]};
}

// Writes `words` big-endian into `out`, which holds four bytes for each.
template<std::size_t N> void store_be32(const std::array<std::uint32_t, N>& words, std::uint8_t* out)
{
    for (std::size_t i = 0; i < N; ++i) {
        out[4 * i] = static_cast<std::uint8_t>(words[i] >> 24);
        out[4 * i + 1] = static_cast<std::uint8_t>(words[i] >> 16);
        out[4 * i + 2] = static_cast<std::uint8_t>(words[i] >> 8);
        out[4 * i + 3] = static_cast<std::uint8_t>(words[i]);
    }
}

} // namespace orvo::crypto
