#include "document_support.hpp"
#include "orvo/actions/action_host.hpp"
#include "orvo/base/json/parse.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"
#include "test_operation.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <expected>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using orvo::actions::ActionContext;
using orvo::actions::ActionError;
using orvo::actions::ActionHost;
using orvo::actions::testing::note;
using orvo::actions::testing::NoteOperation;

using orvo::testing::read_file;
using orvo::testing::TempFolder;
using orvo::testing::write_file;

// The document file a test keeps, in a folder that does not exist yet.
fs::path document_in(const TempFolder& data)
{
    return data.path() / "app" / "shared.automerge";
}

mode_t mode_of(const fs::path& path)
{
    struct stat info { };
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

ActionContext context(std::string label)
{
    return {std::move(label), "org.orvo.Lume", "Lume"};
}

TEST(ActionHost, DocumentSurvivesARestart)
{
    TempFolder const data;
    {
        auto host = ActionHost::open_at(document_in(data));
        EXPECT_EQ(host.path(), document_in(data));
        host.dispatch_with_context("test.note", NoteOperation("a", "1"), context("Note"));
        host.dispatch_with_context("test.note", NoteOperation("b", "2"), context("Note"));
    }
    auto const file = document_in(data);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(mode_of(file), 0600U);
    EXPECT_EQ(mode_of(file.parent_path()), 0700U);

    auto host = ActionHost::open_at(document_in(data));
    EXPECT_EQ(note(host.document(), "a"), "1");
    EXPECT_EQ(note(host.document(), "b"), "2");
    EXPECT_FALSE(host.set_aside().has_value());
}

TEST(ActionHost, RefusedDispatchIsNotSaved)
{
    TempFolder const data;
    auto host = ActionHost::open_at(document_in(data));
    host.dispatch_with_context("test.note", NoteOperation("a", "1", true), context("Note"));
    EXPECT_FALSE(fs::exists(document_in(data)));
    EXPECT_FALSE(host.state().last_action.has_value());
}

TEST(ActionHost, ExistingFolderIsMadeOwnerOnly)
{
    TempFolder const data;
    fs::create_directories(document_in(data).parent_path());
    fs::permissions(document_in(data).parent_path(), static_cast<fs::perms>(0755));
    auto host = ActionHost::open_at(document_in(data));
    host.dispatch_with_context("test.note", NoteOperation("a", "1"), context("Note"));
    EXPECT_TRUE(host.flush());
    EXPECT_EQ(mode_of(document_in(data).parent_path()), 0700U);
}

// A host that saves nothing yet still makes the folders it looks in owner-only, every level
// it makes.
TEST(ActionHost, FoldersMadeBeforeAnySaveAreOwnerOnly)
{
    TempFolder const data;
    auto const file = data.path() / "orvo" / "lume" / "shared.automerge";
    auto host = ActionHost::open_at(file);
    // Polled, as the application does each frame: the writer looks at the file.
    static_cast<void>(host.poll());
    EXPECT_TRUE(host.flush());
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(file.parent_path()) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(fs::exists(file.parent_path()));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(mode_of(data.path() / "orvo"), 0700U);
    EXPECT_EQ(mode_of(file.parent_path()), 0700U);
}

TEST(ActionHost, UnreadableFileIsKeptAsideAndNeverOverwritten)
{
    struct Case {
        const char* name;
        std::string content;
    };
    for (auto const& c : std::initializer_list<Case> {
             {"empty", ""},
             {"garbage", "this is not an automerge document"},
             {"truncated", std::string("\x85\x6f\x4a\x83\x01\x02", 6)},
         }) {
        TempFolder const data;
        auto const file = document_in(data);
        write_file(file, c.content);

        auto host = ActionHost::open_at(document_in(data));
        ASSERT_TRUE(host.set_aside().has_value()) << c.name;
        EXPECT_EQ(read_file(*host.set_aside()), c.content) << c.name;
        EXPECT_EQ(host.set_aside()->parent_path(), file.parent_path());
        ASSERT_TRUE(host.open_problem().has_value());
        EXPECT_EQ(host.open_problem()->kind, ActionHost::OpenProblem::Kind::Damaged);
        EXPECT_EQ(host.open_problem()->kept, *host.set_aside());
        EXPECT_TRUE(host.document().keys(orvo::automerge::ObjId::root()).empty());

        host.dispatch_with_context("test.note", NoteOperation("a", "1"), context("Note"));
        EXPECT_TRUE(host.flush());
        EXPECT_EQ(read_file(*host.set_aside()), c.content) << c.name;
        EXPECT_EQ(note(ActionHost::open_at(document_in(data)).document(), "a"), "1") << c.name;
    }
}

// What cannot be read at all (a folder at the document's path, a read that fails with an
// I/O error through a link to the process's memory at address 0, a link to nothing) is not
// damage: it is left exactly where it is, the host keeps the document in memory and says why.
TEST(ActionHost, PathThatFailsToReadIsLeftAloneAndNamed)
{
    enum class Kind { Folder, IoError, DanglingLink };
    for (const Kind kind : {Kind::Folder, Kind::IoError, Kind::DanglingLink}) {
        TempFolder const data;
        auto const file = document_in(data);
        fs::create_directories(file.parent_path());
        switch (kind) {
        case Kind::Folder:
            fs::create_directories(file / "inside");
            break;
        case Kind::IoError:
            fs::create_symlink("/proc/self/mem", file);
            break;
        case Kind::DanglingLink:
            fs::create_symlink("nowhere.automerge", file);
            break;
        }
        std::optional<ActionHost> host;
        EXPECT_NO_THROW(host.emplace(ActionHost::open_at(document_in(data))));
        ASSERT_TRUE(host.has_value());
        EXPECT_FALSE(host->set_aside().has_value());
        EXPECT_FALSE(host->path().has_value());
        ASSERT_TRUE(host->open_problem().has_value());
        EXPECT_EQ(host->open_problem()->kind, ActionHost::OpenProblem::Kind::Unreadable);
        EXPECT_EQ(host->open_problem()->kept, file);
        EXPECT_FALSE(host->open_problem()->error.empty());

        host->dispatch_with_context("test.note", NoteOperation("a", "1"), context("Note"));
        EXPECT_TRUE(host->flush());
        EXPECT_EQ(note(host->document(), "a"), "1");
        EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
        if (kind == Kind::Folder) {
            EXPECT_TRUE(fs::is_directory(file / "inside"));
        } else {
            EXPECT_TRUE(fs::is_symlink(file));
        }
    }
}

TEST(ActionHost, SecondUnreadableFileGetsItsOwnName)
{
    TempFolder const data;
    auto const file = document_in(data);
    write_file(file, "first");
    auto const first = ActionHost::open_at(document_in(data)).set_aside();
    write_file(file, "second");
    auto const second = ActionHost::open_at(document_in(data)).set_aside();
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(read_file(*first), "first");
    EXPECT_EQ(read_file(*second), "second");
}

TEST(ActionHost, FileThatCannotBeMovedAsideIsLeftAlone)
{
    // The rename fails by injection: folder permissions would not stop root.
    TempFolder const data;
    auto const file = document_in(data);
    write_file(file, "not a document");
    std::vector<fs::path> asked;
    auto const refuse = [&](const fs::path& path) -> std::expected<fs::path, std::string> {
        asked.push_back(path);
        return std::unexpected(std::string("Permission denied"));
    };

    auto host = ActionHost::open_at(document_in(data), refuse);
    EXPECT_EQ(asked, std::vector<fs::path> {file});
    EXPECT_FALSE(host.path().has_value());
    EXPECT_FALSE(host.set_aside().has_value());
    host.dispatch_with_context("test.note", NoteOperation("a", "1"), context("Note"));
    EXPECT_EQ(note(host.document(), "a"), "1");

    EXPECT_EQ(read_file(file), "not a document");
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(ActionHost, PathThatCannotBeReadOrMovedKeepsTheDocumentInMemory)
{
    // A file where the document's folder should be: the document path cannot be inspected,
    // and nothing there may be replaced.
    TempFolder const data;
    write_file(document_in(data).parent_path(), "someone else's file");

    auto host = ActionHost::open_at(document_in(data));
    EXPECT_FALSE(host.path().has_value());
    EXPECT_FALSE(host.set_aside().has_value());
    host.dispatch_with_context("test.note", NoteOperation("a", "1"), context("Note"));
    EXPECT_EQ(note(host.document(), "a"), "1");
    EXPECT_EQ(read_file(document_in(data).parent_path()), "someone else's file");
}

TEST(ActionHost, DispatchEncoded_UsesTheRegisteredDecoder)
{
    auto host = ActionHost::in_memory();
    host.action_registry_mut().register_type("test.note",
        [](std::string_view, std::string_view json)
            -> std::expected<std::unique_ptr<orvo::actions::DocumentOperation>, ActionError> {
            return std::make_unique<NoteOperation>("from", std::string(json));
        });
    ASSERT_TRUE(host.dispatch_encoded({"test.note", "decoded"}, context("Note")).has_value());
    EXPECT_EQ(note(host.document(), "from"), "decoded");
    auto const unknown = host.dispatch_encoded({"test.other", "x"}, context("Note"));
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().kind, ActionError::Kind::UnknownType);
}

TEST(ActionHost, SavedFileLoadsInTheReferenceWithLabelsAsMessages)
{
    if (!orvo::actions::testing::node_available())
        LUME_MISSING_TOOL("tools/automerge-node/node_modules is missing (scripts/setup installs it)");
    TempFolder const data;
    {
        auto host = ActionHost::open_at(document_in(data));
        host.state().default_context = ActionContext {"Default label", "org.orvo.Lume", "Lume"};
        host.dispatch_with_context("test.note", NoteOperation("a", "secret-argument"), ActionContext {});
        host.dispatch_with_context("test.note", NoteOperation("b", "2"), context("Write note"));
    }
    auto const file = document_in(data);

    auto const messages = orvo::actions::testing::run_node("changes.js", file);
    ASSERT_TRUE(messages.has_value());
    EXPECT_EQ(*messages, "[\"Default label\",\"Write note\"]\n");

    auto const dump = orvo::actions::testing::run_node("dump.js", file);
    ASSERT_TRUE(dump.has_value());
    auto const tree = orvo::json::parse(*dump);
    ASSERT_TRUE(tree.has_value());
    const auto* notes = tree->find("root")->find("notes");
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->dump(), R"([{"map":{"a":["secret-argument"],"b":["2"]}}])");
}

} // namespace

namespace {

// Dispatches close together are written together by the host's writer, in the background:
// the file holds them without a flush or a drop, and a burst makes far fewer writes.
TEST(ActionHost, WriterCoalescesDispatchesAndWritesThemUnasked)
{
    TempFolder const data;
    auto host = ActionHost::open_at(document_in(data));
    for (int i = 0; i < 50; ++i) {
        host.dispatch_with_context("test.note", NoteOperation("k" + std::to_string(i), "v"), context("Note"));
    }
    auto const file = document_in(data);
    std::optional<ActionHost> reopened;
    for (int i = 0; i < 1000; ++i) {
        if (fs::exists(file)) {
            reopened.emplace(ActionHost::open_at(document_in(data)));
            if (note(reopened->document(), "k49") == "v")
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(reopened.has_value());
    EXPECT_EQ(note(reopened->document(), "k0"), "v");
    EXPECT_EQ(note(reopened->document(), "k49"), "v");
    EXPECT_LT(host.writes(), 10U);
}

TEST(ActionHost, BatchIsWrittenOnceAndRefusalsAreAnsweredInPlace)
{
    TempFolder const data;
    {
        auto host = ActionHost::open_at(document_in(data));
        NoteOperation const first("a", "1");
        NoteOperation const refused("b", "2", true);
        NoteOperation const last("c", "3");
        auto const results = host.dispatch_batch(
            "test.note", {{&first, context("Note")}, {&refused, context("Note")}, {&last, context("Note")}});
        ASSERT_EQ(results.size(), 3U);
        EXPECT_TRUE(results[0].has_value());
        ASSERT_FALSE(results[1].has_value());
        EXPECT_EQ(results[1].error().kind, ActionError::Kind::Refused);
        EXPECT_TRUE(results[2].has_value());
        EXPECT_TRUE(host.flush());
        EXPECT_EQ(host.writes(), 1U);
    }
    auto const host = ActionHost::open_at(document_in(data));
    EXPECT_EQ(note(host.document(), "a"), "1");
    EXPECT_EQ(note(host.document(), "b"), "");
    EXPECT_EQ(note(host.document(), "c"), "3");
}

// A file that is loaded and changed goes on from where it was: the writer's copy starts from
// the loaded bytes and takes the new changes on top.
TEST(ActionHost, ChangesToALoadedDocumentKeepWhatItHeld)
{
    TempFolder const data;
    {
        auto host = ActionHost::open_at(document_in(data));
        host.dispatch_with_context("test.note", NoteOperation("old", "1"), context("Note"));
    }
    for (int run = 0; run < 2; ++run) {
        auto host = ActionHost::open_at(document_in(data));
        host.dispatch_with_context(
            "test.note", NoteOperation("new" + std::to_string(run), "2"), context("Note"));
    }
    auto const host = ActionHost::open_at(document_in(data));
    EXPECT_EQ(note(host.document(), "old"), "1");
    EXPECT_EQ(note(host.document(), "new0"), "2");
    EXPECT_EQ(note(host.document(), "new1"), "2");
}

} // namespace

namespace {

// A document file whose notes map exists, as a library file exists after the first run.
void seed(const TempFolder& data)
{
    auto host = ActionHost::open_at(document_in(data));
    host.dispatch_with_context("test.note", NoteOperation("seed", "0"), context("Note"));
}

// Has the host's writer look at the file now and takes in what it found.
ActionHost::PollResult look(ActionHost& host)
{
    host.look_interval = std::chrono::milliseconds(0);
    auto const earlier = host.poll();
    static_cast<void>(host.flush());
    auto result = host.poll();
    result.changed = result.changed || earlier.changed;
    return result;
}

// Two programs on one data folder (two windows), taking turns with no restart in between:
// neither write undoes the other's, and each brings the other's changes into its own view.
TEST(ActionHost, TwoHostsOnOneFile_KeepAndSeeEachOthersChanges)
{
    TempFolder const data;
    seed(data);
    auto a = ActionHost::open_at(document_in(data));
    auto b = ActionHost::open_at(document_in(data));

    a.dispatch_with_context("test.note", NoteOperation("liked-in-a", "1"), context("Note"));
    ASSERT_TRUE(a.flush());
    b.dispatch_with_context("test.note", NoteOperation("queued-in-b", "2"), context("Note"));
    ASSERT_TRUE(b.flush());
    a.dispatch_with_context("test.note", NoteOperation("liked-again-in-a", "3"), context("Note"));
    ASSERT_TRUE(a.flush());

    auto const seen_by_b = look(b);
    EXPECT_TRUE(seen_by_b.changed);
    EXPECT_FALSE(seen_by_b.failing);
    EXPECT_EQ(note(b.document(), "liked-in-a"), "1");
    EXPECT_EQ(note(b.document(), "liked-again-in-a"), "3");
    EXPECT_TRUE(look(a).changed);
    EXPECT_EQ(note(a.document(), "queued-in-b"), "2");
    // Nothing new: nothing to take in, and looking wrote nothing.
    auto const before = fs::last_write_time(document_in(data));
    EXPECT_FALSE(look(a).changed);
    EXPECT_EQ(fs::last_write_time(document_in(data)), before);

    // A change on top of what was taken in goes on from it; a restart has everything.
    b.dispatch_with_context("test.note", NoteOperation("liked-in-a", "changed-in-b"), context("Note"));
    ASSERT_TRUE(b.flush());
    auto const restarted = ActionHost::open_at(document_in(data));
    EXPECT_EQ(note(restarted.document(), "liked-in-a"), "changed-in-b");
    EXPECT_EQ(note(restarted.document(), "queued-in-b"), "2");
    EXPECT_EQ(note(restarted.document(), "liked-again-in-a"), "3");
}

// A host nobody polls (an idle window) is woken with what another program saved as soon as it
// is in the file: the watch on the folder tells its writer, which looks at no set time here
// (zero look interval: no looks of its own). On a first run the folder is made by the first
// look and watched from the next poll, which also catches up with what came in between.
// Nothing new wakes nobody.
TEST(ActionHost, IdleHost_IsWokenWithAnotherProgramsChange)
{
    for (const bool first_run : {false, true}) {
        SCOPED_TRACE(first_run ? "a folder not made yet" : "a file from an earlier run");
        TempFolder const data;
        auto const document = first_run ? data.path() / "not-yet" / "library.automerge" : document_in(data);
        if (!first_run)
            seed(data);
        auto idle = ActionHost::open_at(document);
        idle.look_interval = std::chrono::milliseconds(0);
        std::atomic<int> wakes {0};
        idle.set_wake([&wakes] { ++wakes; });
        // The first poll starts the writer; from then on nothing is asked of it but one poll.
        EXPECT_FALSE(idle.poll().changed);
        static_cast<void>(idle.flush());
        EXPECT_EQ(idle.watching(), !first_run);
        EXPECT_EQ(wakes.load(), 0);

        auto other = ActionHost::open_at(document);
        other.dispatch_with_context("test.note", NoteOperation("liked-elsewhere", "1"), context("Note"));
        ASSERT_TRUE(other.flush());
        bool changed = idle.poll().changed;
        ASSERT_TRUE(idle.watching());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (wakes.load() == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GT(wakes.load(), 0);
        changed = idle.poll().changed || changed;
        EXPECT_TRUE(changed);
        EXPECT_EQ(note(idle.document(), "liked-elsewhere"), "1");
    }
}

// Many changes from two hosts at once, each written by its own writer thread: the lock keeps
// one write from replacing the file between another's read and write.
TEST(ActionHost, TwoHostsWritingAtOnce_LoseNothing)
{
    TempFolder const data;
    seed(data);
    {
        auto a = ActionHost::open_at(document_in(data));
        auto b = ActionHost::open_at(document_in(data));
        std::thread other([&] {
            for (int i = 0; i < 40; ++i) {
                b.dispatch_with_context(
                    "test.note", NoteOperation("b" + std::to_string(i), "v"), context("Note"));
                if (i % 8 == 0)
                    static_cast<void>(b.flush());
            }
        });
        for (int i = 0; i < 40; ++i) {
            a.dispatch_with_context(
                "test.note", NoteOperation("a" + std::to_string(i), "v"), context("Note"));
            if (i % 8 == 0)
                static_cast<void>(a.flush());
        }
        other.join();
    }
    auto const host = ActionHost::open_at(document_in(data));
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(note(host.document(), "a" + std::to_string(i)), "v") << i;
        EXPECT_EQ(note(host.document(), "b" + std::to_string(i)), "v") << i;
    }
}

// A write that cannot reach the disk is reported while it fails, retried, and the report
// clears once a retry has worked; nothing is lost meanwhile. A change's store mark says when it
// is in the file: not while the writes fail, and once a retry has worked.
TEST(ActionHost, FailingWrite_IsReportedUntilARetryWorks)
{
    TempFolder const data;
    auto const file = document_in(data);
    auto host = ActionHost::open_at(document_in(data));
    EXPECT_TRUE(host.stored(host.store_mark())) << "nothing dispatched is nothing to wait for";
    host.dispatch_with_context("test.note", NoteOperation("a", "1"), context("Note"));
    auto const first = host.store_mark();
    ASSERT_TRUE(host.flush());
    EXPECT_TRUE(host.stored(first));

    // The folder turns into a file: every write fails (permissions would not stop root).
    fs::remove_all(file.parent_path());
    write_file(file.parent_path(), "in the way");
    host.dispatch_with_context("test.note", NoteOperation("b", "2"), context("Note"));
    auto const second = host.store_mark();
    EXPECT_GT(second, first);
    EXPECT_FALSE(host.flush());
    auto const failing = host.poll();
    EXPECT_TRUE(failing.failing);
    EXPECT_FALSE(failing.error.empty());
    EXPECT_FALSE(host.stored(second));
    EXPECT_TRUE(host.stored(first));

    fs::remove(file.parent_path());
    EXPECT_TRUE(host.flush());
    EXPECT_FALSE(host.poll().failing);
    EXPECT_TRUE(host.stored(second));
    auto const reopened = ActionHost::open_at(document_in(data));
    EXPECT_EQ(note(reopened.document(), "a"), "1");
    EXPECT_EQ(note(reopened.document(), "b"), "2");
}

// A document file kept as a link (a dotfile manager's) stays a link; its target is changed.
TEST(ActionHost, LinkedDocument_TargetIsReadAndWritten)
{
    TempFolder const data;
    TempFolder const dotfiles;
    auto const target = dotfiles.path() / "lume" / "library.automerge";
    {
        auto host = ActionHost::open_at(dotfiles.path() / "seed.automerge");
        host.dispatch_with_context("test.note", NoteOperation("kept", "1"), context("Note"));
    }
    fs::create_directories(target.parent_path());
    fs::rename(dotfiles.path() / "seed.automerge", target);
    auto const file = document_in(data);
    fs::create_directories(file.parent_path());
    fs::create_symlink(fs::relative(target, file.parent_path()), file);
    fs::permissions(target.parent_path(), fs::perms::all, fs::perm_options::replace);

    {
        auto host = ActionHost::open_at(document_in(data));
        EXPECT_EQ(note(host.document(), "kept"), "1");
        host.dispatch_with_context("test.note", NoteOperation("added", "2"), context("Note"));
        ASSERT_TRUE(host.flush());
    }
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(mode_of(target.parent_path()), 0777U);
    auto const host = ActionHost::open_at(document_in(data));
    EXPECT_EQ(note(host.document(), "kept"), "1");
    EXPECT_EQ(note(host.document(), "added"), "2");
}

} // namespace
