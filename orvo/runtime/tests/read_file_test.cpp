#include "orvo/runtime/read_file.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

namespace orvo::runtime {
namespace {

using Kind = ReadFileError::Kind;

// Every failure is an error value naming the path; nothing throws.
TEST(ReadFile, FailuresAreErrorValues)
{
    testing::TempFolder folder;
    const auto big = folder.path() / "big";
    testing::write_file(big, std::string(100, 'x'));
    struct Case {
        std::filesystem::path path;
        Kind kind;
        std::string reason;
    };
    const std::vector<Case> cases {
        {folder.path() / "missing", Kind::Missing, "No such file or directory"},
        {folder.path(), Kind::NotRegular, "not a regular file"},
        {big, Kind::TooLarge, "larger than 99 bytes"},
        // A regular file whose read fails: the process's memory at address 0.
        {"/proc/self/mem", Kind::Io, "Input/output error"},
    };
    for (const auto& c : cases) {
        const auto read = read_file_bytes(c.path, 99);
        ASSERT_FALSE(read.has_value()) << c.path;
        EXPECT_EQ(read.error().kind, c.kind) << c.path;
        EXPECT_NE(read.error().message.find(c.path.string()), std::string::npos) << read.error().message;
        EXPECT_NE(read.error().message.find(c.reason), std::string::npos) << read.error().message;
    }
}

TEST(ReadFile, ReadsTheWholeFileUpToTheLimit)
{
    testing::TempFolder folder;
    const auto file = folder.path() / "f";
    testing::write_file(file, "hello");
    EXPECT_EQ(read_file_bytes(file, 5), (std::vector<std::uint8_t> {'h', 'e', 'l', 'l', 'o'}));
    testing::write_file(file, "");
    EXPECT_EQ(read_file_bytes(file, 5), std::vector<std::uint8_t> {});
    // A file whose size is not known ahead (it reports 0) is read to its end, within the limit.
    const auto status = read_file_bytes("/proc/self/status", 1 << 20);
    ASSERT_TRUE(status.has_value());
    EXPECT_GT(status->size(), 0U);
    const auto capped = read_file_bytes("/proc/self/status", 16);
    ASSERT_FALSE(capped.has_value());
    EXPECT_EQ(capped.error().kind, Kind::TooLarge);
}

} // namespace
} // namespace orvo::runtime
