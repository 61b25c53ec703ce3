#pragma once

#include "orvo/media/image.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace orvo::media {

enum class ImageFormat {
    Jpeg,
    Png,
    Webp,
    Unknown,
};

enum class ImageErrorKind {
    UnsupportedFormat, // not JPEG, PNG or WebP, or a variant the decoder refuses (e.g. CMYK JPEG)
    TooLarge, // the body or the picture's dimensions pass the caps
    Corrupt, // the decoder rejected the data
    Fetch, // the fetcher gave nothing, or the URL is not http or https
};

struct ImageError {
    ImageErrorKind kind;
    std::string message;
};

// Caps applied before any pixel memory is allocated.
struct DecodeLimits {
    int max_side = 8192; // pixels, width and height each
    std::int64_t max_pixels = 4096LL * 4096; // width * height
};

// The format named by the first bytes: FF D8 FF (JPEG), the PNG signature, or
// "RIFF" with "WEBP" at byte 8.
[[nodiscard]] ImageFormat sniff_image_format(std::span<const std::uint8_t> bytes);

// Decodes JPEG, PNG or WebP into a premultiplied BGRA picture. Safe on any
// input: corrupt or truncated data is an error, never a crash. Thread-safe.
[[nodiscard]] std::expected<Image, ImageError> decode_image(
    std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

} // namespace orvo::media
