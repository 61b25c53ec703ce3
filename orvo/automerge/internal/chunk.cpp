#include "orvo/automerge/internal/chunk.hpp"

#include "orvo/automerge/internal/byte_io.hpp"
#include "orvo/crypto/sha256.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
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

namespace {

// Owns a zlib inflate stream so that every exit path releases it.
class ZStream {
public:
    ZStream()
    {
        std::memset(&stream_, 0, sizeof stream_);
        ok_ = inflateInit2(&stream_, -15) == Z_OK;
    }
    ~ZStream()
    {
        if (ok_) {
            inflateEnd(&stream_);
        }
    }
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;

    z_stream* get() { return &stream_; }
    [[nodiscard]] bool ok() const { return ok_; }

private:
    z_stream stream_;
    bool ok_ = false;
};

} // namespace

std::vector<uint8_t> deflate_raw(std::span<const uint8_t> data)
{
    // libdeflate compresses whole buffers two to three times as fast as zlib at the same
    // level, and a compressor is set up once per thread rather than once per column.
    using Compressor = std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)>;
    thread_local const Compressor compressor(libdeflate_alloc_compressor(1), &libdeflate_free_compressor);
    if (compressor == nullptr) {
        throw std::bad_alloc();
    }
    std::vector<uint8_t> out(libdeflate_deflate_compress_bound(compressor.get(), data.size()));
    size_t written = libdeflate_deflate_compress(compressor.get(), data.data(), data.size(), out.data(), out.size());
    // The bound always suffices; an empty result would only mean it did not.
    if (written == 0 && !data.empty()) {
        throw std::length_error("deflate output exceeds its bound");
    }
    out.resize(written);
    return out;
}

std::expected<std::vector<uint8_t>, Error> inflate_raw(std::span<const uint8_t> data, size_t max_output)
{
    ZStream z;
    if (!z.ok()) {
        return std::unexpected(format_error("could not start decompression"));
    }
    std::vector<uint8_t> out;
    z.get()->next_in = const_cast<Bytef*>(data.data());
    z.get()->avail_in = static_cast<uInt>(data.size());
    uint8_t buffer[16384];
    while (true) {
        z.get()->next_out = buffer;
        z.get()->avail_out = sizeof buffer;
        int rc = inflate(z.get(), Z_NO_FLUSH);
        size_t produced = sizeof buffer - z.get()->avail_out;
        if (out.size() + produced > max_output) {
            return std::unexpected(format_error("compressed data expands beyond the allowed size"));
        }
        out.insert(out.end(), buffer, buffer + produced);
        if (rc == Z_STREAM_END) {
            break;
        }
        if (rc != Z_OK || (produced == 0 && z.get()->avail_in == 0)) {
            return std::unexpected(format_error("corrupt compressed data"));
        }
    }
    return out;
}

} // namespace orvo::automerge::internal
