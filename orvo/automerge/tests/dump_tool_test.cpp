// build/bin/automerge-dump on files it cannot read: a message and exit status 1, never an
// uncaught exception.

#include "test_support.hpp"

#include <gtest/gtest.h>

namespace orvo::automerge {
namespace {

TEST(DumpTool, UnreadablePathsEndWithAMessageAndStatusOne)
{
    testing::TempFolder dir;
    testing::write_file(dir.path() / "junk.automerge", std::vector<uint8_t> {'n', 'o', 't'});
    // The empty reason matches any output, since find of an empty string returns zero, so the junk
    // file only has to end with status 1.
    const std::vector<std::pair<std::filesystem::path, std::string>> cases {
        {dir.path(), "not a regular file"},
        {dir.path() / "missing.automerge", "No such file or directory"},
        {"/proc/self/mem", "Input/output error"},
        {dir.path() / "junk.automerge", ""},
    };
    const auto tool = testing::binary_dir() / "bin" / "automerge-dump";
    for (const auto& [path, reason] : cases) {
        // run_command discards the whole command's standard error, so the braces fold the tool's
        // standard error into standard output first, where the message is checked.
        const auto ran
            = testing::run_command("{ " + testing::quote(tool) + " " + testing::quote(path) + " 2>&1; }");
        EXPECT_EQ(ran.status, 1) << path << ": " << ran.output;
        EXPECT_NE(ran.output.find(reason), std::string::npos) << ran.output;
    }
}

} // namespace
} // namespace orvo::automerge
