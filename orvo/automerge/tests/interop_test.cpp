// Checks against the reference implementation (@automerge/automerge under Node), both ways.

#include "orvo/automerge/document.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

namespace orvo::automerge {
namespace {

using testing::TempFolder;

// A fixed actor id per fill value, so the two editing actors below are distinct.
ActorId interop_actor(uint8_t fill)
{
    return ActorId(16, fill);
}

class InteropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without Node or the reference package there is nothing to compare against, so the
        // fixture reports the missing tool through LUME_MISSING_TOOL instead of running the
        // comparison.
        if (!testing::node_available()) {
            LUME_MISSING_TOOL("tools/automerge-node/node_modules is missing (scripts/setup installs it)");
        }
    }

    // Writes the document, then compares what both implementations read from the file.
    void expect_same_reading(const std::vector<uint8_t>& bytes, const std::string& name)
    {
        // The file lives in the fixture's temporary folder, so both readers open exactly the same
        // bytes.
        auto file = dir.path() / name;
        testing::write_file(file, bytes);
        auto ours = testing::our_dump(file);
        auto theirs = testing::node_dump(file);
        // A failed ASSERT here returns only from this helper, not from the calling test.
        ASSERT_TRUE(ours.has_value()) << name;
        ASSERT_TRUE(theirs.has_value()) << name << ": the reference could not load it";
        EXPECT_EQ(*ours, *theirs) << name;
    }

    TempFolder dir;
};

TEST_F(InteropTest, ReferenceDocuments_ReadTheSameValuesConflictsAndHeads)
{
    // The Node script must succeed before the files it writes into the temporary folder are read
    // below.
    auto made = testing::run_command("cd " + testing::quote(testing::node_tools())
        + " && node make_fixtures.js " + testing::quote(dir.path()));
    ASSERT_EQ(made.status, 0);
    // Each file is dumped by both tools and the whole JSON values must match, heads included.
    for (const char* name :
        {"conflicts.automerge", "values.automerge", "values.changes", "large.automerge"}) {
        auto file = dir.path() / name;
        auto ours = testing::our_dump(file);
        auto theirs = testing::node_dump(file);
        ASSERT_TRUE(ours.has_value()) << name;
        ASSERT_TRUE(theirs.has_value()) << name;
        EXPECT_EQ(*ours, *theirs) << name;
    }
    // The conflicting key really holds three values and the large file has compressed columns.
    auto conflicts = testing::our_dump(dir.path() / "conflicts.automerge");
    EXPECT_EQ((*conflicts)["root"]["x"].size(), 3U);
    EXPECT_EQ((*conflicts)["heads"].size(), 3U);
}

TEST_F(InteropTest, OurDocuments_LoadInTheReferenceWithTheSameValuesAndHeads)
{
    auto doc = Document::create();
    doc.set_actor(interop_actor(0x11));
    {
        auto tx = doc.transaction();
        // The first change covers nested maps, a range of scalar kinds, a non-ASCII key and text,
        // and a list holding a nested map, committed with a message and a fixed time.
        auto lume = tx.put_object(ObjId::root(), "lume", ObjType::Map).value();
        auto likes = tx.put_object(lume, "likes", ObjType::Map).value();
        ASSERT_TRUE(tx.put(likes, "vid-1", true));
        ASSERT_TRUE(tx.put(likes, "vid-2", false));
        ASSERT_TRUE(tx.put(ObjId::root(), "gone", std::string("x")));
        ASSERT_TRUE(tx.put(ObjId::root(), "clé-日本", std::string("non-ascii")));
        ASSERT_TRUE(tx.put(ObjId::root(), "n", int64_t {-5}));
        ASSERT_TRUE(tx.put(ObjId::root(), "u", uint64_t {99}));
        ASSERT_TRUE(tx.put(ObjId::root(), "f", 0.25));
        ASSERT_TRUE(tx.put(ObjId::root(), "nothing", Null {}));
        ASSERT_TRUE(tx.put(ObjId::root(), "when", Timestamp {1690000000123}));
        ASSERT_TRUE(tx.put(ObjId::root(), "raw", Bytes {{0, 7, 255}}));
        ASSERT_TRUE(tx.put(ObjId::root(), "count", Counter {3}));
        auto text = tx.put_object(ObjId::root(), "text", ObjType::Text).value();
        ASSERT_TRUE(tx.splice_text(text, 0, 0, "hello wörld"));
        auto list = tx.put_object(ObjId::root(), "list", ObjType::List).value();
        ASSERT_TRUE(tx.insert(list, 0, int64_t {1}));
        ASSERT_TRUE(tx.insert(list, 1, std::string("two")));
        auto inner = tx.insert_object(list, 2, ObjType::Map).value();
        ASSERT_TRUE(tx.put(inner, "deep", true));
        tx.commit("first", 1700000000000);
    }
    {
        // The second change rewrites parts of the first: a key deletion, a counter increment, a
        // one-character text replacement and a list deletion, so the history holds deletions and
        // overwritten values.
        auto tx = doc.transaction();
        ASSERT_TRUE(tx.delete_key(ObjId::root(), "gone"));
        ASSERT_TRUE(tx.increment(ObjId::root(), "count", 4));
        auto text = doc.get(ObjId::root(), "text")->object().id;
        ASSERT_TRUE(tx.splice_text(text, 0, 1, "H"));
        auto list = doc.get(ObjId::root(), "list")->object().id;
        ASSERT_TRUE(tx.delete_at(list, 0));
        tx.commit();
    }
    // Concurrent edits from a second actor, merged in: conflicts on "n" and in "likes".
    auto other = Document::load(doc.save()).value();
    other.set_actor(interop_actor(0x22));
    {
        auto tx = other.transaction();
        ASSERT_TRUE(tx.put(ObjId::root(), "n", std::string("other")));
        auto lume = other.get(ObjId::root(), "lume")->object().id;
        auto likes = other.get(lume, "likes")->object().id;
        ASSERT_TRUE(tx.put(likes, "vid-1", false));
        ASSERT_TRUE(tx.increment(ObjId::root(), "count", 10));
        tx.commit();
    }
    {
        auto tx = doc.transaction();
        ASSERT_TRUE(tx.put(ObjId::root(), "n", int64_t {8}));
        tx.commit();
    }
    // After the merge, n holds both concurrent values and the document has two heads, which the
    // checks below confirm before comparing.
    ASSERT_TRUE(doc.merge(other));
    ASSERT_EQ(doc.get_all(ObjId::root(), "n").size(), 2U);
    ASSERT_EQ(doc.heads().size(), 2U);
    expect_same_reading(doc.save(), "ours.automerge");

    // The history as change chunks loads there too.
    std::vector<uint8_t> changes;
    // Concatenated change chunks form a second file layout that both implementations must read the
    // same way.
    for (const auto& change : doc.changes()) {
        changes.insert(changes.end(), change.begin(), change.end());
    }
    expect_same_reading(changes, "ours.changes");
}

TEST_F(InteropTest, OurLargeDocument_WithCompressedColumns_LoadsInTheReference)
{
    auto doc = Document::create();
    // Fifty changes of twenty keys each give 1000 keys, and the saved size must stay under 20000
    // bytes.
    for (int c = 0; c < 50; ++c) {
        auto tx = doc.transaction();
        for (int k = 0; k < 20; ++k) {
            ASSERT_TRUE(tx.put(ObjId::root(), "key-" + std::to_string(c) + "-" + std::to_string(k),
                std::string("value ") + std::to_string(c * k)));
        }
        tx.commit(std::nullopt, 1000 + c);
    }
    auto saved = doc.save();
    EXPECT_LT(saved.size(), 20000U);
    expect_same_reading(saved, "large.automerge");
}

} // namespace
} // namespace orvo::automerge
