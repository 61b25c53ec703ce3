/*
 * Decodes JPEG, PNG or WebP bytes into a premultiplied BGRA Image, picking the decoder from the
 * leading bytes. Every decoder reads the header first and checks the dimensions against
 * DecodeLimits before it allocates any pixel memory. JPEG and WebP go through function tables
 * loaded at run time, and each yields UnsupportedFormat when its library is absent. PNG uses
 * libpng's simplified API, and its straight-alpha output is premultiplied afterwards. Failures
 * come back as an ImageError inside std::expected.
 */
#include "orvo/media/image_decode.hpp"

#include "orvo/base/try.hpp"
#include "orvo/media/jpeg_library.hpp"
#include "orvo/media/webp_library.hpp"

#include <fmt/format.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>

namespace orvo::media {
namespace {

// The eight-byte PNG signature that sniff_image_format compares against the start of the data.
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Progressive JPEGs may carry thousands of tiny scans that each cost a full
// pass over the picture; real pictures use about ten.
constexpr int kMaxJpegScans = 500;

// Rejects a side of zero or less as Corrupt, and any side over max_side or an area over max_pixels
// as TooLarge. Under the defaults, 8192x8192 passes both side checks but its area of 67,108,864
// fails the cap of 16,777,216.
std::expected<void, ImageError> check_dimensions(
    std::int64_t width, std::int64_t height, const DecodeLimits& limits)
{
    if (width <= 0 || height <= 0) {
        return std::unexpected(ImageError {ImageErrorKind::Corrupt, "the picture has no pixels"});
    }
    if (width > limits.max_side || height > limits.max_side || width * height > limits.max_pixels) {
        return std::unexpected(ImageError {
            ImageErrorKind::TooLarge, fmt::format("a {}x{} picture passes the size limit", width, height)});
    }
    return {};
}

// Scales one colour channel by alpha/255, rounding to nearest. For example, colour 200 at alpha
// 128 gives (25600 + 127) / 255 = 100. Alpha 255 returns the colour unchanged, and alpha 0 returns
// 0.
std::uint8_t premultiply(std::uint8_t colour, std::uint8_t alpha)
{
    return static_cast<std::uint8_t>((colour * alpha + 127) / 255);
}

// libjpeg reports fatal errors through error_exit, which must not return: it
// jumps back to decode_jpeg. Nothing with a destructor lives in the frames it
// jumps over or is created after the jump target.
struct JpegErrorManager {
    // Must stay the first member, because jpeg_error_exit casts libjpeg's err pointer, which
    // points at base, back to the whole manager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Formats libjpeg's pending message into the manager's buffer, then jumps to decode_jpeg's setjmp,
// which destroys the decompressor and returns Corrupt with that text.
[[noreturn]] void jpeg_error_exit(j_common_ptr info)
{
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    info->err->format_message(info, manager->message);
    std::longjmp(manager->jump, 1);
}

void jpeg_quiet(j_common_ptr, int)
{ }

// libjpeg calls this progress monitor during decoding. At scan 501 it writes its own message and
// takes the same jump as a fatal error.
void jpeg_scan_limit(j_common_ptr info)
{
    if (info->is_decompressor) {
        auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
        if (decompress->input_scan_number > kMaxJpegScans) {
            auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
            std::snprintf(manager->message, sizeof manager->message, "more than %d scans", kMaxJpegScans);
            std::longjmp(manager->jump, 1);
        }
    }
}

// Reads the header, refuses bad sizes and CMYK or YCCK colour spaces, then decodes row by row
// directly into the picture's buffer.
std::expected<Image, ImageError> decode_jpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    // Everything the jump may cross is created before setjmp and changed after
    // it only through pointers, so no local is left in a stale register.
    const JpegLibrary* const jpeg = jpeg_library();
    if (jpeg == nullptr) {
        return std::unexpected(
            ImageError {ImageErrorKind::UnsupportedFormat, "JPEG: libjpeg could not be loaded"});
    }
    // The picture and any failure live on the heap, reached through const pointers, so no local
    // changes value after setjmp.
    const auto image = std::make_unique<Image>();
    const auto failure = std::make_unique<ImageError>();
    jpeg_decompress_struct info {};
    JpegErrorManager errors {};
    jpeg_progress_mgr progress {};
    info.err = jpeg->std_error(&errors.base);
    errors.base.error_exit = jpeg_error_exit;
    errors.base.emit_message = jpeg_quiet;
    progress.progress_monitor = jpeg_scan_limit;

    // A longjmp from jpeg_error_exit or jpeg_scan_limit returns here with a nonzero value. setjmp
    // comes before every library call so that each of them has a place to land.
    if (setjmp(errors.jump) != 0) {
        jpeg->destroy_decompress(&info);
        return std::unexpected(ImageError {ImageErrorKind::Corrupt, fmt::format("JPEG: {}", errors.message)});
    }
    jpeg->create_decompress(&info, JPEG_LIB_VERSION, sizeof info);
    info.progress = &progress;
    jpeg->mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg->read_header(&info, TRUE);
    if (auto size_check = check_dimensions(info.image_width, info.image_height, limits); !size_check) {
        *failure = std::move(size_check.error());
    } else if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        *failure = ImageError {ImageErrorKind::UnsupportedFormat, "JPEG: CMYK pictures are not supported"};
    }
    // A size or colour-space refusal is signalled by a non-empty message, since ImageErrorKind has
    // no "none" value.
    if (!failure->message.empty()) {
        jpeg->destroy_decompress(&info);
        return std::unexpected(std::move(*failure));
    }
    // libjpeg-turbo converts straight to BGRA with an opaque alpha byte, which is
    // already premultiplied.
    info.out_color_space = JCS_EXT_BGRA;
    // The output dimensions are read only after start_decompress, which computes them.
    jpeg->start_decompress(&info);
    image->width = static_cast<int>(info.output_width);
    image->height = static_cast<int>(info.output_height);
    image->pixels.resize(
        static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4);
    // read_scanlines advances output_scanline, so each pass writes the next row at scanline *
    // stride; in a 100-pixel-wide picture, row 3 starts at byte 1200.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row
            = image->pixels.data() + static_cast<std::size_t>(info.output_scanline) * image->stride();
        jpeg->read_scanlines(&info, &row, 1);
    }
    jpeg->finish_decompress(&info);
    jpeg->destroy_decompress(&info);
    return std::move(*image);
}

// Frees the simplified-API state on every path out of decode_png.
struct PngImageGuard {
    png_image* image;
    ~PngImageGuard() { png_image_free(image); }
};

// begin_read parses the header, the dimension check runs before any allocation, and finish_read
// writes straight-alpha BGRA, which the loop then premultiplies.
std::expected<Image, ImageError> decode_png(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    PngImageGuard guard {&png};
    if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0) {
        return std::unexpected(ImageError {ImageErrorKind::Corrupt, fmt::format("PNG: {}", png.message)});
    }
    ORVO_TRY_VOID(check_dimensions(png.width, png.height, limits));
    png.format = PNG_FORMAT_BGRA;
    Image image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    // PNG_IMAGE_SIZE gives height times the format's row stride, which for 8-bit BGRA is width *
    // 4, matching Image::stride.
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    // A row stride of 0 makes libpng use its default stride for the format, and a null background
    // leaves alpha in the output.
    if (png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) == 0) {
        return std::unexpected(ImageError {ImageErrorKind::Corrupt, fmt::format("PNG: {}", png.message)});
    }
    for (std::size_t at = 0; at + 3 < image.pixels.size(); at += 4) {
        const std::uint8_t alpha = image.pixels[at + 3];
        if (alpha != 255) {
            image.pixels[at] = premultiply(image.pixels[at], alpha);
            image.pixels[at + 1] = premultiply(image.pixels[at + 1], alpha);
            image.pixels[at + 2] = premultiply(image.pixels[at + 2], alpha);
        }
    }
    return image;
}

// get_features reads the header so that animations and oversized pictures are refused before
// allocation; libwebp then decodes premultiplied BGRA into the picture's own buffer.
std::expected<Image, ImageError> decode_webp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    const WebpLibrary* const webp = webp_library();
    if (webp == nullptr) {
        return std::unexpected(
            ImageError {ImageErrorKind::UnsupportedFormat, "WebP: libwebp could not be loaded"});
    }
    WebPDecoderConfig config;
    if (webp->init_decoder_config(&config, WEBP_DECODER_ABI_VERSION) == 0) {
        return std::unexpected(ImageError {ImageErrorKind::Corrupt, "WebP: decoder version mismatch"});
    }
    if (webp->get_features(bytes.data(), bytes.size(), &config.input, WEBP_DECODER_ABI_VERSION)
        != VP8_STATUS_OK) {
        return std::unexpected(ImageError {ImageErrorKind::Corrupt, "WebP: unreadable header"});
    }
    if (config.input.has_animation != 0) {
        return std::unexpected(
            ImageError {ImageErrorKind::UnsupportedFormat, "WebP: animations are not supported"});
    }
    ORVO_TRY_VOID(check_dimensions(config.input.width, config.input.height, limits));
    Image image;
    image.width = config.input.width;
    image.height = config.input.height;
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
    config.output.colorspace = MODE_bgrA; // premultiplied
    // With external memory, the decoder writes into image.pixels at this stride and size instead
    // of allocating its own output.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.pixels.data();
    config.output.u.RGBA.stride = image.stride();
    config.output.u.RGBA.size = image.pixels.size();
    const VP8StatusCode status = webp->decode(bytes.data(), bytes.size(), &config);
    webp->free_dec_buffer(&config.output);
    if (status != VP8_STATUS_OK) {
        return std::unexpected(ImageError {
            ImageErrorKind::Corrupt, fmt::format("WebP: decoding failed ({})", static_cast<int>(status))});
    }
    return image;
}

} // namespace

// Needs at least 3 bytes for JPEG, 8 for PNG and 12 for WebP; shorter input or no match gives
// Unknown.
ImageFormat sniff_image_format(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        return ImageFormat::Jpeg;
    }
    if (bytes.size() >= sizeof kPngSignature
        && std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0) {
        return ImageFormat::Png;
    }
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0
        && std::memcmp(bytes.data() + 8, "WEBP", 4) == 0) {
        return ImageFormat::Webp;
    }
    return ImageFormat::Unknown;
}

// Unknown, including empty input, falls through to an UnsupportedFormat error.
std::expected<Image, ImageError> decode_image(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    switch (sniff_image_format(bytes)) {
    case ImageFormat::Jpeg:
        return decode_jpeg(bytes, limits);
    case ImageFormat::Png:
        return decode_png(bytes, limits);
    case ImageFormat::Webp:
        return decode_webp(bytes, limits);
    case ImageFormat::Unknown:
        break;
    }
    return std::unexpected(ImageError {ImageErrorKind::UnsupportedFormat, "not a JPEG, PNG or WebP picture"});
}

} // namespace orvo::media
