/*
 * Checks the SHA-256 and SHA-1 functions against the sha256sum and sha1sum tools over many
 * lengths. input_of rebuilds each input from its length, so the files handed to a tool and the
 * bytes hashed here match without being kept. For SHA-256, every engine reported available is also
 * fed each input in two parts at several split points, and each result must equal the tool's
 * digest. An absent tool shows as one count failure plus a mismatch at every length.
 */
#include "orvo/crypto/hex.hpp"
#include "orvo/crypto/sha1.hpp"
#include "orvo/crypto/sha256.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace orvo::crypto;

// Lengths around the 55/56-byte padding edge and the 64-byte block, a few hundred
// consecutive lengths, and inputs of several megabytes.
std::vector<std::size_t> lengths_to_check()
{
    std::vector<std::size_t> lengths;
    // Every length from 0 to 300 hits each remainder modulo the 64-byte block several times, so
    // every padding case is covered for inputs of up to five blocks.
    for (std::size_t length = 0; length <= 300; ++length) {
        lengths.push_back(length);
    }
    for (const std::size_t length : {1000UL, 4095UL, 4096UL, 4097UL, 65'537UL, 3'000'000UL, 5'242'919UL}) {
        lengths.push_back(length);
    }
    return lengths;
}

// Bytes that differ in every position and every block, unlike a repeating pattern.
std::string input_of(std::size_t length)
{
    std::string bytes(length, '\0');
    // Mixing the length into the seed gives each length its own bytes, the same on every call.
    std::uint32_t x = 0x9E3779B9U ^ static_cast<std::uint32_t>(length);
    for (char& byte : bytes) {
        x ^= x << 13U;
        x ^= x >> 17U;
        x ^= x << 5U;
        byte = static_cast<char>(x >> 24U);
    }
    return bytes;
}

std::span<const std::uint8_t> bytes_of(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The digests coreutils' `tool` (sha256sum, sha1sum) gives for every input, keyed by length.
std::map<std::size_t, std::string> outside_digests(const char* tool, const std::vector<std::size_t>& lengths)
{
    const orvo::testing::TempFolder temp;
    if (temp.path().empty()) {
        ADD_FAILURE() << "no temporary folder";
        return {};
    }
    const std::string folder = temp.path().string();
    // The `--` stops the tool reading any path as an option, and all files go into one command so
    // the tool runs once for every length.
    std::string command = std::string(tool) + " --";
    for (const std::size_t length : lengths) {
        const std::string path = folder + "/" + std::to_string(length);
        const std::string input = input_of(length);
        // The temporary stream is flushed and closed at the end of this statement, before popen
        // runs the tool on the file.
        std::ofstream(path, std::ios::binary).write(input.data(), static_cast<std::streamsize>(input.size()));
        command += " '" + path + "'";
    }
    std::map<std::size_t, std::string> digests;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe) != nullptr) {
            const std::string text(line);
            // A line reads as the digest, spaces, then the path, so the digest ends at the first
            // space and the file name after the last slash is the length; for a line ending
            // "/64\n", stoul reads 64 and stops at the newline.
            const auto space = text.find(' ');
            const auto slash = text.rfind('/');
            if (space != std::string::npos && slash != std::string::npos) {
                digests[std::stoul(text.substr(slash + 1))] = text.substr(0, space);
            }
        }
        ::pclose(pipe);
    }
    EXPECT_EQ(digests.size(), lengths.size()) << tool << " is missing or failed";
    return digests;
}

TEST(Sha256, EveryEngineMatchesSha256sumAtEveryLengthAndSplit)
{
    const auto lengths = lengths_to_check();
    const auto expected = outside_digests("sha256sum", lengths);
    std::vector<Sha256Engine> engines = {Sha256Engine::Portable};
    if (sha256_engine_available(Sha256Engine::ShaExtensions)) {
        engines.push_back(Sha256Engine::ShaExtensions);
    }
    for (const std::size_t length : lengths) {
        const std::string input = input_of(length);
        const auto bytes = bytes_of(input);
        const auto found = expected.find(length);
        const std::string want = found != expected.end() ? found->second : "";
        EXPECT_EQ(hex_encode(sha256(bytes)), want) << "length " << length;
        for (const auto engine : engines) {
            // Whole, and in two parts split inside and on the edges of a block.
            for (const std::size_t split : {0UL, 1UL, 55UL, 63UL, 64UL, 65UL, length / 2, length}) {
                // Splits past the end are skipped, so length 10 is tried at 0, 1, 5 and 10, while
                // length 300 gets all eight.
                if (split > length) {
                    continue;
                }
                EXPECT_EQ(hex_encode(sha256(engine, bytes.first(split), bytes.subspan(split))), want)
                    << "engine " << static_cast<int>(engine) << " length " << length << " split " << split;
            }
        }
    }
}

TEST(Sha1, MatchesSha1sumAtEveryLength)
{
    const auto lengths = lengths_to_check();
    const auto expected = outside_digests("sha1sum", lengths);
    for (const std::size_t length : lengths) {
        const auto found = expected.find(length);
        EXPECT_EQ(hex_encode(sha1(input_of(length))), found != expected.end() ? found->second : "")
            << "length " << length;
    }
}

} // namespace
