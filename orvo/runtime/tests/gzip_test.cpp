/*
 * Checks the gzip wrapper: compressing and decompressing gives back the input, a stream from
 * another gzip writer is read, decompression stops at a byte limit, and cut, foreign or empty
 * input is refused.
 */
#include "orvo/runtime/gzip.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using orvo::runtime::gzip_compress;
using orvo::runtime::gzip_decompress;

std::vector<std::uint8_t> bytes_of(std::string_view text)
{
    return {text.begin(), text.end()};
}

TEST(Gzip, RoundTripsAndReadsPythonsOutput)
{
    // Built as bytes: g++ 12 at -O2 misreads the inlined copy of a long string's
    // concatenation as an out-of-bounds write.
    auto const text = [] {
        std::vector<std::uint8_t> bytes(5000, 'a');
        for (char const c : std::string_view("tail")) {
            bytes.push_back(static_cast<std::uint8_t>(c));
        }
        return bytes;
    }();
    auto compressed = gzip_compress(text, 6);
    ASSERT_TRUE(compressed);
    // The first two bytes are the gzip magic number, so the output carries the gzip header.
    EXPECT_EQ((*compressed)[0], 0x1f);
    EXPECT_EQ((*compressed)[1], 0x8b);
    auto restored = gzip_decompress(*compressed, 1 << 20);
    ASSERT_TRUE(restored);
    EXPECT_EQ(*restored, text);

    // gzip.compress(b"hello world") from Python, mtime 0.
    std::vector<std::uint8_t> const python {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0xcb,
        0x48, 0xcd, 0xc9, 0xc9, 0x57, 0x28, 0xcf, 0x2f, 0xca, 0x49, 0x01, 0x00, 0x85, 0x11, 0x4a, 0x0d, 0x0b,
        0x00, 0x00, 0x00};
    auto hello = gzip_decompress(python, 100);
    ASSERT_TRUE(hello) << hello.error();
    EXPECT_EQ(*hello, bytes_of("hello world"));
}

TEST(Gzip, CutsAtTheLimitAndRefusesBrokenStreams)
{
    auto compressed = gzip_compress(std::vector<std::uint8_t>(300000, 1), 6);
    ASSERT_TRUE(compressed);
    // 300000 bytes are inflated with a limit of 100001. The result is cut to exactly the limit and
    // still counts as a success, not an error.
    auto cut = gzip_decompress(*compressed, 100001);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), 100001U);

    auto truncated = std::span(*compressed).first(compressed->size() / 2);
    EXPECT_FALSE(gzip_decompress(truncated, 1 << 20));
    EXPECT_FALSE(gzip_decompress(bytes_of("not gzip at all"), 1 << 20));
    EXPECT_FALSE(gzip_decompress({}, 1 << 20));
}

} // namespace
