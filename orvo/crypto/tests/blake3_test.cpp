/*
 * Checks the BLAKE3 hasher in three ways. Its output must match the b3sum command-line tool across
 * many lengths and match fixed digests of short text. Feeding the input in pieces, or finalizing
 * midway and then continuing, must give the same digest as hashing it in one call.
 */
#include "orvo/crypto/blake3.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using orvo::crypto::blake3_hex;
using orvo::crypto::Blake3Hasher;

// The input pattern of the published BLAKE3 test vectors: byte i is i mod 251.
std::vector<std::uint8_t> pattern(std::size_t length)
{
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i % 251);
    }
    return bytes;
}

// Hashes the bytes with Debian's b3sum through a temporary file.
std::string b3sum_hex(const std::vector<std::uint8_t>& bytes)
{
    const orvo::testing::TempFolder folder;
    // Returning text that is never a hex digest makes the comparison fail instead of stopping the
    // test.
    if (folder.path().empty()) {
        return "no temporary folder";
    }
    const std::filesystem::path path = folder.path() / "blake3-input";
    orvo::testing::write_file(path, std::string(bytes.begin(), bytes.end()));
    // --no-names makes b3sum print only the hex digest.
    const std::string command = "b3sum --no-names '" + path.string() + "'";
    std::string output;
    // If the command cannot start, the output stays empty and the comparison fails.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[128];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            output += buffer;
        }
        ::pclose(pipe);
    }
    // Trailing line breaks are dropped so the text compares equal to blake3_hex.
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
        output.pop_back();
    }
    return output;
}

TEST(Blake3, MatchesB3sumAcrossChunkAndTreeBoundaries)
{
    // Lengths around the 64-byte block and the 1024-byte chunk, trees of two,
    // three and five chunks, and a deep tree of 1024 chunks.
    for (const std::size_t length :
        {0UL, 1UL, 63UL, 64UL, 65UL, 1023UL, 1024UL, 1025UL, 2048UL, 3072UL, 5000UL, 1UL << 20U}) {
        const auto input = pattern(length);
        EXPECT_EQ(blake3_hex(input), b3sum_hex(input)) << "length " << length;
    }
}

TEST(Blake3, KnownDigestsOfText)
{
    // Fixed expected digests for the empty text and for "abc".
    EXPECT_EQ(
        blake3_hex(std::string_view {}), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
    EXPECT_EQ(blake3_hex(std::string_view {"abc"}),
        "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
}

TEST(Blake3, IncrementalUpdatesMatchOneShotForAnySplit)
{
    const auto input = pattern(5000);
    const auto expected = orvo::crypto::blake3(input);
    // The piece sizes sit on both sides of the 64-byte block and the 1024-byte chunk; 4999 leaves
    // a single byte for the second update.
    for (const std::size_t piece : {1UL, 7UL, 63UL, 64UL, 65UL, 1000UL, 1024UL, 4999UL}) {
        Blake3Hasher hasher;
        std::span<const std::uint8_t> rest(input);
        while (!rest.empty()) {
            // The last piece may be short. With pieces of 7, the 5000 bytes make 714 full pieces
            // and a final piece of 2.
            const std::size_t take = std::min(piece, rest.size());
            hasher.update(rest.first(take));
            rest = rest.subspan(take);
        }
        EXPECT_EQ(hasher.finalize(), expected) << "piece size " << piece;
    }
}

TEST(Blake3, FinalizeLeavesTheHasherUsable)
{
    const auto input = pattern(2048);
    Blake3Hasher hasher;
    hasher.update(std::span(input).first(1024));
    EXPECT_EQ(hasher.finalize(), orvo::crypto::blake3(std::span(input).first(1024)));
    // This update continues after the first 1024 bytes, so the second finalize must cover all
    // 2048.
    hasher.update(std::span(input).subspan(1024));
    EXPECT_EQ(hasher.finalize(), orvo::crypto::blake3(input));
}

} // namespace
