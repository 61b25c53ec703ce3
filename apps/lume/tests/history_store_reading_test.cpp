/*
 * Tests how a history is read from a possibly merged Automerge document, how HistoryMirror keeps
 * that reading current one action at a time, and how compaction shrinks a large document. fork and
 * apply_all build replicas whose concurrent edits meet in a merge. read turns a document into
 * records and a latest clear, and is_visible judges each record against that clear. large_history
 * builds a document of at least 600 KiB that compaction must bring below 512 KiB while keeping
 * what the view needs.
 */
#include "history_store/compaction.hpp"
#include "history_store/history_mirror.hpp"
#include "history_store/history_reading.hpp"
#include "history_store/owner_history_store.hpp"
#include "history_store_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace history_store {
namespace {

namespace am = orvo::automerge;
using testing::read;
using testing::watch;

am::Document fork(const am::Document& doc, std::uint8_t actor_fill)
{
    // A saved and reloaded copy shares the history but gets its own actor, 16 bytes all equal to
    // actor_fill, so edits made on each side are concurrent once merged.
    auto copy = am::Document::load(doc.save()).value();
    copy.set_actor(am::ActorId(16, actor_fill));
    return copy;
}

void apply_all(am::Document& doc, std::initializer_list<OwnerHistoryAction> actions)
{
    for (const auto& action : actions) {
        ASSERT_TRUE(testing::apply_to(doc, action));
    }
}

TEST(HistoryReading, LatestClear_TakesTheLargestDecimalOfEveryConcurrentValue)
{
    auto base = am::Document::create();
    // A clear at 1 under the key "bad-a", which is overwritten below with text that is not a
    // decimal.
    apply_all(base, {OwnerHistoryAction::Clear {1, "bad-a"}});
    auto a = fork(base, 0x0a);
    auto b = fork(base, 0x0b);
    // Both forks write the key "both", so the merge keeps 100 and 250 as concurrent values; the
    // reading must take the larger, 250, whichever one the document itself would pick.
    apply_all(a, {OwnerHistoryAction::Clear {100, "both"}});
    apply_all(b, {OwnerHistoryAction::Clear {250, "both"}});
    ASSERT_TRUE(a.merge(b));
    // Text values that are not unsigned decimals are put directly; the action only writes numbers.
    {
        auto clears = maps_under(a, owner_history_maps(a), "clears").front();
        auto tx = a.transaction();
        // "12a" and "-5" are not unsigned decimals, and the 23 digits exceed 64 bits, so all three
        // are refused; 900 is an integer, not text, so it is ignored although it is larger than
        // 250.
        ASSERT_TRUE(tx.put(clears, "bad-a", std::string("12a")));
        ASSERT_TRUE(tx.put(clears, "bad-b", std::string("-5")));
        ASSERT_TRUE(tx.put(clears, "bad-c", std::string("99999999999999999999999")));
        ASSERT_TRUE(tx.put(clears, "bad-d", std::int64_t {900}));
        tx.commit();
    }
    ASSERT_EQ(a.get_all(maps_under(a, owner_history_maps(a), "clears").front(), "both").size(), 2U);
    EXPECT_EQ(read(a).latest_clear, 250U);
}

TEST(HistoryReading, ConcurrentRecordsWithEqualTimes_GreaterMutationIdWins)
{
    // Either actor order, so that the document's own winner is the losing record once.
    for (auto [fill_a, fill_b] : {std::pair {0x01, 0x02}, std::pair {0x02, 0x01}}) {
        auto base = am::Document::create();
        apply_all(base, {watch("v", 10, "m-0")});
        auto a = fork(base, static_cast<std::uint8_t>(fill_a));
        auto b = fork(base, static_cast<std::uint8_t>(fill_b));
        apply_all(a, {watch("v", 50, "m-a")});
        // Equal times of 50: "m-b" is greater than "m-a" as text, so it wins in both actor orders.
        apply_all(b, {watch("v", 50, "m-b")});
        ASSERT_TRUE(a.merge(b));
        const auto reading = read(a);
        EXPECT_EQ(reading.records.at("v").mutation_id, "m-b");
    }
    // A later watch beats a greater mutation id; an unreadable value is passed over.
    auto base = am::Document::create();
    apply_all(base, {watch("v", 10, "m-0")});
    auto a = fork(base, 1);
    auto b = fork(base, 2);
    // 60 with the id "a" beats 50 with "zzz": time is compared first, and the mutation id only
    // breaks ties.
    apply_all(a, {watch("v", 60, "a")});
    apply_all(b, {watch("v", 50, "zzz")});
    {
        auto entries = maps_under(b, owner_history_maps(b), "entries").front();
        auto tx = b.transaction();
        // "broken" is not JSON, so no record is made for it.
        ASSERT_TRUE(tx.put(entries, "broken", std::string("{oops")));
        tx.commit();
    }
    ASSERT_TRUE(a.merge(b));
    const auto reading = read(a);
    EXPECT_EQ(reading.records.at("v").watched_at_ms, 60U);
    EXPECT_FALSE(reading.records.contains("broken"));
}

TEST(HistoryReading, Visibility_NeedsPresentAndAfterTheLatestClear)
{
    auto doc = am::Document::create();
    // The clear at 200 hides "old" at 100 and "at-clear" at exactly 200; only "new" at 201 is
    // after it. "removed" is later still but hidden because it is not present.
    apply_all(doc,
        {watch("old", 100), watch("at-clear", 200), watch("new", 201),
            OwnerHistoryAction::SetEntry {"removed", 300, false, "p:remove:removed:300"},
            OwnerHistoryAction::Clear {200, "p:clear:all:200"}});
    const auto reading = read(doc);
    EXPECT_FALSE(reading.is_visible(reading.records.at("old")));
    EXPECT_FALSE(reading.is_visible(reading.records.at("at-clear")));
    EXPECT_TRUE(reading.is_visible(reading.records.at("new")));
    EXPECT_FALSE(reading.is_visible(reading.records.at("removed")));
}

TEST(HistoryReading, DocumentsStartedApartAndMerged_ShowEveryEntry)
{
    // Two instances that both began without a file each made their own "owner_history" map.
    auto a = am::Document::create();
    auto b = am::Document::create();
    apply_all(a, {watch("from-a", 10), OwnerHistoryAction::LegacyMigrationComplete {}});
    apply_all(b, {watch("from-b", 20), OwnerHistoryAction::Clear {15, "c"}});
    ASSERT_TRUE(a.merge(b));
    // Each document made its own map under the same key, so the merged one keeps both.
    ASSERT_EQ(owner_history_maps(a).size(), 2U);
    const auto reading = read(a);
    EXPECT_EQ(reading.records.size(), 2U);
    // Records from both maps are joined: b's clear at 15 hides "from-a" at 10, and a's migration
    // mark counts for the whole document.
    EXPECT_EQ(reading.latest_clear, 15U);
    EXPECT_FALSE(reading.is_visible(reading.records.at("from-a")));
    EXPECT_TRUE(reading.is_visible(reading.records.at("from-b")));
    EXPECT_TRUE(legacy_migration_done(a));
}

// Following actions in place gives what a whole read gives, also on a document that merged two
// replicas (concurrent values under a key, two "owner_history" maps): the record of a video
// weighs every concurrent value, details included, and a clear hides what it should.
TEST(HistoryMirror, FollowingActionsInPlaceIsTheWholeRead)
{
    auto a = am::Document::create();
    apply_all(a, {watch("shared", 10), watch("old", 5)});
    // b descends from a, while c starts apart, so merging c adds a second owner_history map.
    auto b = fork(a, 0x0b);
    auto c = am::Document::create();
    apply_all(b, {watch("shared", 30, "from-b"), watch("only-b", 12)});
    apply_all(c, {watch("only-c", 40), OwnerHistoryAction::Clear {6, "c-clear"}});
    ASSERT_TRUE(a.merge(b));
    ASSERT_TRUE(a.merge(c));
    ASSERT_EQ(owner_history_maps(a).size(), 2U);

    HistoryMirror mirror;
    // The mirror reads the merged document once; each later step is applied to `a`, followed by
    // the mirror, and compared with a fresh whole read.
    mirror.read(a);
    const std::vector<OwnerHistoryAction> steps {
        // Written again here: it replaces both concurrent values, older as it is.
        watch("shared", 20, "again"),
        OwnerHistoryAction::SetEntry {
            "shared", 50, true, "detailed", HistoryVideoDetails {"Title", "Channel", "UCc", 60, "thumb"}},
        OwnerHistoryAction::SetEntry {"only-c", 60, false, "removed"},
        watch("fresh", 70),
        OwnerHistoryAction::Clear {55, "clear-55"},
        OwnerHistoryAction::Clear {3, "clear-3"}, // older: the latest stays
        watch("after", 80),
        OwnerHistoryAction::LegacyMigrationComplete {},
    };
    for (const auto& action : steps) {
        ASSERT_TRUE(testing::apply_to(a, action));
        mirror.follow(a, action);
        HistoryMirror whole;
        whole.read(a);
        EXPECT_EQ(mirror.reading().records, whole.reading().records);
        EXPECT_EQ(mirror.reading().latest_clear, whole.reading().latest_clear);
        EXPECT_EQ(mirror.reading().legacy_migration_done, whole.reading().legacy_migration_done);
        EXPECT_EQ(mirror.newest(3), whole.newest(3));
    }
    // The clear at 55 hides "shared" at 50 and everything older, and "only-c" is removed, so only
    // "after" at 80 and "fresh" at 70 remain, newest first.
    EXPECT_EQ(mirror.newest(50), (std::vector<std::string> {"after", "fresh"}));
    // The detailed write at 50 keeps its video details although the entry is now hidden.
    EXPECT_EQ(mirror.record("shared")->video->title, "Title");
}

// 80 visible entries rewritten with long random mutation ids until the saved document passes
// 600 KiB, plus entries that compaction must drop.
am::Document large_history(bool migrated)
{
    // The fixed seed 7 makes the generated history the same on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> letter('a', 'z');
    const auto noise = [&] {
        std::string text(1000, ' ');
        for (auto& c : text) {
            c = static_cast<char>(letter(random));
        }
        return text;
    };
    auto doc = am::Document::create();
    apply_all(doc, {OwnerHistoryAction::Clear {1000, "c1"}, OwnerHistoryAction::Clear {5000, "c2"}});
    // Each round rewrites v0..v79 with new 1000-letter mutation ids, growing the saved document
    // until it reaches 600 KiB.
    while (doc.save().size() < 600 * 1024) {
        auto tx = doc.transaction();
        for (int i = 0; i < 80; ++i) {
            const OwnerHistoryAction action = OwnerHistoryAction::SetEntry {
                "v" + std::to_string(i), 6000 + static_cast<std::uint64_t>(i), true, noise()};
            EXPECT_TRUE(action.apply(doc, tx));
        }
        tx.commit();
    }
    apply_all(doc,
        {OwnerHistoryAction::SetEntry {"gone", 99999, false, "removed"}, watch("before-clear", 4999),
            watch("v79", 6079, "final-79")});
    if (migrated) {
        apply_all(doc, {OwnerHistoryAction::LegacyMigrationComplete {}});
    }
    return doc;
}

std::size_t visible_count(const HistoryReading& reading)
{
    return static_cast<std::size_t>(std::ranges::count_if(
        reading.records, [&](const auto& entry) { return reading.is_visible(entry.second); }));
}

TEST(Compaction, LargeDocument_KeepsTheFiftyNewestVisibleEntriesAndTheLatestClear)
{
    for (bool migrated : {true, false}) {
        const auto doc = large_history(migrated);
        ASSERT_GT(doc.save().size(), 600U * 1024);

        // Two layers come back: the outer one must hold a value, and the inner one holds the
        // compacted document; it is empty when there is no history map, as a later test shows.
        auto compacted = compact(doc);
        ASSERT_TRUE(compacted.has_value());
        ASSERT_TRUE(compacted->has_value());
        const auto& small = **compacted;
        EXPECT_LT(small.save().size(), 512U * 1024);
        // The compacted document gets a new actor.
        EXPECT_NE(small.actor(), doc.actor());

        const auto reading = read(small);
        // v0..v79 are at 6000..6079, all after the clear, so the 50 newest are v30..v79.
        ASSERT_EQ(visible_count(reading), 50U);
        for (int i = 30; i < 80; ++i) {
            const auto& record = reading.records.at("v" + std::to_string(i));
            EXPECT_TRUE(record.present);
            EXPECT_EQ(record.watched_at_ms, 6000U + static_cast<std::uint64_t>(i));
            EXPECT_EQ(record.mutation_id, read(doc).records.at("v" + std::to_string(i)).mutation_id);
        }
        EXPECT_EQ(reading.records.at("v79").mutation_id, "final-79");
        EXPECT_EQ(reading.latest_clear, 5000U);
        auto clears = maps_under(small, owner_history_maps(small), "clears");
        ASSERT_EQ(clears.size(), 1U);
        // The clears collapse to one key carrying the latest value, 5000; the clear at 1000 is
        // gone.
        EXPECT_EQ(small.keys(clears.front()), std::vector<std::string> {"compacted-clear:5000"});
        EXPECT_EQ(legacy_migration_done(small), migrated);

        // Whatever left the view is still known, as not present, so that a device sending it
        // again cannot bring it back: the removed entry, the one before the clear, the older
        // visible ones.
        ASSERT_EQ(reading.records.size(), 50U + 30U + 2U);
        // 82 records in all: 50 visible, v0..v29 kept as not present, plus "gone" and
        // "before-clear".
        for (const std::string id : {"gone", "before-clear", "v0", "v29"}) {
            ASSERT_TRUE(reading.records.contains(id)) << id;
            const auto& record = reading.records.at(id);
            EXPECT_FALSE(record.present) << id;
            EXPECT_EQ(record.mutation_id, read(doc).records.at(id).mutation_id) << id;
        }
        // A dropped entry keeps its own time, 99999 for "gone".
        EXPECT_EQ(reading.records.at("gone").watched_at_ms, 99999U);
    }
}

TEST(Compaction, RemembersAtMostAThousandDroppedVideosNewestFirst)
{
    auto doc = am::Document::create();
    {
        auto tx = doc.transaction();
        // 1100 removed records, r0..r1099 at times 100..1199, all in one change.
        for (int i = 0; i < 1100; ++i) {
            const OwnerHistoryAction action = OwnerHistoryAction::SetEntry {
                "r" + std::to_string(i), 100 + static_cast<std::uint64_t>(i), false, "m"};
            ASSERT_TRUE(action.apply(doc, tx));
        }
        tx.commit();
    }
    apply_all(doc, {watch("seen", 5000)});
    auto compacted = compact(doc);
    ASSERT_TRUE(compacted.has_value() && compacted->has_value());
    const auto reading = read(**compacted);
    EXPECT_EQ(visible_count(reading), 1U);
    // Only 1000 removed records are kept, the newest by time: r100..r1099 at 200..1199, so r0..r99
    // are dropped.
    EXPECT_EQ(reading.records.size(), 1U + 1000U);
    EXPECT_TRUE(reading.records.contains("r1099"));
    EXPECT_TRUE(reading.records.contains("r100"));
    EXPECT_FALSE(reading.records.contains("r99"));
}

TEST(Compaction, WithoutAHistoryMap_IsSkipped)
{
    auto doc = am::Document::create();
    auto compacted = compact(doc);
    ASSERT_TRUE(compacted.has_value());
    // There is no owner_history map, so compaction succeeds but returns no document.
    EXPECT_FALSE(compacted->has_value());
}

TEST(Compaction, ApplyToAStorePastTheThreshold_CompactsBeforeSaving)
{
    testing::TempFolder folder;
    const auto path = OwnerHistoryStore::history_path(folder.path(), "user:large");
    // Gives the file the owner-only 0600 mode that the store gives its own files.
    testing::write_bytes(path, large_history(true).save());
    ::chmod(path.c_str(), 0600);

    auto store = OwnerHistoryStore::open("user:large", folder.path());
    ASSERT_TRUE(store.path().has_value());
    orvo::actions::DispatchHostState host;
    // One more watch makes the store save a document that is past the threshold, so it is
    // compacted before it is written.
    ASSERT_TRUE(store.apply(host, watch("newest", 70000)));
    const auto on_disk = testing::read_bytes(path);
    EXPECT_LT(on_disk.size(), 512U * 1024);
    const auto reading = read(am::Document::load(on_disk).value());
    EXPECT_EQ(visible_count(reading), 50U);
    EXPECT_TRUE(reading.is_visible(reading.records.at("newest")));
    // "newest" takes one of the 50 places, so v30, the oldest of the earlier 50, drops out of
    // view.
    EXPECT_FALSE(reading.is_visible(reading.records.at("v30")));
    // The store's in-memory document reads the same as the compacted file, so it moved to the
    // compacted form too.
    EXPECT_EQ(read(store.document()).records, reading.records);
}

} // namespace
} // namespace history_store
