/*
 * Exercises the atomic file writer against a fresh temporary folder per test: whole replacement of
 * content, the exact mode of the new file, owner-only modes for folders it creates, refusal of
 * unusable paths, and the sweep that removes stale temporary files. Each test builds the scene
 * with plain file calls, runs one writer function, then checks content, permission bits read with
 * lstat, and the sorted folder listing, which is how the tests prove no temporary file was left
 * beside the target.
 */
#include "orvo/runtime/atomic_file.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using orvo::atomic_file::write_creating_parent_with_mode;
using orvo::atomic_file::write_private;
using orvo::testing::read_file;
using orvo::testing::TempFolder;
using orvo::testing::write_file;
namespace fs = std::filesystem;

// lstat reads the entry itself, not what a link points at; the 07777 mask keeps the permission,
// setuid, setgid and sticky bits and drops the file type bits, so a regular file written with 0600
// compares equal to 0600U.
mode_t mode_of(const fs::path& path)
{
    struct stat info { };
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Sorted so that listings compare equal whatever order the directory iterator yields entries in.
std::vector<std::string> names_in(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets its own TempFolder, so leftovers from one test cannot show up in another's
// listing.
class AtomicFile : public ::testing::Test {
protected:
    TempFolder folder;
};

TEST_F(AtomicFile, CreatesMissingFoldersOwnerOnlyAndGivesTheExactMode)
{
    // Under umask 022 a folder made with default permissions would come out 0755, so the 0700
    // expected below shows that the writer chooses owner-only for the folders it creates.
    const mode_t previous_umask = ::umask(022);
    const fs::path target = folder.path() / "a" / "b" / "file.bin";
    // The same target is rewritten with each mode in turn, so every replacement must carry its own
    // mode: 0644 widens after 0600, then 0640 narrows again.
    for (const mode_t mode : {0600, 0644, 0640}) {
        ASSERT_TRUE(write_creating_parent_with_mode(target, std::string_view("content"), mode));
        EXPECT_EQ(mode_of(target), mode);
    }
    ::umask(previous_umask);
    EXPECT_EQ(read_file(target), "content");
    EXPECT_EQ(mode_of(folder.path() / "a"), 0700U);
    EXPECT_EQ(mode_of(folder.path() / "a" / "b"), 0700U);
    // Only the target is listed: no temporary file stays behind after three writes.
    EXPECT_EQ(names_in(folder.path() / "a" / "b"), std::vector<std::string> {"file.bin"});
}

TEST_F(AtomicFile, ExistingFolderKeepsItsMode)
{
    // An existing folder with 0755 must keep it; only folders the call creates are made
    // owner-only, while the file still gets 0600.
    fs::create_directory(folder.path() / "shared");
    fs::permissions(folder.path() / "shared", fs::perms(0755));
    ASSERT_TRUE(write_private(folder.path() / "shared" / "f", std::string_view("x")));
    EXPECT_EQ(mode_of(folder.path() / "shared"), 0755U);
    EXPECT_EQ(mode_of(folder.path() / "shared" / "f"), 0600U);
}

TEST_F(AtomicFile, ReplacesContentAndTightensAWiderMode)
{
    const fs::path target = folder.path() / "history";
    // The old content is longer than the new, so a write in place would leave its tail behind;
    // reading exactly "new" shows the file was replaced whole.
    write_file(target, "old content that is longer");
    fs::permissions(target, fs::perms(0644));
    ASSERT_TRUE(write_private(target, std::string_view("new")));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(mode_of(target), 0600U);
}

TEST_F(AtomicFile, ReplacesASymbolicLinkWithoutWritingItsTarget)
{
    const fs::path victim = folder.path() / "victim";
    const fs::path link = folder.path() / "link";
    write_file(victim, "keep me");
    // Replacing the directory entry, not following the link, turns the link into a regular file
    // and leaves the victim's content as it was.
    fs::create_symlink(victim, link);
    ASSERT_TRUE(write_private(link, std::string_view("new")));
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(read_file(link), "new");
    EXPECT_EQ(read_file(victim), "keep me");
}

TEST_F(AtomicFile, FailureLeavesTheOldEntryAndNoTemporaryFile)
{
    // A non-empty folder at the target cannot be replaced by a file.
    const fs::path target = folder.path() / "occupied";
    // A non-empty folder at the target makes the final replace fail, so the error must carry both
    // a message and a system error code.
    fs::create_directory(target);
    write_file(target / "inside", "untouched");
    const auto result = write_private(target, std::string_view("new"));
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find("could not replace"), std::string::npos) << result.error().message;
    EXPECT_TRUE(result.error().code);
    EXPECT_EQ(read_file(target / "inside"), "untouched");
    // Only the folder remains: any temporary file made for the failed attempt has been removed.
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string> {"occupied"});
}

TEST_F(AtomicFile, ParentThatIsAFileIsAnError)
{
    write_file(folder.path() / "plain", "data");
    EXPECT_FALSE(write_private(folder.path() / "plain" / "child", std::string_view("x")));
    EXPECT_EQ(read_file(folder.path() / "plain"), "data");
}

TEST_F(AtomicFile, PathWithoutAFileNameIsAnError)
{
    // Appending "" yields a path ending in a separator with an empty file name, and ".." names a
    // parent rather than a file; both are refused.
    EXPECT_FALSE(write_private(folder.path() / "", std::string_view("x")));
    EXPECT_FALSE(write_private(folder.path() / "..", std::string_view("x")));
}

TEST_F(AtomicFile, ConcurrentWritersLeaveOneWholeContent)
{
    const fs::path target = folder.path() / "contended";
    std::vector<std::string> contents;
    for (int i = 0; i < 8; ++i) {
        // Eight distinct 64 KiB contents, each a single letter repeated, so an interleaved or torn
        // write would match none of them.
        contents.push_back(std::string(64 * 1024, static_cast<char>('a' + i)));
    }
    std::vector<std::thread> writers;
    for (const auto& content : contents) {
        // Eight writers make ten writes each, eighty in all; capturing by reference works because
        // every thread is joined before the vectors go out of scope.
        writers.emplace_back([&target, &content] {
            for (int round = 0; round < 10; ++round) {
                EXPECT_TRUE(write_private(target, content));
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    const std::string final_content = read_file(target);
    // Whatever order the writes landed in, the final file must equal one of the whole contents.
    EXPECT_NE(std::find(contents.begin(), contents.end(), final_content), contents.end());
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string> {"contended"});
}

// A write stopped by a kill leaves its temporary file; at the next start the old ones go and
// everything else stays: the files themselves, a fresh temporary file (a writer at work in
// another process), names that only look alike, links and folders.
TEST_F(AtomicFile, StaleTemporariesGoAndEverythingElseStays)
{
    // Moves the modification time two hours back, well past the ten-minute age passed to the sweep
    // below.
    const auto old_time = [&](const fs::path& path) {
        const auto then = fs::file_time_type::clock::now() - std::chrono::hours(2);
        fs::last_write_time(path, then);
    };
    write_file(folder.path() / "library.automerge", "kept");
    // The stale names share a pattern: leading dot, original file name, sixteen lowercase hex
    // digits, then ".tmp".
    const std::vector<std::string> stale {
        ".library.automerge.0123456789abcdef.tmp", ".grayjay-peers.json.fedcba9876543210.tmp"};
    for (const auto& name : stale) {
        write_file(folder.path() / name, "half");
        old_time(folder.path() / name);
    }
    // Matches the pattern but keeps its current time, so it is younger than ten minutes and must
    // stay.
    write_file(folder.path() / ".library.automerge.00112233445566ff.tmp", "at work");
    // Each look-alike breaks one part of the pattern (no leading dot, uppercase hex, four digits,
    // no hex part at all); they are aged too, so only the name can spare them.
    const std::vector<std::string> look_alike {"library.automerge.0123456789abcdef.tmp",
        ".library.automerge.0123456789ABCDEF.tmp", ".library.automerge.0123.tmp", ".notes.tmp"};
    for (const auto& name : look_alike) {
        write_file(folder.path() / name, "mine");
        old_time(folder.path() / name);
    }
    // A folder and a symbolic link that match the pattern must stay, because they are not regular
    // files.
    fs::create_directory(folder.path() / ".dir.0123456789abcdef.tmp");
    fs::create_symlink(folder.path() / "library.automerge", folder.path() / ".link.0123456789abcdef.tmp");

    // The sweep returns how many entries it removed: exactly the two stale files.
    EXPECT_EQ(orvo::atomic_file::remove_stale_temporaries(folder.path(), std::chrono::minutes(10)), 2U);
    for (const auto& name : stale) {
        EXPECT_FALSE(fs::exists(folder.path() / name)) << name;
    }
    for (const auto& name : look_alike) {
        EXPECT_TRUE(fs::exists(folder.path() / name)) << name;
    }
    EXPECT_TRUE(fs::exists(folder.path() / ".library.automerge.00112233445566ff.tmp"));
    EXPECT_TRUE(fs::is_directory(folder.path() / ".dir.0123456789abcdef.tmp"));
    EXPECT_TRUE(fs::is_symlink(folder.path() / ".link.0123456789abcdef.tmp"));
    EXPECT_EQ(read_file(folder.path() / "library.automerge"), "kept");
    // A folder that does not exist counts as nothing removed rather than as an error.
    EXPECT_EQ(
        orvo::atomic_file::remove_stale_temporaries(folder.path() / "missing", std::chrono::minutes(10)), 0U);
}

} // namespace
