/*
 * Pins down the stored forms of owner-history records and actions, and how applying an action lays
 * out the Automerge document. The HistoryEntryRecord tests fix the compact JSON it writes and the
 * object and array forms it reads back. The OwnerHistoryAction tests fix its externally tagged
 * JSON, its debug text, and the owner_history map that apply writes: an entries submap, a clears
 * submap and a migration flag. Actions are applied through testing::apply_to, the store's dispatch
 * path, and read back through read_history_maps.
 */
#include "history_store/history_entry_record.hpp"
#include "history_store/history_reading.hpp"
#include "history_store/owner_history_action.hpp"
#include "history_store_test_support.hpp"

#include <gtest/gtest.h>

namespace history_store {
namespace {

namespace am = orvo::automerge;

TEST(HistoryEntryRecord, ToJson_IsCompactInFieldOrder)
{
    // The mutation id holds a double quote to show that it comes out escaped as \" inside the JSON
    // string.
    const HistoryEntryRecord record {true, 1700000000123, "p:watch:a\"b:1"};
    EXPECT_EQ(
        record.to_json(), R"({"present":true,"watched_at_ms":1700000000123,"mutation_id":"p:watch:a\"b:1"})");
}

TEST(HistoryEntryRecord, FromJson_AcceptsAnyOrderUnknownKeysAndTheArrayForm)
{
    const HistoryEntryRecord expected {false, 42, "m"};
    // Keys may come in any order, an unknown key with a nested value is skipped, and a bare
    // three-element array is read by position as present, watched_at_ms, mutation_id.
    for (const char* text : {
             R"({"present":false,"watched_at_ms":42,"mutation_id":"m"})",
             R"({"mutation_id":"m","extra":[1,2],"watched_at_ms":42,"present":false})",
             R"([false,42,"m"])",
         }) {
        auto record = HistoryEntryRecord::from_json(text);
        ASSERT_TRUE(record.has_value()) << text << ": " << record.error().to_string();
        EXPECT_EQ(*record, expected) << text;
    }
}

TEST(HistoryEntryRecord, FromJson_RefusesIncompleteOrMistypedRecords)
{
    // Each text breaks one rule: a missing mutation_id, a string where a bool belongs, a negative
    // timestamp, an array of two or of four elements, and text that is not JSON.
    for (const char* text : {
             R"({"present":true,"watched_at_ms":42})",
             R"({"present":"yes","watched_at_ms":42,"mutation_id":"m"})",
             R"({"present":true,"watched_at_ms":-1,"mutation_id":"m"})",
             R"([true,42])",
             R"([true,42,"m",7])",
             "not json",
         }) {
        EXPECT_FALSE(HistoryEntryRecord::from_json(text).has_value()) << text;
    }
}

TEST(OwnerHistoryAction, Json_IsExternallyTaggedWithFieldsInOrder)
{
    struct Case {
        OwnerHistoryAction action;
        const char* json;
        const char* debug;
    };
    // Each case pairs an action with its exact JSON and debug text; a variant without fields
    // serializes to its bare name as a JSON string, not as an object.
    const Case cases[] = {
        {OwnerHistoryAction::SetEntry {"vid", 5, true, "m1"},
            R"({"SetEntry":{"video_id":"vid","watched_at_ms":5,"present":true,"mutation_id":"m1"}})",
            R"(SetEntry { video_id: "vid", watched_at_ms: 5, present: true, mutation_id: "m1" })"},
        {OwnerHistoryAction::Clear {9, "c1"}, R"({"Clear":{"cleared_at_ms":9,"clear_id":"c1"}})",
            R"(Clear { cleared_at_ms: 9, clear_id: "c1" })"},
        {OwnerHistoryAction::LegacyMigrationComplete {}, R"("LegacyMigrationComplete")",
            "LegacyMigrationComplete"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.action.serialize_to_string(), c.json);
        auto back = OwnerHistoryAction::deserialize(c.json);
        ASSERT_TRUE(back.has_value()) << c.json;
        EXPECT_EQ(*back, c.action);
        std::string debug;
        debug_fmt(debug, c.action);
        EXPECT_EQ(debug, c.debug);
    }
    // Both an unknown tag and a Clear that lacks clear_id are refused.
    EXPECT_FALSE(OwnerHistoryAction::deserialize(R"({"Remove":{"video_id":"v"}})").has_value());
    EXPECT_FALSE(OwnerHistoryAction::deserialize(R"({"Clear":{"cleared_at_ms":9}})").has_value());
}

TEST(OwnerHistoryAction, Apply_WritesTheDocumentLayout)
{
    auto doc = am::Document::create();
    ASSERT_TRUE(testing::apply_to(doc, OwnerHistoryAction::SetEntry {"v1", 10, true, "m1"}));
    ASSERT_TRUE(testing::apply_to(doc, OwnerHistoryAction::Clear {20, "c1"}));
    ASSERT_TRUE(testing::apply_to(doc, OwnerHistoryAction::LegacyMigrationComplete {}));

    // Everything sits under root.owner_history: entries keyed by video id hold the record JSON as
    // a string, clears keyed by clear id hold the clear time as a decimal string, and the
    // migration is a boolean flag.
    auto history = doc.get(am::ObjId::root(), "owner_history");
    ASSERT_TRUE(history && history->is_map());
    auto entries = doc.get(history->object().id, "entries");
    auto clears = doc.get(history->object().id, "clears");
    ASSERT_TRUE(entries && entries->is_map());
    ASSERT_TRUE(clears && clears->is_map());
    EXPECT_EQ(*doc.get(entries->object().id, "v1")->as_string(),
        R"({"present":true,"watched_at_ms":10,"mutation_id":"m1"})");
    EXPECT_EQ(*doc.get(clears->object().id, "c1")->as_string(), "20");
    EXPECT_EQ(read_bool(doc.get(history->object().id, "legacy_shared_migration_v1")), true);
    EXPECT_TRUE(legacy_migration_done(doc));
}

TEST(OwnerHistoryAction, Apply_RefusesAMutationIdThatIsNotUtf8)
{
    auto doc = am::Document::create();
    auto tx = doc.transaction();
    // A 0xff byte is not valid UTF-8, so encoding the entry fails.
    const OwnerHistoryAction action = OwnerHistoryAction::SetEntry {"v1", 10, true, "m\xff"};
    auto applied = action.apply(doc, tx);
    ASSERT_FALSE(applied.has_value());
    EXPECT_EQ(applied.error().kind, orvo::actions::ActionError::Kind::Refused);
    EXPECT_TRUE(applied.error().message.starts_with("could not encode owner history entry: "));
    // After the rollback, dispatching the same action also fails and the document keeps no heads,
    // so the refusal leaves nothing behind.
    tx.rollback();
    EXPECT_FALSE(testing::apply_to(doc, action));
    EXPECT_TRUE(doc.heads().empty());
}

TEST(OwnerHistoryAction, Apply_ReplacesValuesThatAreNotMaps)
{
    auto doc = am::Document::create();
    {
        auto tx = doc.transaction();
        auto history = tx.put_object(am::ObjId::root(), "owner_history", am::ObjType::Map).value();
        ASSERT_TRUE(tx.put(history, "entries", std::string("not a map")));
        ASSERT_TRUE(tx.put(history, "legacy_shared_migration_v1", std::string("true")));
        tx.commit();
    }
    // A migration flag stored as the string "true" rather than a boolean does not count as done.
    EXPECT_FALSE(legacy_migration_done(doc));
    // Applying replaces the non-map entries value with a map, so exactly one record is read back.
    ASSERT_TRUE(testing::apply_to(doc, OwnerHistoryAction::SetEntry {"v1", 10, true, "m1"}));
    const auto reading = read_history_maps(doc, owner_history_maps(doc));
    ASSERT_EQ(reading.records.size(), 1U);
    EXPECT_EQ(reading.records.at("v1").mutation_id, "m1");

    // A scalar at the top is replaced as well.
    auto other = am::Document::create();
    {
        auto tx = other.transaction();
        ASSERT_TRUE(tx.put(am::ObjId::root(), "owner_history", true));
        tx.commit();
    }
    ASSERT_TRUE(testing::apply_to(other, OwnerHistoryAction::Clear {5, "c"}));
    // The clear at 5 comes back as latest_clear, which shows Clear rebuilt a map over the boolean
    // at owner_history.
    EXPECT_EQ(read_history_maps(other, owner_history_maps(other)).latest_clear, 5U);
}

} // namespace
} // namespace history_store
