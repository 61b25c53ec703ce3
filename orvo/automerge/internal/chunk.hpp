#pragma once

#include "orvo/automerge/model/error.hpp"
#include "orvo/automerge/model/types.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

namespace orvo::automerge::internal {

inline constexpr std::array<uint8_t, 4> magic_bytes {0x85, 0x6f, 0x4a, 0x83};

enum class ChunkType : uint8_t { Document = 0, Change = 1, CompressedChange = 2 };

// Columns and change chunks at least this long are stored DEFLATE-compressed.
inline constexpr size_t deflate_min_size = 256;

struct RawChunk {
    ChunkType type = ChunkType::Document;
    std::array<uint8_t, 4> checksum {};
    std::span<const uint8_t> contents;
};

// Reads the header of the chunk at the start of `data`; `consumed` is the whole chunk's length.
[[nodiscard]] std::expected<RawChunk, Error> parse_chunk(std::span<const uint8_t> data, size_t& consumed);

// SHA-256 over the chunk type, the contents length and the contents: the change hash for
// change chunks, whose first four bytes are every chunk's checksum.
[[nodiscard]] ChangeHash chunk_hash(ChunkType type, std::span<const uint8_t> contents);

// Magic, checksum, type, length, contents.
[[nodiscard]] std::vector<uint8_t> write_chunk(ChunkType type, std::span<const uint8_t> contents);
// The same, also giving the chunk's hash (hashed once, over the chunk's own bytes).
[[nodiscard]] std::vector<uint8_t> write_chunk(
    ChunkType type, std::span<const uint8_t> contents, ChangeHash& hash);

[[nodiscard]] std::vector<uint8_t> deflate_raw(std::span<const uint8_t> data);
// Fails on corrupt input and when the output would pass `max_output` bytes.
[[nodiscard]] std::expected<std::vector<uint8_t>, Error> inflate_raw(
    std::span<const uint8_t> data, size_t max_output);

} // namespace orvo::automerge::internal
