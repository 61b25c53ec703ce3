/*
 * Checks the image decoder from outside. It covers format sniffing by leading bytes, decoding each
 * format to premultiplied BGRA, and the error kind for unrecognised, cut or garbled data and for
 * pictures over the size caps. It also checks the cover-fit crop rectangle. Pictures are built in
 * memory by the encode helpers of test_images.hpp and passed straight to decode_image. The library
 * test is the exception: it writes them to files and runs a separate probe program on each, so
 * every decode starts in a fresh process.
 */
#include "orvo/media/cover_fit.hpp"
#include "orvo/media/image_decode.hpp"
#include "orvo/runtime/bounded_command.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"
#include "test_images.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using orvo::media::decode_image;
using orvo::media::ImageErrorKind;
using orvo::media::ImageFormat;
using orvo::media::SourceRect;
using namespace orvo::media::test;
using namespace std::string_view_literals;

std::vector<std::uint8_t> bytes_of(std::string_view text)
{
    // Copies every byte of the view, embedded zeros included, so the sv literals below keep the
    // zero bytes of their RIFF sizes, where a plain C string would stop.
    return {text.begin(), text.end()};
}

// The BGRA bytes of pixel (x, y).
std::array<int, 4> pixel_at(const orvo::media::Image& image, int x, int y)
{
    // Rows may be longer than width * 4, so the offset goes through stride(). The 7x5 PNG below
    // holds 140 bytes, so its stride is 28 and pixel (6, 4) starts at 4 * 28 + 6 * 4 = 136.
    const auto at = static_cast<std::size_t>(y * image.stride() + x * 4);
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

// Only a complete signature counts: a shortened PNG signature, a RIFF of another kind and a RIFF
// header one byte short are all Unknown.
TEST(ImageDecode, SniffFormat_ByLeadingBytes)
{
    const struct {
        std::vector<std::uint8_t> bytes;
        ImageFormat expected;
    } cases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0}, ImageFormat::Jpeg},
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, ImageFormat::Png},
        {bytes_of("RIFF\x10\0\0\0WEBPVP8L"sv), ImageFormat::Webp},
        {bytes_of("RIFF\x10\0\0\0WAVE"sv), ImageFormat::Unknown},
        {bytes_of("RIFF\0\0\0\0WEB"sv), ImageFormat::Unknown}, // eleven bytes
        {bytes_of("GIF89a"), ImageFormat::Unknown},
        {{0x89, 'P', 'N', 'G'}, ImageFormat::Unknown},
        {{}, ImageFormat::Unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(orvo::media::sniff_image_format(c.bytes), c.expected) << c.bytes.size() << " bytes";
    }
}

TEST(ImageDecode, EachFormat_GivesPremultipliedBgra)
{
    // Half-transparent orange: premultiplied it is (128, 64, 0) at alpha 128.
    const RgbaPicture translucent = solid_picture(7, 5, 255, 128, 0, 128);
    const RgbaPicture opaque = solid_picture(24, 16, 200, 100, 50);

    const auto png = decode_image(encode_png(translucent));
    ASSERT_TRUE(png) << png.error().message;
    EXPECT_EQ(png->width, 7);
    EXPECT_EQ(png->height, 5);
    EXPECT_EQ(png->pixels.size(), 7u * 5 * 4);
    // Premultiplying scales each colour by alpha / 255, so red is 255 * 128 / 255 = 128 and green
    // is 128 * 128 / 255 ≈ 64. BGRA order puts blue first, which gives {0, 64, 128, 128}.
    EXPECT_EQ(pixel_at(*png, 6, 4), (std::array<int, 4> {0, 64, 128, 128}));

    const auto webp = decode_image(encode_webp_lossless(translucent));
    ASSERT_TRUE(webp) << webp.error().message;
    EXPECT_EQ(webp->width, 7);
    EXPECT_EQ(pixel_at(*webp, 3, 2), (std::array<int, 4> {0, 64, 128, 128}));

    const auto jpeg = decode_image(encode_jpeg(opaque));
    ASSERT_TRUE(jpeg) << jpeg.error().message;
    EXPECT_EQ(jpeg->width, 24);
    EXPECT_EQ(jpeg->height, 16);
    // JPEG is lossy, so each colour may drift a few steps from (200, 100, 50), but an opaque
    // picture must still come out at alpha 255.
    const auto [b, g, r, a] = pixel_at(*jpeg, 10, 10);
    EXPECT_NEAR(b, 50, 3);
    EXPECT_NEAR(g, 100, 3);
    EXPECT_NEAR(r, 200, 3);
    EXPECT_EQ(a, 255);
}

// libjpeg and libwebp are loaded when the first picture of their format is decoded. In a
// process that finds unusable copies first, those pictures fail with a clear error and the
// other formats still decode; with the real libraries all of them decode.
TEST(ImageDecode, UnusableLibrary_IsAnErrorNotACrash)
{
    const orvo::testing::TempFolder folder;
    const RgbaPicture picture = solid_picture(6, 4, 10, 20, 30);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* without_library;
    } cases[] = {
        {"picture.jpg", encode_jpeg(picture), "error JPEG: libjpeg could not be loaded\n"},
        {"picture.webp", encode_webp_lossless(picture), "error WebP: libwebp could not be loaded\n"},
        {"picture.png", encode_png(picture), "ok 6x4\n"},
    };
    // The probe runs under env so that LD_LIBRARY_PATH is set for that child alone, letting the
    // stub folder shadow the real libraries. Each file is decoded twice, once normally and once
    // with the stubs, each time in a new process.
    const std::string probe = std::string(LUME_BINARY_DIR) + "/bin/orvo_media_image_probe";
    const std::string stubs = std::string(LUME_BINARY_DIR) + "/stub-libraries/images";
    for (const auto& c : cases) {
        const auto path = (folder.path() / c.name).string();
        std::ofstream(path, std::ios::binary)
            .write(
                reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        for (const bool stubbed : {false, true}) {
            std::vector<std::string> arguments;
            if (stubbed) {
                arguments.push_back("LD_LIBRARY_PATH=" + stubs);
            }
            arguments.push_back(probe);
            arguments.push_back(path);
            // The child gets at most 60 seconds and 64 KiB of output, and anything but a normal
            // exit fails the Exited check.
            const auto outcome
                = orvo::bounded_command::run("env", arguments, std::chrono::seconds(60), 64 * 1024);
            ASSERT_TRUE(outcome) << outcome.error().message;
            EXPECT_EQ(outcome->termination, orvo::bounded_command::Termination::Exited) << c.name;
            // The PNG case expects "ok 6x4" both with and without the stubs, so PNG decoding does
            // not depend on the stubbed libraries.
            EXPECT_EQ(outcome->standard_output, stubbed ? std::string(c.without_library) : "ok 6x4\n")
                << c.name << (stubbed ? " with the stub libraries" : "") << outcome->standard_error;
        }
    }
}

TEST(ImageDecode, BadData_IsAnErrorOfItsKind)
{
    const RgbaPicture small = solid_picture(16, 16, 10, 20, 30);
    const auto jpeg = encode_jpeg(small);
    const auto png = encode_png(small);
    const auto webp = encode_webp_lossless(small);
    // Keeps the first size bytes, so size must not exceed the input's length.
    const auto cut = [](const std::vector<std::uint8_t>& bytes, std::size_t size) {
        return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    };
    std::vector<std::uint8_t> garbled_png = png;
    // Flipping every byte from offset 40 on leaves the leading signature readable. The data is
    // therefore still taken as PNG and fails as Corrupt rather than UnsupportedFormat.
    for (std::size_t at = 40; at < garbled_png.size(); ++at) {
        garbled_png[at] ^= 0x5A;
    }
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        ImageErrorKind expected;
    } cases[] = {
        {"text", bytes_of("<html>not found</html>"), ImageErrorKind::UnsupportedFormat},
        {"empty", {}, ImageErrorKind::UnsupportedFormat},
        {"jpeg header cut", cut(jpeg, 20), ImageErrorKind::Corrupt},
        {"png header cut", cut(png, 20), ImageErrorKind::Corrupt},
        {"png data cut", cut(png, png.size() - 20), ImageErrorKind::Corrupt},
        {"png data garbled", garbled_png, ImageErrorKind::Corrupt},
        {"webp cut", cut(webp, 14), ImageErrorKind::Corrupt},
        {"webp data cut", cut(webp, webp.size() - 8), ImageErrorKind::Corrupt},
    };
    // Data of no known format, the empty input included, is UnsupportedFormat; a recognised header
    // followed by broken or missing data is Corrupt.
    for (const auto& c : cases) {
        const auto result = decode_image(c.bytes);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().kind, c.expected) << c.name << ": " << result.error().message;
    }
}

TEST(ImageDecode, DimensionCaps_RefuseBeforeDecoding)
{
    // Long thin pictures compress to a few bytes but would decode to a lot.
    const orvo::media::DecodeLimits limits {.max_side = 1000, .max_pixels = 20000};
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool fits;
    } cases[] = {
        {"png too wide", encode_png(solid_picture(1001, 1, 0, 0, 0)), false},
        {"jpeg too tall", encode_jpeg(solid_picture(8, 1001, 0, 0, 0)), false},
        {"webp too many pixels", encode_webp_lossless(solid_picture(200, 101, 0, 0, 0)), false},
        {"png at the caps", encode_png(solid_picture(1000, 20, 0, 0, 0)), true},
    };
    for (const auto& c : cases) {
        const auto result = decode_image(c.bytes, limits);
        EXPECT_EQ(result.has_value(), c.fits) << c.name;
        // A refusal must be TooLarge. If a picture that fits is refused, the has_value check has
        // already reported it.
        if (!result && !c.fits) {
            EXPECT_EQ(result.error().kind, ImageErrorKind::TooLarge) << c.name;
        }
    }
}

// The crop keeps the box's aspect and centres it. 1000x500 into a square keeps a 500x500 window at
// x = (1000 - 500) / 2 = 250. 480x360 into 16:9 keeps 480 x 270 (480 * 9 / 16) at y = (360 - 270)
// / 2 = 45. An empty box or picture gives the default rectangle.
TEST(CoverFit, SourceRect_CutsTheOverflowEvenly)
{
    const struct {
        double image_w, image_h, box_w, box_h;
        SourceRect expected;
    } cases[] = {
        {1280, 720, 320, 180, {0, 0, 1280, 720}}, // same aspect: whole picture
        {1000, 500, 100, 100, {250, 0, 500, 500}}, // wider: sides cut
        {480, 360, 160, 90, {0, 45, 480, 270}}, // taller: top and bottom cut
        {100, 100, 0, 50, {}}, // empty box
        {0, 100, 50, 50, {}}, // empty picture
    };
    for (const auto& c : cases) {
        EXPECT_EQ(orvo::media::cover_source_rect(c.image_w, c.image_h, c.box_w, c.box_h), c.expected)
            << c.image_w << "x" << c.image_h << " into " << c.box_w << "x" << c.box_h;
    }
}

} // namespace
