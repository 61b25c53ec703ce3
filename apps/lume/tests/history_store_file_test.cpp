/*
 * Tests how the owner history store keeps its document in a file. They cover which existing files
 * it refuses (a symbolic link, a file over the size limit, unreadable content, a directory,
 * another user's file) and show that refusal disables persistence without touching the file. They
 * also cover how the store tightens permissions, creates its file on the first apply, rolls back
 * after a failed write, restores saved bytes, and merges with other instances on the same path. A
 * second fixture turns on background writing and checks store marks, flush and poll reports,
 * waking an idle instance, retry after failure, and compaction on the writer's thread.
 */
#include "history_store/history_reading.hpp"
#include "history_store/owner_history_store.hpp"
#include "history_store_test_support.hpp"
#include "orvo/crypto/random.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace history_store {
namespace {

namespace am = orvo::automerge;
namespace fs = std::filesystem;
using testing::read;
using testing::watch;

// 4 MiB, which is 4,194,304 bytes: the size-limit test builds a file of exactly this size.
constexpr std::string_view kOwner = "user:file-test";
constexpr std::size_t kLimit = 4 * 1024 * 1024;

// A failed apply is reported through gtest, but the bytes are returned anyway.
std::vector<std::uint8_t> history_with(std::initializer_list<OwnerHistoryAction> actions)
{
    auto doc = am::Document::create();
    for (const auto& action : actions) {
        EXPECT_TRUE(testing::apply_to(doc, action));
    }
    return doc.save();
}

// A saved history document of exactly `size` bytes: a watched entry and a padding value of
// random (incompressible) bytes whose length is adjusted until the size fits.
std::optional<std::vector<std::uint8_t>> history_of_size(std::size_t size)
{
    // Filled once so that every attempt pads with a prefix of the same random bytes; random data
    // keeps the save from compressing to an unpredictable size.
    std::vector<std::uint8_t> noise(size);
    EXPECT_TRUE(orvo::crypto::fill_random(noise));
    // The outer loop lengthens a "shift" string from 0 to 63 'x' characters, so that if one
    // overhead never lands exactly on the target size, another gets a fresh search.
    for (std::size_t extra_key = 0; extra_key < 64; ++extra_key) {
        // Starts 1024 bytes below the target to leave room for the entry and document overhead;
        // this needs size of at least 1024.
        std::size_t padding = size - 1024;
        for (int step = 0; step < 12; ++step) {
            auto doc = am::Document::create();
            EXPECT_TRUE(testing::apply_to(doc, watch("kept", 10)));
            {
                auto tx = doc.transaction();
                EXPECT_TRUE(tx.put(am::ObjId::root(), "padding",
                    am::Bytes {std::vector<std::uint8_t>(noise.begin(), noise.begin() + padding)}));
                EXPECT_TRUE(tx.put(am::ObjId::root(), "shift", std::string(extra_key, 'x')));
                tx.commit();
            }
            auto bytes = doc.save();
            if (bytes.size() == size) {
                return bytes;
            }
            // Moves the padding by the miss. For example, with a target of 4,194,304, a padding of
            // 4,193,280 that saves to 4,193,500 bytes grows by 804, to 4,194,084.
            padding = padding + size - bytes.size();
        }
    }
    // Reached only when none of the 64 × 12 attempts hit the exact size.
    return std::nullopt;
}

class HistoryFileTest : public ::testing::Test {
protected:
    [[nodiscard]] fs::path history_path() const
    {
        return OwnerHistoryStore::history_path(folder.path(), kOwner);
    }

    // Stages raw bytes at the store's own path with a chosen mode (owner read and write by
    // default), so a test controls what the store meets on open.
    void write_history(const std::vector<std::uint8_t>& bytes, mode_t mode = 0600) const
    {
        testing::write_bytes(history_path(), bytes);
        ASSERT_EQ(::chmod(history_path().c_str(), mode), 0);
    }

    [[nodiscard]] OwnerHistoryStore open() const { return OwnerHistoryStore::open(kOwner, folder.path()); }

    // The store refuses the existing file: no path, every change rolled back, file untouched.
    void expect_disabled_and_untouched(OwnerHistoryStore& store, const fs::path& file)
    {
        // A snapshot of the file, compared at the end to prove that neither apply nor persist
        // wrote to it.
        const auto before = testing::read_bytes(file);
        EXPECT_FALSE(store.path().has_value());
        EXPECT_TRUE(store.persistence_disabled());
        const auto heads = store.document().heads();
        // A copy of the host state, so the test can show that a refused apply leaves last_action
        // and baseline_heads as they were.
        const auto host_before = host;
        // The apply must fail and roll back: the heads are unchanged and no record exists, not
        // even the one being added.
        EXPECT_FALSE(store.apply(host, watch("new", 50)));
        EXPECT_EQ(store.document().heads(), heads);
        EXPECT_EQ(host.last_action, host_before.last_action);
        EXPECT_EQ(host.baseline_heads, host_before.baseline_heads);
        EXPECT_TRUE(read(store.document()).records.empty());
        // persist fails with the disabled message instead of writing.
        auto persisted = store.persist();
        ASSERT_FALSE(persisted.has_value());
        EXPECT_EQ(persisted.error().message, "owner history persistence is disabled pending recovery");
        EXPECT_EQ(testing::read_bytes(file), before);
    }

    testing::TempFolder folder;
    orvo::actions::DispatchHostState host;
};

TEST_F(HistoryFileTest, SymbolicLink_IsRefusedAndItsTargetNeverWritten)
{
    // The link points at a valid history outside the store's path; the target must stay unwritten
    // and the link must still be a link afterwards.
    const auto target = folder.path() / "elsewhere.automerge";
    testing::write_bytes(target, history_with({watch("a", 1)}));
    fs::create_directories(history_path().parent_path());
    fs::create_symlink(target, history_path());

    auto store = open();
    expect_disabled_and_untouched(store, target);
    EXPECT_TRUE(fs::is_symlink(history_path()));
}

TEST_F(HistoryFileTest, GroupReadableFile_IsMadeOwnerOnlyAndLoaded)
{
    // A 0644 file is accepted: open lowers it to 0600 and loads its entry.
    write_history(history_with({watch("a", 1)}), 0644);
    auto store = open();
    EXPECT_EQ(store.path(), history_path());
    EXPECT_FALSE(store.persistence_disabled());
    EXPECT_EQ(testing::mode_of(history_path()), 0600U);
    EXPECT_TRUE(read(store.document()).records.contains("a"));
}

TEST_F(HistoryFileTest, SizeLimit_ExactlyFourMebibytesLoadsOneMoreIsRefused)
{
    // The boundary case: exactly kLimit bytes loads, and one byte more is refused.
    auto exact = history_of_size(kLimit);
    ASSERT_TRUE(exact.has_value()) << "could not build a document of the exact size";
    write_history(*exact);
    auto store = open();
    EXPECT_FALSE(store.persistence_disabled());
    EXPECT_TRUE(read(store.document()).records.contains("kept"));

    // A single zero byte is appended, so size is the only thing that differs from the accepted
    // file.
    auto over = *exact;
    over.push_back(0);
    write_history(over);
    auto refused = open();
    expect_disabled_and_untouched(refused, history_path());
}

TEST_F(HistoryFileTest, UnreadableContent_DisablesPersistenceAndKeepsTheFile)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // Two unreadable contents: plain text, and the first half of a real save.
    const Case cases[] = {
        {"garbage", {'n', 'o', 't', ' ', 'a', 'u', 't', 'o', 'm', 'e', 'r', 'g', 'e'}},
        {"truncated",
            [] {
                auto bytes = history_with({watch("a", 1)});
                bytes.resize(bytes.size() / 2);
                return bytes;
            }()},
    };
    for (const auto& c : cases) {
        // Names the case in failures, since both go through the same checks.
        SCOPED_TRACE(c.name);
        write_history(c.bytes);
        auto store = open();
        expect_disabled_and_untouched(store, history_path());
    }
}

TEST_F(HistoryFileTest, NotAFileOrNotOurs_IsRefused)
{
    // A directory at the file's path disables persistence and is left in place; it is removed
    // before the second half of the test.
    fs::create_directories(history_path());
    auto directory = open();
    EXPECT_TRUE(directory.persistence_disabled());
    EXPECT_FALSE(directory.apply(host, watch("a", 1)));
    EXPECT_TRUE(fs::is_directory(history_path()));
    fs::remove(history_path());

    // Giving the file to another user needs chown as root, so runs without root stop after the
    // directory check.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    write_history(history_with({watch("a", 1)}));
    // Gives the file an owner and group other than the test's user; the store must refuse a file
    // it does not own.
    ASSERT_EQ(::chown(history_path().c_str(), 4321, 4321), 0);
    auto foreign = open();
    expect_disabled_and_untouched(foreign, history_path());
}

TEST_F(HistoryFileTest, FirstApply_CreatesAnOwnerOnlyFileInAnOwnerOnlyFolder)
{
    // The folder is created as 0755 before opening, so the later 0700 check shows that the store
    // tightens an existing folder.
    fs::create_directories(history_path().parent_path());
    ::chmod(history_path().parent_path().c_str(), 0755);
    auto store = open();
    EXPECT_EQ(store.path(), history_path());
    // Opening alone writes nothing; the file first appears on apply.
    EXPECT_FALSE(fs::exists(history_path()));

    ASSERT_TRUE(store.apply(host, watch("a", 1)));
    // The host's baseline heads are set and empty after the first apply to an empty document, and
    // they stay empty after the second.
    ASSERT_TRUE(host.baseline_heads.has_value());
    EXPECT_TRUE(host.baseline_heads->empty());
    ASSERT_TRUE(store.apply(host, OwnerHistoryAction::SetEntry {"a", 2, false, "p:remove:a:2"}));
    EXPECT_TRUE(host.baseline_heads->empty());
    ASSERT_TRUE(host.last_action.has_value());
    // last_action holds the type and JSON of the latest action, here the removal with
    // present=false.
    EXPECT_EQ(host.last_action->action_type, "lume.owner-history.action");
    EXPECT_EQ(host.last_action->json,
        R"({"SetEntry":{"video_id":"a","watched_at_ms":2,"present":false,"mutation_id":"p:remove:a:2"}})");
    EXPECT_EQ(testing::mode_of(history_path()), 0600U);
    EXPECT_EQ(testing::mode_of(history_path().parent_path()), 0700U);

    // A fresh open reads the file back with the same records, with "a" now marked not present.
    auto reopened = open();
    EXPECT_EQ(read(reopened.document()).records, read(store.document()).records);
    EXPECT_FALSE(read(reopened.document()).records.at("a").present);
}

TEST_F(HistoryFileTest, InMemoryStore_AppliesWithoutWriting)
{
    // Without a folder nothing is written, yet persistence counts as working and persist succeeds.
    auto store = OwnerHistoryStore::open(kOwner, std::nullopt);
    EXPECT_FALSE(store.path().has_value());
    EXPECT_FALSE(store.persistence_disabled());
    EXPECT_TRUE(store.apply(host, watch("a", 1)));
    EXPECT_TRUE(store.persist().has_value());
    EXPECT_TRUE(read(store.document()).records.contains("a"));
    // Shows that the temp folder gains no "orvo" directory.
    EXPECT_FALSE(fs::exists(folder.path() / "orvo"));
}

TEST_F(HistoryFileTest, FailedWrite_LeavesMemoryAsTheFile)
{
    auto store = open();
    ASSERT_TRUE(store.apply(host, watch("first", 1)));
    const auto heads = store.document().heads();

    // Something that is not a file now sits where the history goes.
    fs::remove(history_path());
    // A directory where the file goes makes the next write fail.
    fs::create_directories(history_path());
    // The failed write rolls back the in-memory change, so memory still matches the file.
    EXPECT_FALSE(store.apply(host, watch("lost", 2)));
    EXPECT_EQ(store.document().heads(), heads);
    EXPECT_FALSE(read(store.document()).records.contains("lost"));

    // With the obstacle gone, the next apply writes a file holding "first" and "third" but never
    // "lost".
    fs::remove(history_path());
    ASSERT_TRUE(store.apply(host, watch("third", 3)));
    const auto on_disk = read(am::Document::load(testing::read_bytes(history_path())).value());
    EXPECT_TRUE(on_disk.records.contains("first"));
    EXPECT_TRUE(on_disk.records.contains("third"));
    EXPECT_FALSE(on_disk.records.contains("lost"));
}

TEST_F(HistoryFileTest, Restore_PutsSavedBytesBackAndIgnoresBadOnes)
{
    auto store = open();
    ASSERT_TRUE(store.apply(host, watch("a", 1)));
    const auto saved = store.document().save();
    ASSERT_TRUE(store.apply(host, watch("b", 2)));
    // Restoring the saved bytes drops "b". The junk bytes that follow are ignored and leave "a" in
    // place.
    store.restore(saved);
    EXPECT_FALSE(read(store.document()).records.contains("b"));
    const std::vector<std::uint8_t> junk {1, 2, 3};
    store.restore(junk);
    EXPECT_TRUE(read(store.document()).records.contains("a"));
}

TEST_F(HistoryFileTest, TwoInstances_KeepEachOthersChanges)
{
    // Both start before any file exists, so their documents share no history at all.
    auto a = open();
    auto b = open();
    // The applies alternate between instances. b's document ends with a's entry and a's clear, so
    // each apply takes in what the file already holds before it writes.
    ASSERT_TRUE(a.apply(host, watch("from-a", 10)));
    ASSERT_TRUE(b.apply(host, watch("from-b", 20)));
    ASSERT_TRUE(a.apply(host, OwnerHistoryAction::Clear {15, "p:clear:all:15"}));
    ASSERT_TRUE(b.apply(host, watch("later-b", 30)));

    const auto expected = read(b.document());
    EXPECT_EQ(expected.records.size(), 3U);
    EXPECT_EQ(expected.latest_clear, 15U);
    auto reopened = open();
    EXPECT_EQ(read(reopened.document()).records, expected.records);
    EXPECT_EQ(read(reopened.document()).latest_clear, 15U);

    // An instance that saw the file once merges what was written after.
    ASSERT_TRUE(a.apply(host, watch("again-a", 40)));
    // a had not seen "later-b" until this apply merged it from the file, which now holds four
    // records.
    EXPECT_TRUE(read(a.document()).records.contains("later-b"));
    EXPECT_EQ(read(open().document()).records.size(), 4U);
}

// Writing in the background, on the store's own thread.

class HistoryBackgroundTest : public ::testing::Test {
protected:
    // Turns on background writing right after open, and checks that the mode took effect.
    [[nodiscard]] OwnerHistoryStore open_writing() const
    {
        auto store = OwnerHistoryStore::open(kOwner, folder.path());
        store.write_in_background();
        EXPECT_TRUE(store.writes_in_background());
        return store;
    }
    [[nodiscard]] HistoryReading on_disk() const
    {
        // A separate store on the same folder, so the reading reflects only what the file holds.
        return read(OwnerHistoryStore::open(kOwner, folder.path()).document());
    }

    testing::TempFolder folder;
    orvo::actions::DispatchHostState host;
};

TEST_F(HistoryBackgroundTest, ChangeShowsAtOnceAndReachesTheFileWithoutBeingAsked)
{
    auto store = open_writing();
    ASSERT_TRUE(store.apply(host, watch("a", 10)));
    EXPECT_TRUE(read(store.document()).records.contains("a"));
    // Checks the file every 10 ms for up to 1000 tries (about 10 s) without calling flush or
    // persist.
    for (int i = 0; i < 1000 && !on_disk().records.contains("a"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(on_disk().records.contains("a"));
    EXPECT_EQ(testing::mode_of(OwnerHistoryStore::history_path(folder.path(), kOwner)), 0600U);
}

TEST_F(HistoryBackgroundTest, DroppingTheStoreWritesWhatIsPending)
{
    {
        // The store is dropped at the end of this scope with 101 changes applied; the file must
        // hold them all afterwards.
        auto store = open_writing();
        std::vector<OwnerHistoryAction> actions;
        for (int i = 0; i < 100; ++i) {
            actions.push_back(watch("v" + std::to_string(i), 100 + static_cast<std::uint64_t>(i)));
        }
        // apply_all returns how many actions it applied, here all 100.
        EXPECT_EQ(store.apply_all(host, actions), 100U);
        ASSERT_TRUE(store.apply(host, OwnerHistoryAction::Clear {150, "p:clear:all:150"}));
    }
    const auto reading = on_disk();
    EXPECT_EQ(reading.records.size(), 100U);
    EXPECT_EQ(reading.latest_clear, 150U);
}

// A change's store mark says when it is in the file, as far as the writer has reported: not
// while its folder refuses writes, and once a retry has worked.
TEST_F(HistoryBackgroundTest, AStoreMarkIsStoredOnlyOnceTheFileHasTheChange)
{
    auto store = open_writing();
    // A mark taken before any change counts as stored already.
    EXPECT_TRUE(store.stored(store.store_mark())) << "nothing applied is nothing to wait for";
    ASSERT_TRUE(store.apply(host, watch("a", 10)));
    const auto first = store.store_mark();
    // flush waits for the write, and poll takes in the writer's report, which stored relies on.
    ASSERT_TRUE(store.flush());
    static_cast<void>(store.poll(host));
    EXPECT_TRUE(store.stored(first));

    // The folder turns into a file: every write fails (permissions would not stop root).
    const auto history_folder = OwnerHistoryStore::history_path(folder.path(), kOwner).parent_path();
    const auto moved = folder.path() / "history-away";
    fs::rename(history_folder, moved);
    // A plain file at the folder's path makes every write fail, even for root.
    testing::write_bytes(history_folder, {'x'});
    ASSERT_TRUE(store.apply(host, watch("b", 20)));
    const auto second = store.store_mark();
    // Each change gets a later mark than the one before it.
    EXPECT_GT(second, first);
    EXPECT_FALSE(store.flush());
    // The failure shows through poll. Only the new mark is unstored; the earlier one stays stored.
    EXPECT_TRUE(store.poll(host).failed);
    EXPECT_FALSE(store.stored(second));
    EXPECT_TRUE(store.stored(first));

    fs::remove(history_folder);
    // Once the folder is back, flush retries, and after the poll the second mark counts as stored.
    fs::rename(moved, history_folder);
    EXPECT_TRUE(store.flush());
    static_cast<void>(store.poll(host));
    EXPECT_TRUE(store.stored(second));
    EXPECT_TRUE(on_disk().records.contains("b"));
}

// Two instances writing in the background still keep each other's changes, and each one's
// view takes in what the other wrote once it has merged it.
TEST_F(HistoryBackgroundTest, TwoInstancesMergeAndSeeEachOthersNews)
{
    auto a = open_writing();
    auto b = open_writing();
    // Each instance has its own host state. b flushes after a has written, so b's poll reports a
    // change that brings in a's entry.
    ASSERT_TRUE(a.apply(host, watch("from-a", 10)));
    ASSERT_TRUE(a.flush());
    orvo::actions::DispatchHostState host_b;
    ASSERT_TRUE(b.apply(host_b, watch("from-b", 20)));
    ASSERT_TRUE(b.flush());
    const auto polled = b.poll(host_b);
    EXPECT_TRUE(polled.changed);
    EXPECT_FALSE(polled.failed);
    EXPECT_TRUE(read(b.document()).records.contains("from-a"));

    ASSERT_TRUE(a.apply(host, watch("again-a", 30)));
    ASSERT_TRUE(a.flush());
    // A change made after the write and before the poll stays in the view.
    ASSERT_TRUE(a.apply(host, watch("unwritten-a", 40)));
    // "unwritten-a" was applied after a's flush, so the poll has to put it on top of the merged
    // document instead of losing it.
    EXPECT_TRUE(a.poll(host).changed);
    const auto view = read(a.document());
    for (const auto* id : {"from-a", "from-b", "again-a", "unwritten-a"}) {
        EXPECT_TRUE(view.records.contains(id)) << id;
    }
    // The final flush writes all four entries to the file.
    ASSERT_TRUE(a.flush());
    EXPECT_EQ(on_disk().records.size(), 4U);
}

// An instance that writes nothing itself (a second window left open) still shows what another
// instance saved, within about its look interval.
TEST_F(HistoryBackgroundTest, AnIdleInstanceTakesInTheOthersNews)
{
    auto a = open_writing();
    // A 20 ms look interval lets the idle instance reread the file; the loop polls it for up to
    // 500 × 10 ms.
    a.look_interval = std::chrono::milliseconds(20);
    auto b = open_writing();
    orvo::actions::DispatchHostState host_b;
    ASSERT_TRUE(b.apply(host_b, watch("from-b", 20)));
    ASSERT_TRUE(b.flush());
    bool changed = false;
    for (int i = 0; i < 500 && !read(a.document()).records.contains("from-b"); ++i) {
        changed = a.poll(host).changed || changed;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(changed);
    EXPECT_TRUE(read(a.document()).records.contains("from-b"));
    // A look is no write: it says nothing of how writing goes.
    EXPECT_FALSE(a.poll(host).last_write_ok.has_value());

    ASSERT_TRUE(a.apply(host, watch("from-a", 30)));
    ASSERT_TRUE(a.flush());
    // a's own write merges b's entry, so the file holds two records.
    EXPECT_EQ(on_disk().records.size(), 2U);
}

// Nobody polls an idle window's store: the watch on the history folder has its writer look as
// soon as the other instance wrote (it looks at no set time here: a look interval of an hour)
// and wake the window with the news.
TEST_F(HistoryBackgroundTest, AnIdleInstanceIsWokenWithTheOthersNews)
{
    // The history folder exists before a starts writing in the background.
    fs::create_directories(OwnerHistoryStore::history_path(folder.path(), kOwner).parent_path());
    auto a = OwnerHistoryStore::open(kOwner, folder.path());
    // An hour-long interval rules out a timed look within the 20 s deadline, so any wake must come
    // from the folder watch.
    a.look_interval = std::chrono::hours(1);
    a.write_in_background();
    std::atomic<int> wakes {0};
    // The counter is atomic because the wake is awaited from the test thread.
    a.set_wake([&wakes] { ++wakes; });
    auto b = open_writing();
    orvo::actions::DispatchHostState host_b;
    ASSERT_TRUE(b.apply(host_b, watch("from-b", 20)));
    ASSERT_TRUE(b.flush());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (wakes.load() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(wakes.load(), 0);
    // The wake only signals news; the poll is what brings b's entry into a's view.
    EXPECT_TRUE(a.poll(host).changed);
    EXPECT_TRUE(read(a.document()).records.contains("from-b"));
}

// A write that fails is reported once through poll and retried; nothing is lost once the disk
// takes it again.
TEST_F(HistoryBackgroundTest, FailedWriteIsReportedAndRetried)
{
    auto store = open_writing();
    const auto history_folder = OwnerHistoryStore::history_path(folder.path(), kOwner).parent_path();
    fs::create_directories(history_folder.parent_path());
    // A file in the folder's place makes writes fail until it is removed.
    testing::write_bytes(history_folder, {1, 2, 3}); // a file where the folder should be
    ASSERT_TRUE(store.apply(host, watch("a", 10)));
    EXPECT_FALSE(store.flush());
    // Unlike a store that writes in the foreground, the change stays in memory after the failed
    // write.
    EXPECT_TRUE(store.poll(host).failed);
    EXPECT_TRUE(read(store.document()).records.contains("a"));
    ASSERT_TRUE(store.apply(host, watch("b", 20)));
    EXPECT_FALSE(store.flush());
    // The second failure is not reported again, because poll reports a failure once.
    EXPECT_FALSE(store.poll(host).failed); // said once

    fs::remove(history_folder);
    // After the obstacle is removed, flush retries and writes both "a" and "b".
    EXPECT_TRUE(store.flush());
    const auto reading = on_disk();
    EXPECT_TRUE(reading.records.contains("a"));
    EXPECT_TRUE(reading.records.contains("b"));
}

// Compaction happens on the writer's thread; the view takes the compacted document, with the
// change made meanwhile applied on top.
TEST_F(HistoryBackgroundTest, CompactedDocumentReplacesTheView)
{
    // 2000 entries with 500-character random mutation ids, about 1 MB of letters that compress
    // poorly, push the saved document past the size that triggers compaction.
    auto store = open_writing();
    // Random letters in the mutation ids keep the saved document from compressing below the
    // compaction threshold.
    std::vector<std::uint8_t> noise(2000 * 500);
    ASSERT_TRUE(orvo::crypto::fill_random(noise));
    std::vector<OwnerHistoryAction> actions;
    for (std::size_t i = 0; i < 2000; ++i) {
        std::string mutation(500, 'a');
        for (std::size_t k = 0; k < mutation.size(); ++k) {
            mutation[k] = static_cast<char>('a' + noise[i * 500 + k] % 26);
        }
        actions.push_back(watch("video-" + std::to_string(i), 1000 + i, mutation));
    }
    ASSERT_EQ(store.apply_all(host, actions), actions.size());
    ASSERT_TRUE(store.flush());
    ASSERT_TRUE(store.apply(host, watch("after", 5000)));
    // After the flush that compacts, poll swaps in the compacted document and keeps "after", which
    // was applied meanwhile.
    EXPECT_TRUE(store.poll(host).changed);
    const auto view = read(store.document());
    const auto visible = std::ranges::count_if(
        view.records, [&](const auto& entry) { return view.is_visible(entry.second); });
    // Only 51 entries stay visible, "after" and "video-1999" among them.
    EXPECT_EQ(visible, 51);
    EXPECT_TRUE(view.is_visible(view.records.at("after")));
    EXPECT_TRUE(view.is_visible(view.records.at("video-1999")));
    // The videos that left the view are still known, as far as the file's budget for them goes.
    EXPECT_TRUE(view.records.contains("video-1900"));
    // "video-1900" is still known after compaction, but only as a record that is not present.
    EXPECT_FALSE(view.records.at("video-1900").present);
    ASSERT_TRUE(store.flush());
    // After compaction the file is at most 512 KiB, down from roughly 1 MB of mutation ids.
    EXPECT_LE(
        testing::read_bytes(OwnerHistoryStore::history_path(folder.path(), kOwner)).size(), 512U * 1024U);
}

} // namespace
} // namespace history_store
