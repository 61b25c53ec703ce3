/*
 * Wraps zlib with gzip framing, one whole buffer per call. Compression finishes in a single
 * deflate call into a buffer sized by deflateBound. Decompression grows its output a chunk at a
 * time until the stream ends, the caller's limit is reached or the input runs out.
 */
#include "orvo/runtime/gzip.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace orvo::runtime {

namespace {

// Gzip framing instead of the zlib one.
constexpr int gzip_window_bits = 15 + 16;
constexpr std::size_t chunk = 64 * 1024;

// Prefers zlib's own message; a Z_BUF_ERROR without one means zlib could make no progress, which
// is reported as a stream that ended early.
std::string zlib_error(const z_stream& stream, int status)
{
    if (stream.msg != nullptr)
        return stream.msg;
    if (status == Z_BUF_ERROR)
        return "unexpected end of gzip stream";
    return zError(status);
}

} // namespace

std::expected<std::vector<std::uint8_t>, std::string> gzip_compress(
    std::span<const std::uint8_t> data, int level)
{
    if (data.size() > std::numeric_limits<uInt>::max())
        return std::unexpected(std::string("input too large for gzip"));
    z_stream stream {};
    int status = deflateInit2(&stream, level, Z_DEFLATED, gzip_window_bits, 8, Z_DEFAULT_STRATEGY);
    if (status != Z_OK)
        return std::unexpected(zlib_error(stream, status));
    // deflateBound gives the most output a single Z_FINISH call can need, so the one deflate call
    // below has room for the whole stream.
    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    status = deflate(&stream, Z_FINISH);
    std::string error = status == Z_STREAM_END ? std::string() : zlib_error(stream, status);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (!error.empty())
        return std::unexpected(std::move(error));
    return out;
}

std::expected<std::vector<std::uint8_t>, std::string> gzip_decompress(
    std::span<const std::uint8_t> data, std::size_t max_output)
{
    if (data.size() > std::numeric_limits<uInt>::max())
        return std::unexpected(std::string("input too large for gzip"));
    z_stream stream {};
    int status = inflateInit2(&stream, gzip_window_bits);
    if (status != Z_OK)
        return std::unexpected(zlib_error(stream, status));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    std::vector<std::uint8_t> out;
    std::string error;
    while (true) {
        // Room shrinks as the output nears max_output: with max_output 100000 the first pass gets
        // 65536 bytes and the second 34464, then room is 0 and the result is cut there without an
        // error.
        std::size_t const room = std::min(chunk, max_output - out.size());
        if (room == 0)
            break; // cut at the limit
        std::size_t const held = out.size();
        out.resize(held + room);
        stream.next_out = out.data() + held;
        stream.avail_out = static_cast<uInt>(room);
        status = inflate(&stream, Z_NO_FLUSH);
        out.resize(held + room - stream.avail_out);
        if (status == Z_STREAM_END)
            break;
        if (status != Z_OK) {
            error = zlib_error(stream, status);
            break;
        }
        // All input is consumed while output space is left, yet zlib has not reported
        // Z_STREAM_END, so the gzip stream is incomplete.
        if (stream.avail_in == 0 && stream.avail_out != 0) {
            error = "unexpected end of gzip stream";
            break;
        }
    }
    inflateEnd(&stream);
    if (!error.empty())
        return std::unexpected(std::move(error));
    return out;
}

} // namespace orvo::runtime
