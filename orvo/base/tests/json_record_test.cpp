/*
 * Tests read_record and record_to_value on two nested record types. Each type lists its fields in
 * a constexpr fields() tuple, where field marks a member that must be present and field_or_default
 * one that may be absent. read and to_value overloads exist for Descriptor, which Peer holds as a
 * field. read_peer chains parse and read_record, passing either failure through unchanged.
 */
#include "orvo/base/json/parse.hpp"
#include "orvo/base/json/record.hpp"

#include <gtest/gtest.h>

namespace {

using orvo::json::ErrorKind;

struct Descriptor {
    std::string key;
    std::vector<std::string> addresses;
    std::int32_t port = 0;
    // This order is both the order fields are written in and the position each takes when the
    // record is given as an array.
    static constexpr auto fields()
    {
        return std::tuple {orvo::json::field("key", &Descriptor::key),
            orvo::json::field("addresses", &Descriptor::addresses),
            orvo::json::field("port", &Descriptor::port)};
    }
};

struct Peer {
    std::string id;
    bool pending = false;
    std::optional<std::int64_t> revoked_at;
    Descriptor descriptor;
    static constexpr auto fields()
    {
        return std::tuple {orvo::json::field("id", &Peer::id),
            orvo::json::field_or_default("pending", &Peer::pending),
            orvo::json::field_or_default("revoked_at", &Peer::revoked_at),
            orvo::json::field("descriptor", &Peer::descriptor)};
    }
};

orvo::json::Result<void> read(const orvo::json::Value& value, Descriptor& out)
{
    return orvo::json::read_record(value, out, "struct Descriptor");
}

orvo::json::Value to_value(const Descriptor& descriptor)
{
    return orvo::json::record_to_value(descriptor);
}

// Unknown members are ignored unless the caller passes Deny.
orvo::json::Result<Peer> read_peer(
    std::string_view text, orvo::json::UnknownFields unknown = orvo::json::UnknownFields::Ignore)
{
    auto tree = orvo::json::parse(text);
    if (!tree)
        return std::unexpected(tree.error());
    Peer peer;
    auto result = orvo::json::read_record(*tree, peer, "struct Peer", unknown);
    if (!result)
        return std::unexpected(result.error());
    return peer;
}

TEST(JsonRecord, ReadsObjectAndArrayFormsAndWritesInFieldOrder)
{
    // The descriptor arrives as an array matched by position to key, addresses and port. "extra"
    // is skipped, and the absent pending and revoked_at keep their defaults. Output follows
    // fields() order, with the empty optional written as null.
    auto peer = read_peer(R"({"descriptor": ["k", ["10.0.0.1"], 12315], "extra": {"x": [1]}, "id": "p1"})");
    ASSERT_TRUE(peer) << peer.error().to_string();
    EXPECT_EQ(peer->id, "p1");
    EXPECT_FALSE(peer->pending);
    EXPECT_FALSE(peer->revoked_at);
    EXPECT_EQ(peer->descriptor.port, 12315);
    EXPECT_EQ(orvo::json::record_to_value(*peer).dump(),
        R"({"id":"p1","pending":false,"revoked_at":null,"descriptor":{"key":"k","addresses":["10.0.0.1"],"port":12315}})");
}

// These compare message, which carries no position. 70000000000 is an integer that does not fit
// i32, giving InvalidValue, while 1.5 is the wrong kind, giving InvalidType. An array one short is
// InvalidLength with both counts, and one too long is TrailingCharacters.
TEST(JsonRecord, RefusesWithTheNamedErrorKinds)
{
    struct Case {
        std::string text;
        ErrorKind kind;
        std::string message;
    } const cases[] = {
        {R"({"id": "a", "id": "b", "descriptor": ["k", [], 1]})", ErrorKind::DuplicateField,
            "duplicate field `id`"},
        {R"({"descriptor": ["k", [], 1]})", ErrorKind::MissingField, "missing field `id`"},
        {R"({"id": 5, "descriptor": ["k", [], 1]})", ErrorKind::InvalidType,
            "invalid type: integer `5`, expected a string"},
        {R"({"id": "a", "pending": "yes", "descriptor": ["k", [], 1]})", ErrorKind::InvalidType,
            R"(invalid type: string "yes", expected a boolean)"},
        {R"({"id": "a", "descriptor": ["k", [], 70000000000]})", ErrorKind::InvalidValue,
            "invalid value: integer `70000000000`, expected i32"},
        {R"({"id": "a", "descriptor": ["k", []]})", ErrorKind::InvalidLength,
            "invalid length 2, expected struct Descriptor with 3 elements"},
        {R"({"id": "a", "descriptor": ["k", [], 1, 2]})", ErrorKind::TrailingCharacters,
            "trailing characters"},
        {R"({"id": "a", "descriptor": "k"})", ErrorKind::InvalidType,
            R"(invalid type: string "k", expected struct Descriptor)"},
        {R"({"id": null, "descriptor": ["k", [], 1.5]})", ErrorKind::InvalidType,
            "invalid type: null, expected a string"},
        {R"({"id": "a", "descriptor": ["k", [], 1.5]})", ErrorKind::InvalidType,
            "invalid type: floating point `1.5`, expected i32"},
        {R"(["a", true])", ErrorKind::InvalidLength,
            "invalid length 2, expected struct Peer with 4 elements"},
        {R"([])", ErrorKind::InvalidLength, "invalid length 0, expected struct Peer with 4 elements"},
    };
    for (auto const& c : cases) {
        auto peer = read_peer(c.text);
        ASSERT_FALSE(peer) << c.text;
        EXPECT_EQ(peer.error().kind, c.kind) << c.text;
        EXPECT_EQ(peer.error().message, c.message) << c.text;
        // Of all these cases, only the trailing-characters one may be classed as a syntax error.
        EXPECT_FALSE(peer.error().is_syntax() && c.kind != ErrorKind::TrailingCharacters);
    }
}

TEST(JsonRecord, DeniedUnknownFieldListsTheFields)
{
    auto peer
        = read_peer(R"({"id": "a", "nick": 1, "descriptor": ["k", [], 1]})", orvo::json::UnknownFields::Deny);
    ASSERT_FALSE(peer);
    EXPECT_EQ(peer.error().kind, ErrorKind::UnknownField);
    // The expected names are listed in fields() order.
    EXPECT_EQ(peer.error().message,
        "unknown field `nick`, expected one of `id`, `pending`, `revoked_at`, `descriptor`");
}

TEST(JsonRecord, ErrorsCarryThePositionOfTheFault)
{
    auto peer = read_peer("{\n  \"id\": 7,\n  \"descriptor\": [\"k\", [], 1]}");
    ASSERT_FALSE(peer);
    EXPECT_EQ(peer.error().to_string(), "invalid type: integer `7`, expected a string at line 2 column 9");
}

} // namespace
