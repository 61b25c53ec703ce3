/*
 * Compares the two hash indexes with reference behaviour: OpIndex against a std::map through a
 * random mix of inserts, erases and lookups, and ChangeIndex against the positions of random
 * change hashes. Fixed seeds make every run replay the same sequence.
 */
#include "orvo/automerge/internal/change_index.hpp"
#include "orvo/automerge/internal/op_index.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace orvo::automerge::internal {
namespace {

// Orders by counter, then actor, giving the reference std::map a strict order over OpId.
struct OpIdLess {
    bool operator()(const OpId& a, const OpId& b) const
    {
        return a.counter != b.counter ? a.counter < b.counter : a.actor < b.actor;
    }
};

TEST(IndexTest, OpIndex_AgreesWithAMapThroughInsertsAndErases)
{
    // Few distinct ids in a small table make long probe runs that wrap around its end, so
    // erasing has to move entries back across the wrap.
    std::mt19937_64 random(7);
    OpIndex index;
    std::map<OpId, uint32_t, OpIdLess> expected;
    for (int step = 0; step < 20000; ++step) {
        // Counters 1 to 300 and actors 0 to 2 allow only 900 distinct ids, so duplicate inserts
        // and erases of absent ids both happen often.
        OpId id {1 + random() % 300, static_cast<uint32_t>(random() % 3)};
        if (random() % 3 == 0) {
            index.erase(id);
            expected.erase(id);
        } else {
            auto value = static_cast<uint32_t>(step);
            // try_emplace keeps the first value on a duplicate, so index.insert must report false
            // and also leave its stored value alone, as the value checks below require.
            bool inserted = expected.try_emplace(id, value).second;
            ASSERT_EQ(index.insert(id, value), inserted) << step;
        }
        ASSERT_EQ(index.size(), expected.size());
        if (step % 97 == 0) {
            // Counters 0 and 301 are never inserted, so the scan also checks that absent ids are
            // not found.
            for (uint64_t counter = 0; counter <= 301; ++counter) {
                for (uint32_t actor = 0; actor < 3; ++actor) {
                    auto it = expected.find({counter, actor});
                    const uint32_t* found = index.find({counter, actor});
                    ASSERT_EQ(found != nullptr, it != expected.end()) << step << " " << counter;
                    if (found != nullptr) {
                        EXPECT_EQ(*found, it->second);
                    }
                }
            }
        }
    }
    index.reserve(10000); // growing keeps every entry
    for (const auto& [id, value] : expected) {
        ASSERT_NE(index.find(id), nullptr);
        EXPECT_EQ(*index.find(id), value);
    }
}

TEST(IndexTest, ChangeIndex_FindsEveryHashAndRefusesDuplicates)
{
    std::mt19937_64 random(11);
    ChangeIndex index;
    std::vector<ChangeHash> hashes(5000);
    for (auto& hash : hashes) {
        for (auto& byte : hash.bytes) {
            byte = static_cast<uint8_t>(random());
        }
    }
    // Hashes that share their first eight bytes land on the same entry first.
    hashes[1].bytes = hashes[0].bytes;
    hashes[1].bytes[31] ^= 1;
    for (size_t i = 0; i < hashes.size(); ++i) {
        ASSERT_TRUE(index.insert(hashes[i], i));
        // i / 2 is at most i, so that hash is already present and the second insert must fail
        // without replacing its stored position.
        EXPECT_FALSE(index.insert(hashes[i / 2], 0));
    }
    EXPECT_EQ(index.size(), hashes.size());
    for (size_t i = 0; i < hashes.size(); ++i) {
        EXPECT_EQ(index.at(hashes[i]), i);
    }
    ChangeHash missing = hashes[0];
    // The altered copy still shares its first eight bytes with hashes 0 and 1, so its lookup
    // starts at their entries and must still report it absent.
    missing.bytes[20] ^= 0x80;
    EXPECT_FALSE(index.contains(missing));
    EXPECT_THROW(static_cast<void>(index.at(missing)), std::out_of_range);
    EXPECT_FALSE(ChangeIndex {}.contains(missing));
}

} // namespace
} // namespace orvo::automerge::internal
