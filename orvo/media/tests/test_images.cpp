/*
 * Builds RGBA test pictures and encodes them into in-memory JPEG, PNG and lossless WebP files with
 * libjpeg, libpng's simplified API and libwebp, so tests can hand real files to the decoder. Each
 * encoder reads the same RgbaPicture, with rows of width * 4 bytes and no padding, and returns its
 * own byte vector. The PNG and WebP encoders throw std::runtime_error when their library reports a
 * failure.
 */
#include "test_images.hpp"

// jpeglib.h expects size_t and FILE to be declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <png.h>
#include <webp/encode.h>

#include <stdexcept>

namespace orvo::media::test {

// Appends one r, g, b, a quad per pixel, so a 3x2 picture ends up with 24 bytes. The reserve works
// out that byte count in size_t.
RgbaPicture solid_picture(
    int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    RgbaPicture picture {width, height, {}};
    picture.rgba.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int index = 0; index < width * height; ++index) {
        picture.rgba.insert(picture.rgba.end(), {r, g, b, a});
    }
    return picture;
}

std::vector<std::uint8_t> encode_jpeg(const RgbaPicture& picture, int quality)
{
    jpeg_compress_struct info {};
    // `errors` must outlive `info`, because info.err points at it.
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates `buffer` itself and fills in `size`, so neither is read until
    // jpeg_finish_compress has run.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 4;
    // JPEG keeps no alpha, so the fourth byte of each pixel is read and dropped.
    info.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Writes one scanline per call. Row n starts at n * width * 4, so row 2 of a 10-pixel-wide
    // picture starts at byte 80. The const_cast is needed because libjpeg takes non-const rows.
    while (info.next_scanline < info.image_height) {
        auto* row = const_cast<JSAMPLE*>(picture.rgba.data())
            + static_cast<std::size_t>(info.next_scanline) * picture.width * 4;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    // The copy is taken first, and then libjpeg's buffer is released with free.
    std::free(buffer);
    return bytes;
}

std::vector<std::uint8_t> encode_png(const RgbaPicture& picture)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(picture.width);
    png.height = static_cast<png_uint_32>(picture.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // A null buffer only asks for the needed size. A row stride of 0 lets libpng derive the stride
    // from the width and the RGBA format.
    if (png_image_write_to_memory(&png, nullptr, &size, 0, picture.rgba.data(), 0, nullptr) == 0) {
        throw std::runtime_error(png.message);
    }
    std::vector<std::uint8_t> bytes(size);
    if (png_image_write_to_memory(&png, bytes.data(), &size, 0, picture.rgba.data(), 0, nullptr) == 0) {
        throw std::runtime_error(png.message);
    }
    // Trims the vector to the byte count the second call reports.
    bytes.resize(size);
    return bytes;
}

std::vector<std::uint8_t> encode_webp_lossless(const RgbaPicture& picture)
{
    std::uint8_t* output = nullptr;
    // The stride is width * 4. A size of 0 is the library's failure signal. The output is copied
    // and then released with WebPFree.
    const std::size_t size = WebPEncodeLosslessRGBA(
        picture.rgba.data(), picture.width, picture.height, picture.width * 4, &output);
    if (size == 0) {
        throw std::runtime_error("WebP encoding failed");
    }
    std::vector<std::uint8_t> bytes(output, output + size);
    WebPFree(output);
    return bytes;
}

} // namespace orvo::media::test
