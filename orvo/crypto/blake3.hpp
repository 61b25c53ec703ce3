#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::crypto {

using Blake3Digest = std::array<std::uint8_t, 32>;

// BLAKE3 in its default (unkeyed) hashing mode with the standard 32-byte output.
// Input may be fed in pieces of any size; the digest is the same as hashing the
// concatenation in one call. A hasher is a plain value: not shared between
// threads, but copying one forks the hash state.
class Blake3Hasher {
public:
    Blake3Hasher();

    void update(std::span<const std::uint8_t> bytes);
    void update(std::string_view text);

    // The digest of everything fed so far. The hasher is left unchanged, so more
    // input may follow.
    [[nodiscard]] Blake3Digest finalize() const;

    static constexpr std::size_t kBlockLen = 64;
    static constexpr std::size_t kChunkLen = 1024;

private:
    using Words = std::array<std::uint32_t, 8>;

    struct ChunkState {
        Words chaining_value;
        std::uint64_t chunk_counter = 0;
        std::array<std::uint8_t, kBlockLen> block {};
        std::size_t block_len = 0;
        std::size_t blocks_compressed = 0;

        [[nodiscard]] std::size_t len() const { return kBlockLen * blocks_compressed + block_len; }
    };

    struct Output;

    [[nodiscard]] static Output chunk_output(const ChunkState& chunk);
    static void update_chunk(ChunkState& chunk, std::span<const std::uint8_t> bytes);
    void push_chunk_chaining_value(Words chaining_value, std::uint64_t total_chunks);

    ChunkState chunk_;
    // One chaining value per completed subtree; 54 levels cover 2^64 bytes.
    std::vector<Words> cv_stack_;
};

[[nodiscard]] Blake3Digest blake3(std::span<const std::uint8_t> bytes);
[[nodiscard]] Blake3Digest blake3(std::string_view text);

// The digest as 64 lower-case hexadecimal digits, as `b3sum` prints it.
[[nodiscard]] std::string blake3_hex(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::string blake3_hex(std::string_view text);

} // namespace orvo::crypto
