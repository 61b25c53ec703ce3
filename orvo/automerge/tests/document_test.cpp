/*
 * Exercises Document through its transaction API: commits and heads, rollback, key order,
 * conflicts between actors, lists, text and counters, loading from saved documents and change
 * chunks, and failing operations. Fixed actors from document_with_actor() make op ids predictable,
 * and with them the conflict winners and list orders. Most tests check that a save and load round
 * trip gives the same reads, heads or bytes.
 */
#include "orvo/automerge/document.hpp"

#include <gtest/gtest.h>

namespace orvo::automerge {
namespace {

// Sixteen copies of fill, so a greater fill byte gives an actor that compares greater bytewise.
ActorId actor_of(uint8_t fill)
{
    return ActorId(16, fill);
}

Document document_with_actor(uint8_t fill)
{
    auto doc = Document::create();
    doc.set_actor(actor_of(fill));
    return doc;
}

// Expects v to hold a string, since it dereferences both the optional and as_string() as they
// come.
const std::string& str(const std::optional<Value>& v)
{
    return *v->as_string();
}

TEST(DocumentTest, Create_GivesRandomSixteenByteActors)
{
    auto a = Document::create();
    auto b = Document::create();
    EXPECT_EQ(a.actor().size(), 16U);
    EXPECT_NE(a.actor(), b.actor());
    EXPECT_TRUE(a.heads().empty());
}

TEST(DocumentTest, Commit_MakesOneChangeWhoseHashBecomesTheOnlyHead)
{
    auto doc = document_with_actor(1);
    auto tx = doc.transaction();
    ASSERT_TRUE(tx.put(ObjId::root(), "a", int64_t {1}));
    ASSERT_TRUE(tx.put(ObjId::root(), "b", true));
    // The hash that commit() returns is also the document's only head.
    auto first = tx.commit("msg", 5);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(doc.heads(), std::vector<ChangeHash> {*first});

    auto tx2 = doc.transaction();
    ASSERT_TRUE(tx2.put(ObjId::root(), "a", int64_t {2}));
    // The second change depends on the first, so its hash replaces the first as the only head, and
    // its put of a overwrites the earlier value rather than conflicting with it.
    auto second = tx2.commit();
    EXPECT_EQ(doc.heads(), std::vector<ChangeHash> {*second});
    EXPECT_EQ(doc.changes().size(), 2U);
    EXPECT_EQ(doc.get_all(ObjId::root(), "a").size(), 1U);
}

TEST(DocumentTest, EmptyTransaction_CommitsNothing)
{
    auto doc = document_with_actor(1);
    auto tx = doc.transaction();
    // With no pending ops, commit() yields no hash and records no change.
    EXPECT_FALSE(tx.commit().has_value());
    EXPECT_TRUE(doc.heads().empty());
    EXPECT_TRUE(doc.changes().empty());
}

TEST(DocumentTest, Rollback_DiscardsEverythingSinceTheTransactionBegan)
{
    auto doc = document_with_actor(1);
    {
        auto tx = doc.transaction();
        auto lume = tx.put_object(ObjId::root(), "lume", ObjType::Map).value();
        ASSERT_TRUE(tx.put(lume, "kept", true));
        tx.commit();
    }
    // The bytes and heads from before the transaction are what the rollback must restore exactly.
    auto saved = doc.save();
    auto heads = doc.heads();
    auto lume = doc.get(ObjId::root(), "lume")->object().id;
    {
        auto tx = doc.transaction();
        ASSERT_TRUE(tx.put(lume, "kept", false));
        ASSERT_TRUE(tx.delete_key(lume, "kept"));
        auto queue = tx.put_object(lume, "queue", ObjType::Map).value();
        ASSERT_TRUE(tx.put(queue, "v", true));
        // Replacing lume with a list hides the map from the first transaction; rollback must bring
        // the map back along with its key.
        ASSERT_TRUE(tx.put_object(ObjId::root(), "lume", ObjType::List));
        // Reads inside the transaction see its edits.
        EXPECT_TRUE(doc.get(ObjId::root(), "lume")->is_list());
        tx.rollback();
    }
    EXPECT_EQ(doc.heads(), heads);
    // Equal save bytes show that no trace of the rolled-back ops remains.
    EXPECT_EQ(doc.save(), saved);
    EXPECT_EQ(*doc.get(lume, "kept")->as_bool(), true);
    EXPECT_EQ(doc.keys(lume), std::vector<std::string> {"kept"});
    {
        // Dropping an uncommitted transaction rolls back too.
        auto tx = doc.transaction();
        ASSERT_TRUE(tx.put(lume, "dropped", true));
    }
    EXPECT_FALSE(doc.get(lume, "dropped").has_value());
    // A later commit still works after rollbacks.
    auto tx = doc.transaction();
    ASSERT_TRUE(tx.put(lume, "after", true));
    ASSERT_TRUE(tx.commit().has_value());
    // lume still names the same map in the loaded copy, and its keys come back sorted.
    EXPECT_EQ(Document::load(doc.save()).value().keys(lume), (std::vector<std::string> {"after", "kept"}));
}

TEST(DocumentTest, Keys_AreSortedBytewise)
{
    auto doc = document_with_actor(1);
    auto tx = doc.transaction();
    // Bytewise order puts B (0x42) before a (0x61), a#3 before aa since # is 0x23, and é last
    // since its UTF-8 form starts with 0xC3.
    for (const char* key : {"b", "a", "c", "B", "é", "a#3", "aa"}) {
        ASSERT_TRUE(tx.put(ObjId::root(), key, true));
    }
    ASSERT_TRUE(tx.put(ObjId::root(), "deleted", true));
    // A key deleted in the same change is absent from keys().
    ASSERT_TRUE(tx.delete_key(ObjId::root(), "deleted"));
    tx.commit();
    EXPECT_EQ(doc.keys(ObjId::root()), (std::vector<std::string> {"B", "a", "a#3", "aa", "b", "c", "é"}));
}

TEST(DocumentTest, ConcurrentPuts_AllKeptWithTheGreatestOpIdWinning)
{
    auto a = document_with_actor(0xaa);
    auto b = document_with_actor(0xbb);
    {
        auto tx = a.transaction();
        ASSERT_TRUE(tx.put(ObjId::root(), "k", std::string("from a")));
        tx.commit();
    }
    {
        auto tx = b.transaction();
        ASSERT_TRUE(tx.put(ObjId::root(), "filler", true)); // b's op on "k" gets counter 2
        ASSERT_TRUE(tx.put(ObjId::root(), "k", std::string("from b")));
        tx.commit();
    }
    auto c = document_with_actor(0x01);
    {
        auto tx = c.transaction();
        ASSERT_TRUE(tx.put(ObjId::root(), "k", std::string("from c"))); // counter 1, lowest actor
        tx.commit();
    }
    ASSERT_TRUE(a.merge(b));
    ASSERT_TRUE(a.merge(c));
    // get_all lists the winner first: b's op has counter 2, while a's and c's share counter 1 and
    // actor 0xaa sorts above 0x01.
    auto all = a.get_all(ObjId::root(), "k");
    ASSERT_EQ(all.size(), 3U);
    EXPECT_EQ(*all[0].as_string(), "from b");
    EXPECT_EQ(*all[1].as_string(), "from a");
    EXPECT_EQ(*all[2].as_string(), "from c");
    EXPECT_EQ(str(a.get(ObjId::root(), "k")), "from b");
    // Three changes, none depending on another, give three heads.
    EXPECT_EQ(a.heads().size(), 3U);

    // Merging the other way round reads the same.
    ASSERT_TRUE(c.merge(b));
    ASSERT_TRUE(c.merge(a));
    // Merging in the other order gives the same values in the same order and the same heads.
    EXPECT_EQ(c.get_all(ObjId::root(), "k"), all);
    EXPECT_EQ(c.heads(), a.heads());

    // A put over the conflict replaces every concurrent value.
    auto tx = a.transaction();
    // The new put takes all three values as predecessors, so only it remains.
    ASSERT_TRUE(tx.put(ObjId::root(), "k", std::string("resolved")));
    tx.commit();
    EXPECT_EQ(a.get_all(ObjId::root(), "k").size(), 1U);
}

TEST(DocumentTest, EnsureMapRule_ReplacesAScalarWithAFreshMap)
{
    auto doc = document_with_actor(1);
    {
        auto tx = doc.transaction();
        ASSERT_TRUE(tx.put(ObjId::root(), "queue", true));
        tx.commit();
    }
    auto tx = doc.transaction();
    auto current = doc.get(ObjId::root(), "queue");
    ASSERT_FALSE(current->is_map());
    // put_object over a scalar creates a fresh map rather than turning the old value into one.
    auto queue = tx.put_object(ObjId::root(), "queue", ObjType::Map).value();
    ASSERT_TRUE(tx.put(queue, "v1", true));
    tx.commit();
    auto loaded = Document::load(doc.save()).value();
    auto value = loaded.get(ObjId::root(), "queue");
    ASSERT_TRUE(value->is_map());
    EXPECT_EQ(loaded.object_type(value->object().id), ObjType::Map);
    EXPECT_EQ(loaded.keys(value->object().id), std::vector<std::string> {"v1"});
}

TEST(DocumentTest, ListTextAndCounter_EditAndSurviveSaveAndLoad)
{
    auto doc = document_with_actor(1);
    ObjId list, text;
    {
        auto tx = doc.transaction();
        list = tx.put_object(ObjId::root(), "list", ObjType::List).value();
        text = tx.put_object(ObjId::root(), "text", ObjType::Text).value();
        // Inserting b at 0, then a at 0, then c at 2 gives a, b, c; index 9 lies beyond length 3,
        // so that insert fails.
        ASSERT_TRUE(tx.insert(list, 0, std::string("b")));
        ASSERT_TRUE(tx.insert(list, 0, std::string("a")));
        ASSERT_TRUE(tx.insert(list, 2, std::string("c")));
        EXPECT_FALSE(tx.insert(list, 9, std::string("out of range")));
        // Replacing the one character at index 1 turns hällo into hello.
        ASSERT_TRUE(tx.splice_text(text, 0, 0, "hällo"));
        ASSERT_TRUE(tx.splice_text(text, 1, 1, "e"));
        ASSERT_TRUE(tx.put(ObjId::root(), "count", Counter {1}));
        // 1 plus 41 reads as Counter 42; text holds an object, not a counter, so incrementing it
        // fails.
        ASSERT_TRUE(tx.increment(ObjId::root(), "count", 41));
        EXPECT_FALSE(tx.increment(ObjId::root(), "text", 1));
        tx.commit();
    }
    {
        auto tx = doc.transaction();
        // Deleting b leaves a, c, and the put then overwrites a, so the list reads A, c.
        ASSERT_TRUE(tx.delete_at(list, 1));
        ASSERT_TRUE(tx.put(list, 0, std::string("A")));
        tx.commit();
    }
    auto loaded = Document::load(doc.save()).value();
    EXPECT_EQ(loaded.length(list), 2U);
    EXPECT_EQ(str(loaded.get(list, 0)), "A");
    EXPECT_EQ(str(loaded.get(list, 1)), "c");
    EXPECT_FALSE(loaded.get(list, 2).has_value());
    EXPECT_EQ(loaded.text(text), "hello");
    EXPECT_EQ(loaded.length(text), 5U);
    EXPECT_EQ(loaded.object_type(text), ObjType::Text);
    EXPECT_EQ(loaded.get(ObjId::root(), "count")->scalar(), ScalarValue {Counter {42}});
    EXPECT_EQ(loaded.heads(), doc.heads());
}

TEST(DocumentTest, ConcurrentListInserts_ConvergeInTheSameOrder)
{
    auto a = document_with_actor(0xaa);
    ObjId list;
    {
        auto tx = a.transaction();
        list = tx.put_object(ObjId::root(), "list", ObjType::List).value();
        ASSERT_TRUE(tx.insert(list, 0, std::string("x")));
        tx.commit();
    }
    // b starts as a copy of a and then takes the greater actor 0xbb, so both sides give their new
    // ops the same counters.
    auto b = Document::load(a.save()).value();
    b.set_actor(actor_of(0xbb));
    for (auto* doc : {&a, &b}) {
        auto tx = doc->transaction();
        // Each side inserts two elements right after x, the second one after the first.
        ASSERT_TRUE(tx.insert(list, 1, std::string(doc == &a ? "a1" : "b1")));
        ASSERT_TRUE(tx.insert(list, 2, std::string(doc == &a ? "a2" : "b2")));
        tx.commit();
    }
    ASSERT_TRUE(a.merge(b));
    ASSERT_TRUE(b.merge(a));
    ASSERT_EQ(a.length(list), 5U);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(a.get(list, i), b.get(list, i));
    }
    // Same counters: the greater actor's run comes first, each run stays together.
    EXPECT_EQ(str(a.get(list, 1)), "b1");
    EXPECT_EQ(str(a.get(list, 2)), "b2");
    EXPECT_EQ(str(a.get(list, 3)), "a1");
    EXPECT_EQ(a.heads(), b.heads());
}

TEST(DocumentTest, LoadedChanges_MatchTheSavedDocument)
{
    auto doc = document_with_actor(3);
    for (int i = 0; i < 5; ++i) {
        auto tx = doc.transaction();
        ASSERT_TRUE(tx.put(ObjId::root(), "k" + std::to_string(i), int64_t {i}));
        // Five commits with times 0 to 4, each its own change chunk.
        tx.commit(std::nullopt, i);
    }
    std::vector<uint8_t> all;
    // Concatenated change chunks must load into the same state and save bytes as the document.
    for (const auto& change : doc.changes()) {
        all.insert(all.end(), change.begin(), change.end());
    }
    auto from_changes = Document::load(all).value();
    EXPECT_EQ(from_changes.heads(), doc.heads());
    EXPECT_EQ(from_changes.save(), doc.save());

    // A document chunk followed by later changes.
    auto fresh = Document::load(doc.save()).value();
    // fresh is taken before the late change, so its bytes plus that change's chunk must reach
    // doc's heads.
    auto tx = doc.transaction();
    ASSERT_TRUE(tx.put(ObjId::root(), "late", true));
    tx.commit();
    auto bytes = fresh.save();
    auto last = doc.changes().back();
    bytes.insert(bytes.end(), last.begin(), last.end());
    auto combined = Document::load(bytes).value();
    EXPECT_EQ(combined.heads(), doc.heads());
    // Applying the same chunk to the live copy also reaches doc's heads.
    ASSERT_TRUE(fresh.apply_changes(last));
    EXPECT_EQ(fresh.heads(), doc.heads());
}

TEST(DocumentTest, SavedDocument_RebuildsEveryChangeByteForByte)
{
    // Loading a document chunk rebuilds each change from the stored ops: deletions (one of
    // a conflict, so with several predecessors), overwrites, increments, list and text edits
    // of several actors, messages and times must come back as the very bytes first made.
    auto a = document_with_actor(0xaa);
    auto b = document_with_actor(0xbb);
    ObjId list;
    ObjId text;
    {
        auto tx = a.transaction();
        ASSERT_TRUE(tx.put(ObjId::root(), "count", Counter {1}));
        list = tx.put_object(ObjId::root(), "list", ObjType::List).value();
        text = tx.put_object(ObjId::root(), "text", ObjType::Text).value();
        ASSERT_TRUE(tx.splice_text(text, 0, 0, "hello"));
        tx.commit("start", 1000);
    }
    // b starts from a's first change, so the next ops on both sides share counters.
    ASSERT_TRUE(b.merge(a));
    for (auto* doc : {&a, &b}) {
        auto tx = doc->transaction();
        bool is_a = doc == &a;
        ASSERT_TRUE(tx.put(ObjId::root(), "conflict", std::string(is_a ? "a" : "b")));
        ASSERT_TRUE(tx.put(ObjId::root(), "gone", is_a));
        // Increments of 2 and 40 on top of 1 sum to 43 once both sides are merged.
        ASSERT_TRUE(tx.increment(ObjId::root(), "count", is_a ? 2 : 40));
        ASSERT_TRUE(tx.insert(list, 0, std::string(is_a ? "a0" : "b0")));
        // Both sides remove the same two characters after h, and each inserts its own letter.
        ASSERT_TRUE(tx.splice_text(text, 1, 2, is_a ? "A" : "B"));
        tx.commit(std::nullopt, is_a ? 2000 : 3000);
    }
    ASSERT_TRUE(a.merge(b));
    {
        auto tx = a.transaction();
        ASSERT_TRUE(tx.delete_key(ObjId::root(), "gone")); // deletes both concurrent values
        ASSERT_TRUE(tx.put(ObjId::root(), "conflict", std::string("resolved")));
        // Concurrent inserts at 0 left two elements; deleting index 1 and overwriting index 0
        // leave one.
        ASSERT_TRUE(tx.delete_at(list, 1));
        ASSERT_TRUE(tx.put(list, 0, int64_t {-5}));
        tx.commit("end", 4000);
    }

    auto saved = a.save();
    auto loaded = Document::load(saved);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
    EXPECT_EQ(loaded->heads(), a.heads());
    // Each change rebuilt from the document chunk must equal the bytes first made.
    EXPECT_EQ(loaded->changes(), a.changes());
    EXPECT_EQ(loaded->save(), saved);
    EXPECT_FALSE(loaded->get(ObjId::root(), "gone").has_value());
    EXPECT_EQ(str(loaded->get(ObjId::root(), "conflict")), "resolved");
    EXPECT_EQ(loaded->get(ObjId::root(), "count")->scalar(), ScalarValue {Counter {43}});
    EXPECT_EQ(loaded->text(text), a.text(text));
    EXPECT_EQ(loaded->length(list), 1U);

    // The loaded document goes on like the original.
    auto tx = loaded->transaction();
    // Adding 1 to 43 checks that increments still apply to a counter whose total came from
    // loading.
    ASSERT_TRUE(tx.increment(ObjId::root(), "count", 1));
    tx.commit();
    EXPECT_EQ(loaded->get(ObjId::root(), "count")->scalar(), ScalarValue {Counter {44}});
    EXPECT_EQ(Document::load(loaded->save())->heads(), loaded->heads());
}

TEST(DocumentTest, Operations_OnMissingOrWrongObjects_FailWithoutChangingAnything)
{
    auto doc = document_with_actor(1);
    auto tx = doc.transaction();
    auto list = tx.put_object(ObjId::root(), "list", ObjType::List).value();
    // A string key on a list, an index on the map, an unknown object and a deletion at 0 on an
    // empty list each fail as InvalidOperation.
    EXPECT_EQ(tx.put(list, "key", true).error().kind, ErrorKind::InvalidOperation);
    EXPECT_EQ(tx.insert(ObjId::root(), 0, true).error().kind, ErrorKind::InvalidOperation);
    EXPECT_EQ(tx.put(ObjId {99, 0}, "key", true).error().kind, ErrorKind::InvalidOperation);
    EXPECT_EQ(tx.delete_at(list, 0).error().kind, ErrorKind::InvalidOperation);
    // Only put_object stayed pending, so the failed calls added nothing.
    EXPECT_EQ(tx.pending_ops(), 1U);
    // Deleting a missing key succeeds but adds no op.
    EXPECT_TRUE(tx.delete_key(ObjId::root(), "missing").has_value());
    EXPECT_EQ(tx.pending_ops(), 1U);
}

} // namespace
} // namespace orvo::automerge
