#include "orvo/runtime/atomic_file.hpp"
#include "orvo/runtime/file_watch.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>

namespace {

namespace fs = std::filesystem;
using orvo::testing::TempFolder;
using namespace std::chrono_literals;

// How often the watch said the file changed.
struct Calls {
    std::mutex mutex;
    std::condition_variable called;
    int count = 0; // guarded by `mutex`

    std::function<void()> counter()
    {
        return [this] {
            const std::lock_guard lock(mutex);
            ++count;
            called.notify_all();
        };
    }
    // Waits (bounded, for a loaded machine) until there were more than `seen`; answers how many.
    int wait_past(int seen)
    {
        std::unique_lock lock(mutex);
        called.wait_for(lock, 20s, [&] { return count > seen; });
        return count;
    }
};

void write_in_place(const fs::path& path, std::string_view text)
{
    std::ofstream(path, std::ios::app) << text;
}

void replace_whole(const fs::path& path, std::string_view text)
{
    ASSERT_TRUE(orvo::atomic_file::write_private(path, text).has_value());
}

// Every way another program changes the file is told: the watch is on the folder, so a file
// replaced whole, removed or made again stays watched.
TEST(FileWatch, EveryWayTheFileChangesIsTold)
{
    struct Case {
        const char* what;
        bool exists_before;
        std::function<void(const fs::path&)> change;
    };
    const std::vector<Case> cases = {
        {"made", false, [](const fs::path& file) { write_in_place(file, "new"); }},
        {"written in place", true, [](const fs::path& file) { write_in_place(file, "more"); }},
        {"replaced whole", true, [](const fs::path& file) { replace_whole(file, "replaced"); }},
        {"removed", true, [](const fs::path& file) { fs::remove(file); }},
        {"renamed away", true,
            [](const fs::path& file) { fs::rename(file, file.parent_path() / "elsewhere"); }},
    };
    for (const auto& [what, exists_before, change] : cases) {
        SCOPED_TRACE(what);
        const TempFolder folder;
        const auto file = folder.path() / "library.automerge";
        if (exists_before) {
            replace_whole(file, "first");
        }
        Calls calls;
        auto watch = orvo::FileWatch::start("test-watch", file, calls.counter());
        ASSERT_TRUE(watch.has_value()) << watch.error();
        change(file);
        const int told = calls.wait_past(0);
        EXPECT_GE(told, 1);
        // Still watched after it was replaced, removed or moved: the next version is told too.
        replace_whole(file, "again");
        EXPECT_GT(calls.wait_past(told), told);
    }
}

// Other files in the folder (a temporary file of the atomic writer, another program's file)
// are no news.
TEST(FileWatch, OtherFilesInTheFolderAreNotTold)
{
    const TempFolder folder;
    const auto file = folder.path() / "library.automerge";
    Calls calls;
    auto watch = orvo::FileWatch::start("test-watch", file, calls.counter());
    ASSERT_TRUE(watch.has_value()) << watch.error();
    replace_whole(file, "first");
    const int first = calls.wait_past(0);
    ASSERT_GE(first, 1);
    for (int i = 0; i < 5; ++i) {
        replace_whole(folder.path() / "neighbour", "other");
        write_in_place(folder.path() / "notes.txt", "line\n");
    }
    // A replacement of the file is one event naming it: only that is told.
    replace_whole(file, "second");
    EXPECT_EQ(calls.wait_past(first), first + 1);
}

// The folder moved away and put back, or removed and made again: the watch follows its path,
// not the folder it first watched (which another program may go on writing in elsewhere).
TEST(FileWatch, AFolderMovedAwayAndBackIsWatchedAgain)
{
    const TempFolder root;
    const auto folder = root.path() / "lume";
    const auto away = root.path() / "lume-away";
    fs::create_directories(folder);
    const auto file = folder / "library.automerge";
    replace_whole(file, "first");
    Calls calls;
    auto watch = orvo::FileWatch::start("test-watch", file, calls.counter());
    ASSERT_TRUE(watch.has_value()) << watch.error();

    fs::rename(folder, away);
    int told = calls.wait_past(0);
    EXPECT_GE(told, 1) << "the folder that went is told";
    fs::rename(away, folder);
    told = calls.wait_past(told);
    EXPECT_GE(told, 2) << "the folder put back is told";
    // Its files are watched again; what happens in the old place no longer is.
    const int before = told;
    replace_whole(file, "again");
    told = calls.wait_past(before);
    EXPECT_GT(told, before);

    fs::remove_all(folder);
    told = calls.wait_past(told);
    fs::create_directories(folder);
    const int made = calls.wait_past(told);
    EXPECT_GT(made, told) << "a folder made anew at the path is told";
    replace_whole(file, "once more");
    EXPECT_GT(calls.wait_past(made), made);
}

TEST(FileWatch, AFolderThatDoesNotExistCannotBeWatched)
{
    const TempFolder folder;
    Calls calls;
    auto watch = orvo::FileWatch::start("test-watch", folder.path() / "missing" / "file", calls.counter());
    ASSERT_FALSE(watch.has_value());
    EXPECT_NE(watch.error().find("missing"), std::string::npos) << watch.error();
}

} // namespace
