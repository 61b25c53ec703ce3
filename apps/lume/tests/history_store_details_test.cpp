/*
 * Tests that optional video details (title, channel name and id, duration, thumbnail) travel with
 * history entries. They cover the JSON of records and actions, how records with sparse or damaged
 * details read back, how a later set without details or a removal keeps the known details, how
 * concurrent writes merge details, and that compaction and the on-disk store both keep them. The
 * helpers build one fixed details value, a SetEntry action that always marks the entry present,
 * and a document fork that writes as its own actor so merges can be tested.
 */
#include "history_store/compaction.hpp"
#include "history_store/history_entry_record.hpp"
#include "history_store/history_reading.hpp"
#include "history_store/owner_history_action.hpp"
#include "history_store/owner_history_store.hpp"
#include "history_store_test_support.hpp"

#include <gtest/gtest.h>

namespace history_store {
namespace details_test {

namespace am = orvo::automerge;
using testing::read;

// Every field is filled, so a round trip checks all five; the quoted channel name checks that
// inner quotes are escaped in JSON.
inline HistoryVideoDetails details(std::string title)
{
    return HistoryVideoDetails {std::move(title), "Channel \"One\"", "UC1", 754, "https://img.example/t.jpg"};
}

// Fields follow the SetEntry aggregate in order: video id, time, present (always true here),
// mutation id, details.
inline OwnerHistoryAction watch_with(
    std::string id, std::uint64_t at, std::string mutation, std::optional<HistoryVideoDetails> video)
{
    return OwnerHistoryAction::SetEntry {std::move(id), at, true, std::move(mutation), std::move(video)};
}

// Copies by saving and loading, then sets an actor built from the fill byte, so two forks of the
// same base write as distinct actors and a merge has to resolve them.
inline am::Document fork_as(const am::Document& doc, std::uint8_t actor_fill)
{
    auto copy = am::Document::load(doc.save()).value();
    copy.set_actor(am::ActorId(16, actor_fill));
    return copy;
}

TEST(HistoryVideoDetails, RecordAndActionJson_CarryDetailsOnlyWhenGiven)
{
    // A record with details gets a nested "video" object; reading the JSON back must give an equal
    // record.
    const HistoryEntryRecord record {true, 5, "m", details("A title")};
    const auto json = record.to_json();
    EXPECT_EQ(json,
        R"({"present":true,"watched_at_ms":5,"mutation_id":"m","video":{"title":"A title","channel_name":"Channel \"One\"","channel_id":"UC1","duration_s":754,"thumbnail_url":"https://img.example/t.jpg"}})");
    EXPECT_EQ(HistoryEntryRecord::from_json(json).value(), record);

    // Sparse or damaged details never cost the entry itself.
    struct Case {
        const char* json;
        std::optional<HistoryVideoDetails> video;
    };
    // Every case must still read back as a record with mutation id "m". A title alone gives empty
    // strings and a zero duration for the rest. A non-string or empty title, a non-object video,
    // or the array form of a record all give no details.
    const Case cases[] = {
        {R"({"present":true,"watched_at_ms":5,"mutation_id":"m","video":{"title":"T"}})",
            HistoryVideoDetails {"T", "", "", 0, ""}},
        {R"({"present":true,"watched_at_ms":5,"mutation_id":"m","video":{"title":7}})", std::nullopt},
        {R"({"present":true,"watched_at_ms":5,"mutation_id":"m","video":"T"})", std::nullopt},
        {R"({"present":true,"watched_at_ms":5,"mutation_id":"m","video":{"title":""}})", std::nullopt},
        {R"([true,5,"m"])", std::nullopt},
    };
    for (const auto& c : cases) {
        auto read_back = HistoryEntryRecord::from_json(c.json);
        ASSERT_TRUE(read_back.has_value()) << c.json;
        EXPECT_EQ(read_back->video, c.video) << c.json;
        EXPECT_EQ(read_back->mutation_id, "m");
    }

    // Only the prefix is compared because the details follow. The last check shows that an action
    // without details has no "video" key at all.
    const OwnerHistoryAction with = watch_with("v", 5, "m", details("T"));
    const auto action_json = with.serialize_to_string();
    EXPECT_TRUE(action_json.starts_with(
        R"({"SetEntry":{"video_id":"v","watched_at_ms":5,"present":true,"mutation_id":"m","video":{"title":"T",)"))
        << action_json;
    EXPECT_EQ(OwnerHistoryAction::deserialize(action_json).value(), with);
    EXPECT_EQ(watch_with("v", 5, "m", std::nullopt).serialize_to_string(),
        R"({"SetEntry":{"video_id":"v","watched_at_ms":5,"present":true,"mutation_id":"m"}})");
}

TEST(HistoryVideoDetails, AnEntrySetWithoutDetails_KeepsTheOnesKnown)
{
    auto doc = am::Document::create();
    // Mutations m1 to m4 are applied at times 10, 20, 30 and 40. The details set by m1 survive m2
    // (no details) and m3 (present=false). Only m4, which brings new details, replaces them.
    ASSERT_TRUE(testing::apply_to(doc, watch_with("v", 10, "m1", details("First"))));
    // Watched again where the video was not at hand, then removed: the details stay.
    ASSERT_TRUE(testing::apply_to(doc, watch_with("v", 20, "m2", std::nullopt)));
    EXPECT_EQ(read(doc).records.at("v").video, details("First"));
    ASSERT_TRUE(testing::apply_to(doc, OwnerHistoryAction::SetEntry {"v", 30, false, "m3"}));
    EXPECT_EQ(read(doc).records.at("v").video, details("First"));
    // New details replace old ones.
    ASSERT_TRUE(testing::apply_to(doc, watch_with("v", 40, "m4", details("Renamed"))));
    EXPECT_EQ(read(doc).records.at("v").video, details("Renamed"));
}

TEST(HistoryVideoDetails, ConcurrentRecords_TheWinnerWithoutDetailsBorrowsTheLoser)
{
    // Either actor order, so that the document's own winner differs.
    for (auto [fill_a, fill_b] : {std::pair {0x01, 0x02}, std::pair {0x02, 0x01}}) {
        // The fills are swapped on the second pass so that each actor wins the document's own
        // tiebreak once; the checks must hold both times.
        auto base = am::Document::create();
        auto a = fork_as(base, static_cast<std::uint8_t>(fill_a));
        auto b = fork_as(base, static_cast<std::uint8_t>(fill_b));
        // The desk writes details at time 10 and the phone writes none at time 90. After the merge
        // the phone's record wins (mutation "phone", time 90), but its details come from the desk.
        ASSERT_TRUE(testing::apply_to(a, watch_with("v", 10, "desk", details("From the desk"))));
        ASSERT_TRUE(testing::apply_to(b, watch_with("v", 90, "phone", std::nullopt)));
        ASSERT_TRUE(a.merge(b));
        const auto record = read(a).records.at("v");
        EXPECT_EQ(record.mutation_id, "phone");
        EXPECT_EQ(record.watched_at_ms, 90U);
        EXPECT_EQ(record.video, details("From the desk"));
    }
}

TEST(HistoryVideoDetails, CompactionAndTheStoreFile_KeepTheDetails)
{
    auto doc = am::Document::create();
    ASSERT_TRUE(testing::apply_to(doc, watch_with("kept", 100, "m", details("Kept"))));
    // The clear at time 1 is older than the entry at 100, so the entry must survive. Both layers
    // of compact's nested result must be set for a compacted document to exist.
    ASSERT_TRUE(testing::apply_to(doc, OwnerHistoryAction::Clear {1, "c"}));
    auto compacted = compact(doc);
    ASSERT_TRUE(compacted.has_value() && compacted->has_value());
    EXPECT_EQ(read(**compacted).records.at("kept").video, details("Kept"));

    testing::TempFolder folder;
    {
        // The scope ends this store before it is reopened, so the details must come back from the
        // file written by apply.
        auto store = OwnerHistoryStore::open("user:details", folder.path());
        orvo::actions::DispatchHostState host;
        ASSERT_TRUE(store.apply(host, watch_with("v", 7, "m", details("Saved"))));
    }
    auto reopened = OwnerHistoryStore::open("user:details", folder.path());
    EXPECT_EQ(read(reopened.document()).records.at("v").video, details("Saved"));
}

} // namespace details_test
} // namespace history_store
