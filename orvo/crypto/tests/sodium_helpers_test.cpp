/*
 * Checks the smaller crypto helpers: SHA-256 against fixed digests and split feeding, hex encoding
 * and strict decoding, the form and uniqueness of version-4 UUIDs, and random bytes drawn from
 * several threads at once.
 */
#include "orvo/crypto/hex.hpp"
#include "orvo/crypto/random.hpp"
#include "orvo/crypto/sha256.hpp"
#include "orvo/crypto/uuid.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

namespace {

using namespace orvo::crypto;

TEST(Sha256, KnownDigests)
{
    EXPECT_EQ(hex_encode(sha256(std::string_view {})),
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex_encode(sha256(std::string_view {"abc"})),
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Two blocks, the second of them padding only.
    const std::string_view two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(
        hex_encode(sha256(two_blocks)), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // Fed in two parts, split anywhere, the digest is that of the whole.
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(two_blocks.data()), two_blocks.size());
    // Split 55 leaves one byte for the second part of this 56-byte input, while 0 and the full
    // size put everything in one part.
    for (size_t split : {size_t {0}, size_t {1}, size_t {55}, bytes.size()}) {
        EXPECT_EQ(sha256(bytes.first(split), bytes.subspan(split)), sha256(bytes)) << split;
    }
}

TEST(Hex, RoundTripsAndAcceptsEitherCase)
{
    const std::vector<std::uint8_t> bytes = {0x00, 0x7F, 0x80, 0xAB, 0xFF};
    EXPECT_EQ(hex_encode(bytes), "007f80abff");
    EXPECT_EQ(hex_decode("007f80abff").value(), bytes);
    EXPECT_EQ(hex_decode("007F80ABFF").value(), bytes);
    // Empty text decodes to an empty list, not an error.
    EXPECT_EQ(hex_decode("").value(), std::vector<std::uint8_t> {});
}

TEST(Hex, RejectsMalformedText)
{
    // "abc" fails on its odd length alone; the others carry a non-hex character, spaces, a newline
    // or a prefix.
    for (const std::string_view text : {"abc", "zz", "0g", "ab cd", " abc", "abcd\n", "0x12"}) {
        EXPECT_FALSE(hex_decode(text).has_value()) << '"' << text << '"';
    }
}

TEST(Uuid, IsVersionFourLowerCaseAndDistinct)
{
    // The third group must start with 4 and the fourth with 8, 9, a or b, matching the bits
    // uuid_v4 sets in bytes 6 and 8.
    const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const auto id = uuid_v4();
        ASSERT_TRUE(id.has_value());
        EXPECT_TRUE(std::regex_match(*id, form)) << *id;
        seen.insert(*id);
    }
    EXPECT_EQ(seen.size(), 200U);
}

TEST(Random, FillsFromSeveralThreadsAtOnce)
{
    // The first use races sodium_init between threads; every call must still work.
    std::vector<std::thread> threads;
    std::vector<std::vector<std::uint8_t>> results(8);
    for (std::size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back(
            [&results, i] { results[i] = random_bytes(32).value_or(std::vector<std::uint8_t> {}); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<std::vector<std::uint8_t>> distinct(results.begin(), results.end());
    EXPECT_EQ(distinct.size(), results.size());
    for (const auto& bytes : results) {
        EXPECT_EQ(bytes.size(), 32U);
    }
}

} // namespace
