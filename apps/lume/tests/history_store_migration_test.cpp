/*
 * Tests migrate_legacy_history, which copies one owner's legacy history out of a shared library
 * document into that owner's own history store. Entries newer than the legacy clear are copied
 * once, with "legacy:" put before their mutation ids. A completion mark is then set, so a later
 * run returns AlreadyDone and adds no change. The shared document is only read. A missing legacy
 * history leaves the store without heads, and a store whose persistence is disabled gets no action
 * at all.
 */
#include "history_store/history_reading.hpp"
#include "history_store/legacy_migration.hpp"
#include "history_store_test_support.hpp"

#include <gtest/gtest.h>

namespace history_store {
namespace {

namespace am = orvo::automerge;

constexpr std::string_view kLegacyOwner = "user:legacy";

// Builds the JSON text that a history entry record is stored as, so the legacy map holds values in
// the same form.
std::string record_json(bool present, std::uint64_t at, std::string_view mutation_id)
{
    return HistoryEntryRecord {present, at, std::string(mutation_id)}.to_json();
}

// A shared library document holding a legacy history for `kLegacyOwner` and one for someone else.
am::Document shared_with_legacy()
{
    auto doc = am::Document::create();
    auto tx = doc.transaction();
    // Legacy layout: lume / private_history / <owner> / clears and entries, each a map.
    auto lume = tx.put_object(am::ObjId::root(), "lume", am::ObjType::Map).value();
    auto legacy = tx.put_object(lume, "private_history", am::ObjType::Map).value();
    auto mine = tx.put_object(legacy, kLegacyOwner, am::ObjType::Map).value();
    auto clears = tx.put_object(mine, "clears", am::ObjType::Map).value();
    // A legacy clear at 100, written as decimal text.
    EXPECT_TRUE(tx.put(clears, "c", std::string("100")));
    auto entries = tx.put_object(mine, "entries", am::ObjType::Map).value();
    EXPECT_TRUE(tx.put(entries, "b-removed", record_json(false, 300, "rm")));
    EXPECT_TRUE(tx.put(entries, "a-watched", record_json(true, 200, "w1")));
    // "c-before-clear" at 50 falls before the clear at 100 and "d-unreadable" is not valid JSON,
    // so only "a-watched" and "b-removed" should be copied.
    EXPECT_TRUE(tx.put(entries, "c-before-clear", record_json(true, 50, "old")));
    EXPECT_TRUE(tx.put(entries, "d-unreadable", std::string("{")));
    auto theirs = tx.put_object(legacy, "user:someone-else", am::ObjType::Map).value();
    auto their_entries = tx.put_object(theirs, "entries", am::ObjType::Map).value();
    // Another owner's entry, which must never reach this store.
    EXPECT_TRUE(tx.put(their_entries, "x", record_json(true, 500, "theirs")));
    tx.commit();
    return doc;
}

TEST(LegacyMigration, CopiesEntriesAfterTheClearOnceAndMarksTheStore)
{
    auto store = OwnerHistoryStore::in_memory();
    orvo::actions::DispatchHostState host;
    const auto shared = shared_with_legacy();
    const auto shared_heads = shared.heads();

    EXPECT_EQ(migrate_legacy_history(store, host, shared, kLegacyOwner), LegacyMigrationOutcome::Completed);
    const auto reading = read_history_maps(store.document(), owner_history_maps(store.document()));
    // The removed entry is copied too, still not present, so it stays removed; both copies gain
    // "legacy:" in front of their mutation ids.
    ASSERT_EQ(reading.records.size(), 2U);
    EXPECT_EQ(reading.records.at("a-watched"), (HistoryEntryRecord {true, 200, "legacy:w1"}));
    EXPECT_EQ(reading.records.at("b-removed"), (HistoryEntryRecord {false, 300, "legacy:rm"}));
    EXPECT_TRUE(legacy_migration_done(store.document()));
    // Unchanged heads show that the shared document was only read.
    EXPECT_EQ(shared.heads(), shared_heads);

    const auto changes = store.document().changes().size();
    EXPECT_EQ(migrate_legacy_history(store, host, shared, kLegacyOwner), LegacyMigrationOutcome::AlreadyDone);
    // The second run adds no change at all.
    EXPECT_EQ(store.document().changes().size(), changes);
}

TEST(LegacyMigration, InterruptedAttempt_DoesNotCopyAnEntryTwice)
{
    auto store = OwnerHistoryStore::in_memory();
    orvo::actions::DispatchHostState host;
    // The same record the migration would write, as a run cut short before its mark would leave
    // it.
    ASSERT_TRUE(store.apply(host, OwnerHistoryAction::SetEntry {"a-watched", 200, true, "legacy:w1"}));

    EXPECT_EQ(migrate_legacy_history(store, host, shared_with_legacy(), kLegacyOwner),
        LegacyMigrationOutcome::Completed);
    // The earlier copy, the missing entry and the completion mark: three changes in all.
    EXPECT_EQ(store.document().changes().size(), 3U);
}

TEST(LegacyMigration, NothingToDo_LeavesTheStoreAlone)
{
    orvo::actions::DispatchHostState host;
    auto store = OwnerHistoryStore::in_memory();
    auto empty = am::Document::create();
    EXPECT_EQ(
        migrate_legacy_history(store, host, empty, kLegacyOwner), LegacyMigrationOutcome::NoLegacyHistory);
    EXPECT_EQ(migrate_legacy_history(store, host, shared_with_legacy(), "user:nobody"),
        LegacyMigrationOutcome::NoLegacyHistory);
    // No heads: not even the completion mark is written when nothing was found.
    EXPECT_TRUE(store.document().heads().empty());

    // A store refusing every change is not asked again and again.
    testing::TempFolder folder;
    const auto path = OwnerHistoryStore::history_path(folder.path(), kLegacyOwner);
    // Three bytes that are not an Automerge document, so opening disables persistence.
    testing::write_bytes(path, {'b', 'a', 'd'});
    auto disabled = OwnerHistoryStore::open(kLegacyOwner, folder.path());
    ASSERT_TRUE(disabled.persistence_disabled());
    EXPECT_EQ(migrate_legacy_history(disabled, host, shared_with_legacy(), kLegacyOwner),
        LegacyMigrationOutcome::PersistenceDisabled);
    EXPECT_FALSE(host.last_action.has_value());
}

} // namespace
} // namespace history_store
