/*
 * Computes BLAKE3 digests incrementally. Input fills 64-byte blocks within 1024-byte chunks, and
 * each chunk's blocks are chained through the compression function. Finished chunk chaining values
 * are merged pairwise into a binary tree, kept as a stack of subtree roots. Blocks and chunks are
 * closed only when more input arrives, so the last block and the last chunk stay open for
 * finalize. finalize folds the stack over the open chunk and compresses the final node with the
 * root flag. The free functions hash one buffer in a single update and can hex-encode the 32-byte
 * result.
 */
#include "orvo/crypto/blake3.hpp"

#include "orvo/crypto/hex.hpp"

#include <algorithm>
#include <bit>

namespace orvo::crypto {
namespace {

// Initial chaining value of every chunk and parent node in unkeyed mode; its first four words also
// fill the third row of every compression state.
constexpr std::array<std::uint32_t, 8> kIv
    = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A, 0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

// Message word order applied between rounds: word i of the next round's block is word
// kMessagePermutation[i] of the current one.
constexpr std::array<std::size_t, 16> kMessagePermutation
    = {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};

// Domain flags, OR-ed into the last state word: a chunk's first block, a chunk's last block, a
// parent node and the root compression.
constexpr std::uint32_t kChunkStart = 1U << 0U;
constexpr std::uint32_t kChunkEnd = 1U << 1U;
constexpr std::uint32_t kParent = 1U << 2U;
constexpr std::uint32_t kRoot = 1U << 3U;

using State = std::array<std::uint32_t, 16>;
using Block = std::array<std::uint32_t, 16>;

// Mixes four state words a, b, c, d with two message words; additions wrap modulo 2^32, and the
// rotation distances 16, 12, 8 and 7 are fixed.
void g(
    State& s, std::size_t a, std::size_t b, std::size_t c, std::size_t d, std::uint32_t mx, std::uint32_t my)
{
    s[a] = s[a] + s[b] + mx;
    s[d] = std::rotr(s[d] ^ s[a], 16);
    s[c] = s[c] + s[d];
    s[b] = std::rotr(s[b] ^ s[c], 12);
    s[a] = s[a] + s[b] + my;
    s[d] = std::rotr(s[d] ^ s[a], 8);
    s[c] = s[c] + s[d];
    s[b] = std::rotr(s[b] ^ s[c], 7);
}

// One round: mixes the four columns first, then the four diagonals, consuming the message words in
// pairs from m[0] to m[15].
void round_function(State& s, const Block& m)
{
    g(s, 0, 4, 8, 12, m[0], m[1]);
    g(s, 1, 5, 9, 13, m[2], m[3]);
    g(s, 2, 6, 10, 14, m[4], m[5]);
    g(s, 3, 7, 11, 15, m[6], m[7]);
    g(s, 0, 5, 10, 15, m[8], m[9]);
    g(s, 1, 6, 11, 12, m[10], m[11]);
    g(s, 2, 7, 8, 13, m[12], m[13]);
    g(s, 3, 4, 9, 14, m[14], m[15]);
}

// The 16-word state is built from the chaining value, four IV words, the 64-bit counter split into
// low and high words, the block length in bytes and the flags. The full 16 words are returned;
// callers keep the first eight as a chaining value or as digest bytes.
State compress(const std::array<std::uint32_t, 8>& chaining_value, const Block& block_words,
    std::uint64_t counter, std::uint32_t block_len, std::uint32_t flags)
{
    State state = {chaining_value[0], chaining_value[1], chaining_value[2], chaining_value[3],
        chaining_value[4], chaining_value[5], chaining_value[6], chaining_value[7], kIv[0], kIv[1], kIv[2],
        kIv[3], static_cast<std::uint32_t>(counter), static_cast<std::uint32_t>(counter >> 32U), block_len,
        flags};
    Block m = block_words;
    // Seven rounds with six permutations: the message is permuted after every round except the
    // last, whose permuted block would go unused.
    for (int round = 0; round < 7; ++round) {
        round_function(state, m);
        if (round < 6) {
            Block permuted {};
            for (std::size_t i = 0; i < 16; ++i) {
                permuted[i] = m[kMessagePermutation[i]];
            }
            m = permuted;
        }
    }
    // Feed-forward: the first half becomes itself XOR the second half, which gives the chaining
    // value. The second half is XOR-ed with the input chaining value and is not read by anything
    // here.
    for (std::size_t i = 0; i < 8; ++i) {
        state[i] ^= state[i + 8];
        state[i + 8] ^= chaining_value[i];
    }
    return state;
}

// Reads the 64 bytes as sixteen little-endian words; for example, bytes 01 02 03 04 give word
// 0x04030201.
Block words_from_bytes(const std::array<std::uint8_t, Blake3Hasher::kBlockLen>& bytes)
{
    Block words {};
    for (std::size_t i = 0; i < 16; ++i) {
        words[i] = static_cast<std::uint32_t>(bytes[4 * i])
            | (static_cast<std::uint32_t>(bytes[4 * i + 1]) << 8U)
            | (static_cast<std::uint32_t>(bytes[4 * i + 2]) << 16U)
            | (static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24U);
    }
    return words;
}

std::array<std::uint32_t, 8> first_eight(const State& state)
{
    std::array<std::uint32_t, 8> words {};
    std::copy_n(state.begin(), 8, words.begin());
    return words;
}

} // namespace

// The input of the last compression of a node, kept open so that it can be
// finished either as a chaining value or, for the root, with the ROOT flag.
struct Blake3Hasher::Output {
    Words input_chaining_value;
    Block block_words;
    std::uint64_t counter;
    std::uint32_t block_len;
    std::uint32_t flags;

    [[nodiscard]] Words chaining_value() const
    {
        // Chaining value of a non-root node: the same compression without the root flag, keeping
        // its first eight words.
        return first_eight(compress(input_chaining_value, block_words, counter, block_len, flags));
    }

    [[nodiscard]] Blake3Digest root_digest() const
    {
        // 32 bytes are the first half of output block 0.
        const State state = compress(input_chaining_value, block_words, 0, block_len, flags | kRoot);
        Blake3Digest digest {};
        for (std::size_t i = 0; i < 8; ++i) {
            for (std::size_t b = 0; b < 4; ++b) {
                // Each word is written little-endian, so digest byte 4*i+b is byte b of word i.
                digest[4 * i + b] = static_cast<std::uint8_t>(state[i] >> (8U * b));
            }
        }
        return digest;
    }

    static Output parent(const Words& left, const Words& right)
    {
        Block block {};
        std::copy(left.begin(), left.end(), block.begin());
        std::copy(right.begin(), right.end(), block.begin() + 8);
        // A parent block is the two children's chaining values side by side, always a full 64-byte
        // block with counter 0, keyed by the IV.
        return Output {kIv, block, 0, static_cast<std::uint32_t>(kBlockLen), kParent};
    }
};

Blake3Hasher::Blake3Hasher()
{
    // The first chunk starts from the IV with counter 0; cv_stack_ stays empty until a first chunk
    // is closed.
    chunk_.chaining_value = kIv;
    cv_stack_.reserve(8);
}

Blake3Hasher::Output Blake3Hasher::chunk_output(const ChunkState& chunk)
{
    // CHUNK_START marks only a chunk's first block, so a chunk whose only block is still open gets
    // both start and end flags; the empty input is one such chunk. The open block is zero past
    // block_len because the buffer is zeroed after each compression.
    const std::uint32_t start = chunk.blocks_compressed == 0 ? kChunkStart : 0;
    return Output {chunk.chaining_value, words_from_bytes(chunk.block), chunk.chunk_counter,
        static_cast<std::uint32_t>(chunk.block_len), start | kChunkEnd};
}

void Blake3Hasher::update_chunk(ChunkState& chunk, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        // A full block is compressed only once more input arrives, because the
        // chunk's last block must be compressed with CHUNK_END instead.
        if (chunk.block_len == kBlockLen) {
            const std::uint32_t start = chunk.blocks_compressed == 0 ? kChunkStart : 0;
            chunk.chaining_value = first_eight(compress(chunk.chaining_value, words_from_bytes(chunk.block),
                chunk.chunk_counter, static_cast<std::uint32_t>(kBlockLen), start));
            ++chunk.blocks_compressed;
            // The zeroing matters: the last block may be partial, and its unused tail must read as
            // zeros when chunk_output compresses it.
            chunk.block.fill(0);
            chunk.block_len = 0;
        }
        // Fills the open block up to 64 bytes. With 40 bytes buffered and 100 to add, 24 are
        // taken; the other 76 wait for the next pass, which first compresses the now full block.
        const std::size_t take = std::min(kBlockLen - chunk.block_len, bytes.size());
        std::copy_n(bytes.begin(), take, chunk.block.begin() + static_cast<std::ptrdiff_t>(chunk.block_len));
        chunk.block_len += take;
        bytes = bytes.subspan(take);
    }
}

void Blake3Hasher::push_chunk_chaining_value(Words chaining_value, std::uint64_t total_chunks)
{
    // Each trailing zero bit of the chunk count is a subtree that is now complete
    // and can be merged with its left sibling from the stack.
    while ((total_chunks & 1U) == 0) {
        // After the fourth chunk total_chunks is 4 (binary 100), so two merges happen: first with
        // chunk 3's value, then with the subtree of chunks 1 and 2, leaving one entry. The stack
        // size always equals the number of one bits in the chunk count.
        chaining_value = Output::parent(cv_stack_.back(), chaining_value).chaining_value();
        cv_stack_.pop_back();
        total_chunks >>= 1U;
    }
    cv_stack_.push_back(chaining_value);
}

void Blake3Hasher::update(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        // As with blocks, a full chunk is closed only when more input follows:
        // the last chunk may be the root.
        if (chunk_.len() == kChunkLen) {
            const Words chunk_cv = chunk_output(chunk_).chaining_value();
            // The closed chunk's counter plus one is the number of chunks closed so far and also
            // the counter of the next chunk.
            const std::uint64_t total_chunks = chunk_.chunk_counter + 1;
            push_chunk_chaining_value(chunk_cv, total_chunks);
            // Resetting the whole chunk clears its buffer, block count and length before the next
            // chunk begins.
            chunk_ = ChunkState {};
            chunk_.chaining_value = kIv;
            chunk_.chunk_counter = total_chunks;
        }
        // Feeds at most the room left in this chunk, so update_chunk never crosses a chunk
        // boundary.
        const std::size_t take = std::min(kChunkLen - chunk_.len(), bytes.size());
        update_chunk(chunk_, bytes.first(take));
        bytes = bytes.subspan(take);
    }
}

void Blake3Hasher::update(std::string_view text)
{
    // Text is hashed as its raw bytes, with no terminator or change of encoding.
    update(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Blake3Digest Blake3Hasher::finalize() const
{
    // Leaves the hasher untouched. The open chunk's output is folded with each stacked subtree
    // from the newest to the oldest. The last parent built becomes the root, or the chunk itself
    // when no chunk was closed, as for inputs of up to 1024 bytes.
    Output output = chunk_output(chunk_);
    for (auto it = cv_stack_.rbegin(); it != cv_stack_.rend(); ++it) {
        output = Output::parent(*it, output.chaining_value());
    }
    return output.root_digest();
}

Blake3Digest blake3(std::span<const std::uint8_t> bytes)
{
    Blake3Hasher hasher;
    hasher.update(bytes);
    return hasher.finalize();
}

Blake3Digest blake3(std::string_view text)
{
    Blake3Hasher hasher;
    hasher.update(text);
    return hasher.finalize();
}

std::string blake3_hex(std::span<const std::uint8_t> bytes)
{
    return hex_encode(blake3(bytes));
}

std::string blake3_hex(std::string_view text)
{
    return hex_encode(blake3(text));
}

} // namespace orvo::crypto
