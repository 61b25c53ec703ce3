#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace orvo::runtime {

// A gzip stream (RFC 1952) of `data` at compression level 0 to 9. Fails only when zlib does.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> gzip_compress(
    std::span<const std::uint8_t> data, int level);

// Decodes one gzip stream, producing at most `max_output` bytes: a longer result is cut there,
// so a caller that passes its limit plus one can tell an oversized payload apart. Fails with
// zlib's text when the data is not a complete gzip stream.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> gzip_decompress(
    std::span<const std::uint8_t> data, std::size_t max_output);

} // namespace orvo::runtime
