/*
 * Checks that loading malformed bytes fails with the expected error kind and a non-empty message,
 * and that a failed apply_changes leaves a document untouched. Inputs come from one valid saved
 * document by single edits, by every truncation and by byte flips, plus a change whose dependency
 * is left out.
 */
#include "orvo/automerge/document.hpp"

#include <gtest/gtest.h>

namespace orvo::automerge {
namespace {

// Three changes under one fixed actor, each adding a map that holds one string value.
std::vector<uint8_t> sample_document()
{
    auto doc = Document::create();
    doc.set_actor(ActorId(16, 7));
    for (int i = 0; i < 3; ++i) {
        auto tx = doc.transaction();
        auto map = tx.put_object(ObjId::root(), "m" + std::to_string(i), ObjType::Map).value();
        EXPECT_TRUE(tx.put(map, "v", std::string("value")));
        tx.commit();
    }
    return doc.save();
}

std::vector<uint8_t> first_change()
{
    auto doc = Document::create();
    auto tx = doc.transaction();
    EXPECT_TRUE(tx.put(ObjId::root(), "a", true));
    tx.commit();
    auto tx2 = doc.transaction();
    EXPECT_TRUE(tx2.put(ObjId::root(), "b", true));
    tx2.commit();
    return doc.changes().back(); // depends on the first change, which is left out
}

struct BadInput {
    const char* name;
    std::vector<uint8_t> bytes;
    ErrorKind kind;
};

TEST(LoadErrorsTest, BadInput_IsAClearError)
{
    auto good = sample_document();
    ASSERT_TRUE(Document::load(good).has_value());

    // Each variant changes one thing: byte 0 lies in the magic number, byte 5 in the checksum and
    // byte 8 is the chunk type, while the others alter the body near its end, drop the last four
    // bytes or append one.
    auto wrong_magic = good;
    wrong_magic[0] ^= 1;
    auto bad_checksum = good;
    bad_checksum[5] ^= 1;
    auto corrupt_body = good;
    corrupt_body[corrupt_body.size() - 3] ^= 0x40;
    auto truncated = std::vector<uint8_t>(good.begin(), good.end() - 4);
    auto leftover = good;
    leftover.push_back(0);
    auto unknown_type = good;
    unknown_type[8] = 9;

    std::vector<BadInput> cases = {
        {"empty", {}, ErrorKind::InvalidFormat},
        {"wrong magic", wrong_magic, ErrorKind::InvalidFormat},
        {"bad checksum", bad_checksum, ErrorKind::InvalidFormat},
        {"corrupt body", corrupt_body, ErrorKind::InvalidFormat},
        {"truncated", truncated, ErrorKind::InvalidFormat},
        {"leftover byte", leftover, ErrorKind::InvalidFormat},
        {"unknown chunk type", unknown_type, ErrorKind::InvalidFormat},
        {"missing dependency", first_change(), ErrorKind::MissingDependency},
    };
    for (const auto& c : cases) {
        auto loaded = Document::load(c.bytes);
        ASSERT_FALSE(loaded.has_value()) << c.name;
        EXPECT_EQ(loaded.error().kind, c.kind) << c.name;
        EXPECT_FALSE(loaded.error().message.empty()) << c.name;
    }
}

TEST(LoadErrorsTest, EveryTruncationAndByteFlip_FailsCleanlyOrLoads)
{
    auto good = sample_document();
    // n stops one short of the full size, so every proper prefix, the empty one included, must be
    // refused.
    for (size_t n = 0; n < good.size(); ++n) {
        auto loaded = Document::load(std::span(good).first(n));
        EXPECT_FALSE(loaded.has_value()) << n;
    }
    for (size_t i = 0; i < good.size(); ++i) {
        // The three masks flip the lowest bit, the highest bit and all eight bits.
        for (uint8_t flip : {0x01, 0x80, 0xff}) {
            auto bytes = good;
            bytes[i] ^= flip;
            // Every byte after the magic number is under the chunk's checksum (the type, the
            // length and the contents), so no flip anywhere loads.
            auto loaded = Document::load(bytes);
            ASSERT_FALSE(loaded.has_value()) << "byte " << i << " flipped with " << int(flip);
            EXPECT_EQ(loaded.error().kind, ErrorKind::InvalidFormat) << i;
            EXPECT_FALSE(loaded.error().message.empty()) << i;
        }
    }
}

TEST(LoadErrorsTest, FailedApplyChanges_LeavesTheDocumentAsItWas)
{
    auto doc = Document::create();
    auto tx = doc.transaction();
    ASSERT_TRUE(tx.put(ObjId::root(), "kept", true));
    tx.commit();
    auto before = doc.save();
    auto result = doc.apply_changes(first_change());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ErrorKind::MissingDependency);
    // Identical saved bytes show the rejected change altered nothing that save writes.
    EXPECT_EQ(doc.save(), before);
}

} // namespace
} // namespace orvo::automerge
