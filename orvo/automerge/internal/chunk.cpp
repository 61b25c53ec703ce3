#include "orvo/automerge/internal/chunk.hpp"

#include "orvo/automerge/internal/byte_io.hpp"
#include "orvo/crypto/sha256.hpp"

#include <algorithm>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <stdexcept>

namespace orvo::automerge::internal {

std::expected<RawChunk, Error> parse_chunk(std::span<const uint8_t> data, size_t& consumed)
{
    ByteReader reader(data);
    auto magic = reader.take(4);
    if (!magic || !std::equal(magic->begin(), magic->end(), magic_bytes.begin())) {
        return std::unexpected(format_error("not an Automerge chunk: wrong magic bytes"));
    }
    auto checksum = reader.take(4);
    if (!checksum) {
        return std::unexpected(format_error("truncated chunk header"));
    }
    auto type = reader.byte();
    if (!type) {
        return std::unexpected(format_error("truncated chunk header"));
    }
    if (*type > 2) {
        return std::unexpected(format_error("unsupported chunk type " + std::to_string(*type)));
    }
    auto length = reader.uleb();
    if (!length) {
        return std::unexpected(format_error("truncated chunk header"));
    }
    auto contents = reader.take(*length);
    if (!contents) {
        return std::unexpected(format_error("truncated chunk: length exceeds the data"));
    }
    RawChunk chunk;
    chunk.type = static_cast<ChunkType>(*type);
    std::copy(checksum->begin(), checksum->end(), chunk.checksum.begin());
    chunk.contents = *contents;
    consumed = reader.position();
    return chunk;
}

ChangeHash chunk_hash(ChunkType type, std::span<const uint8_t> contents)
{
    uint8_t prefix[11];
    prefix[0] = static_cast<uint8_t>(type);
    size_t length = 1;
    uint64_t rest = contents.size();
    do {
        prefix[length] = (rest & 0x7f) | (rest >= 0x80 ? 0x80 : 0);
        rest >>= 7;
        ++length;
    } while (rest != 0);
    ChangeHash hash;
    hash.bytes = orvo::crypto::sha256(std::span(prefix, length), contents);
    return hash;
}

std::vector<uint8_t> write_chunk(ChunkType type, std::span<const uint8_t> contents, ChangeHash& hash)
{
    constexpr size_t checksum_end = 8;
    std::vector<uint8_t> out;
    out.reserve(contents.size() + 19);
    write_bytes(out, magic_bytes);
    out.resize(checksum_end);
    out.push_back(static_cast<uint8_t>(type));
    write_uleb(out, contents.size());
    write_bytes(out, contents);
    // The hash covers the type, the length and the contents: the chunk after its checksum.
    hash.bytes = orvo::crypto::sha256(std::span(out).subspan(checksum_end));
    std::copy_n(hash.bytes.begin(), 4, out.begin() + 4);
    return out;
}

std::vector<uint8_t> write_chunk(ChunkType type, std::span<const uint8_t> contents)
{
    ChangeHash hash;
    return write_chunk(type, contents, hash);
}

std::vector<uint8_t> deflate_raw(std::span<const uint8_t> data)
{
    // libdeflate compresses whole buffers two to three times as fast as zlib at the same
    // level, and a compressor is set up once per thread rather than once per column.
    using Compressor = std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)>;
    thread_local const Compressor compressor(libdeflate_alloc_compressor(1), &libdeflate_free_compressor);
    if (compressor == nullptr) {
        throw std::bad_alloc();
    }
    // Compress into a buffer kept from earlier calls (so that it is not cleared every time),
    // then copy out what was written.
    constexpr size_t kept_limit = size_t {4} << 20;
    thread_local std::vector<uint8_t> buffer;
    size_t bound = libdeflate_deflate_compress_bound(compressor.get(), data.size());
    if (buffer.size() < bound) {
        buffer.resize(bound);
    }
    size_t written
        = libdeflate_deflate_compress(compressor.get(), data.data(), data.size(), buffer.data(), bound);
    // The bound always suffices; an empty result would only mean it did not.
    if (written == 0 && !data.empty()) {
        throw std::length_error("deflate output exceeds its bound");
    }
    std::vector<uint8_t> out(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(written));
    if (buffer.size() > kept_limit) {
        std::vector<uint8_t>().swap(buffer);
    }
    return out;
}

std::expected<std::vector<uint8_t>, Error> inflate_raw(std::span<const uint8_t> data, size_t max_output)
{
    using Decompressor = std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)>;
    thread_local const Decompressor decompressor(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (decompressor == nullptr) {
        throw std::bad_alloc();
    }
    // The inflated size is not stored. libdeflate inflates whole buffers only, so inflate into
    // a buffer kept from earlier calls, growing it (and starting over) until the output fits
    // or would pass the limit, then copy out what it holds.
    constexpr size_t kept_limit = size_t {4} << 20;
    thread_local std::vector<uint8_t> buffer;
    size_t capacity = std::min(max_output, std::max({buffer.size(), data.size() * 4, size_t {4096}}));
    while (true) {
        if (buffer.size() < capacity) {
            buffer.resize(capacity);
        }
        size_t used = 0;
        size_t written = 0;
        auto result = libdeflate_deflate_decompress_ex(
            decompressor.get(), data.data(), data.size(), buffer.data(), capacity, &used, &written);
        if (result == LIBDEFLATE_SUCCESS) {
            std::vector<uint8_t> out(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(written));
            if (buffer.size() > kept_limit) {
                std::vector<uint8_t>().swap(buffer);
            }
            return out;
        }
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE) {
            return std::unexpected(format_error("corrupt compressed data"));
        }
        if (capacity >= max_output) {
            if (buffer.size() > kept_limit) {
                std::vector<uint8_t>().swap(buffer);
            }
            return std::unexpected(format_error("compressed data expands beyond the allowed size"));
        }
        capacity = capacity > max_output / 4 ? max_output : capacity * 4;
    }
}

} // namespace orvo::automerge::internal
