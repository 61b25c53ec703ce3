/*
 * Checks the byte-level format helpers: LEB128 decoding through ByteReader, signed LEB128 round
 * trips, loading a change chunk rewritten by hand as a deflated compressed chunk, and the output
 * cap of raw inflation. Inputs are built directly from bytes with the internal writers and chunk
 * parser.
 */
#include "orvo/automerge/document.hpp"
#include "orvo/automerge/internal/byte_io.hpp"
#include "orvo/automerge/internal/chunk.hpp"

#include <gtest/gtest.h>

namespace orvo::automerge {
namespace {

using internal::ByteReader;

// One decoding case: the input bytes, whether uleb should succeed, and the value expected when it
// does.
struct LebCase {
    std::vector<uint8_t> bytes;
    bool ok;
    uint64_t value;
};

TEST(FormatTest, UnsignedLeb128_RejectsOverflowOverlongAndTruncation)
{
    // The tenth byte of a 64-bit value may carry only bit 63, so 0x01 there fits and 0x02
    // overflows; an eleventh byte is refused even after all-zero groups, and 0x80 0x00 ends with a
    // redundant zero group.
    std::vector<LebCase> cases = {
        {{0x00}, true, 0}, {{0xe5, 0x8e, 0x26}, true, 624485},
        {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}, true, UINT64_MAX},
        {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02}, false, 0}, // overflow
        {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, false, 0},
        {{0x80, 0x00}, false, 0}, // overlong
        {{0x80}, false, 0}, // truncated
    };
    for (const auto& c : cases) {
        ByteReader reader(c.bytes);
        auto value = reader.uleb();
        EXPECT_EQ(value.has_value(), c.ok) << ::testing::PrintToString(c.bytes);
        if (c.ok && value) {
            EXPECT_EQ(*value, c.value);
        }
    }
}

TEST(FormatTest, SignedLeb128_RoundTripsAndRejectsOverflow)
{
    for (int64_t v : {int64_t {0}, int64_t {-1}, int64_t {63}, int64_t {-64}, int64_t {64}, int64_t {-65},
             INT64_MAX, INT64_MIN}) {
        std::vector<uint8_t> bytes;
        internal::write_sleb(bytes, v);
        ByteReader reader(bytes);
        auto read = reader.sleb();
        ASSERT_TRUE(read.has_value()) << v;
        EXPECT_EQ(*read, v);
        EXPECT_TRUE(reader.done());
    }
    // Eleven bytes, one more than any 64-bit value needs, so sleb must fail.
    std::vector<uint8_t> too_long(10, 0xff);
    too_long.push_back(0x7f);
    ByteReader reader(too_long);
    EXPECT_FALSE(reader.sleb().has_value());
}

TEST(FormatTest, CompressedChangeChunk_LoadsLikeThePlainChange)
{
    auto doc = Document::create();
    auto tx = doc.transaction();
    ASSERT_TRUE(tx.put(ObjId::root(), "long", std::string(600, 'x')));
    tx.commit();
    auto plain = doc.changes().front();
    size_t consumed = 0;
    auto chunk = internal::parse_chunk(plain, consumed).value();
    auto deflated = internal::deflate_raw(chunk.contents);
    // Same magic and checksum (that of the uncompressed change), type 2, deflated contents.
    std::vector<uint8_t> compressed;
    compressed.reserve(deflated.size() + 16);
    // The first eight bytes of the plain change are reused unchanged, then come the type byte, the
    // uleb length of the deflated contents, and those contents.
    for (size_t i = 0; i < 8; ++i) {
        compressed.push_back(plain[i]);
    }
    compressed.push_back(static_cast<uint8_t>(internal::ChunkType::CompressedChange));
    internal::write_uleb(compressed, deflated.size());
    compressed.insert(compressed.end(), deflated.begin(), deflated.end());
    ASSERT_LT(compressed.size(), plain.size());

    auto loaded = Document::load(compressed);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
    EXPECT_EQ(loaded->heads(), doc.heads());
    EXPECT_EQ(*loaded->get(ObjId::root(), "long")->as_string(), std::string(600, 'x'));

    compressed[5] ^= 1; // checksum of the uncompressed change no longer matches
    EXPECT_FALSE(Document::load(compressed).has_value());
}

TEST(FormatTest, DeflateBomb_IsRefused)
{
    // 64 MiB of zeros deflates to a small input, but inflation is capped at 1 MiB, so inflate_raw
    // must fail rather than produce the whole buffer.
    std::vector<uint8_t> zeros(64 << 20, 0);
    auto deflated = internal::deflate_raw(zeros);
    auto inflated = internal::inflate_raw(deflated, 1 << 20);
    ASSERT_FALSE(inflated.has_value());
}

} // namespace
} // namespace orvo::automerge
