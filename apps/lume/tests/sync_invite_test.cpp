/*
 * Checks decoding of device invites in every accepted form, and the fixed error texts for refused
 * ones. It also checks extraction of video ids from watch links, the transport's store of peer
 * routes, and which error connect_peer reports when every address fails. All cases run offline:
 * keys are fixed bytes, and connections go only to a loopback port with no listener or to a name
 * that cannot resolve.
 */
#include "orvo/crypto/base64.hpp"
#include "orvo/crypto/hex.hpp"
#include "orvo/runtime/unique_fd.hpp"
#include "sync/static_keypair.hpp"
#include "sync/transport/connect_peer.hpp"
#include "sync/transport/grayjay_transport.hpp"
#include "sync/transport/invite.hpp"
#include "sync/watch_link.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace {

using namespace device_sync;
using namespace device_sync::transport;
using orvo::crypto::Base64Variant;

// A 32-byte key whose standard base64 holds both '+' and '/'.
constexpr const char* key_hex = "fbeffe0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d";

// Encodes the same fixed 32 key bytes in the chosen base64 variant, so invites can carry the key
// in any alphabet.
std::string key_in(Base64Variant variant)
{
    auto bytes = orvo::crypto::hex_decode(key_hex);
    return orvo::crypto::encode_base64(*bytes, variant);
}

// Encodes the raw bytes of text, used to wrap a JSON description into an invite blob.
std::string blob_of(std::string_view text, Base64Variant variant)
{
    return orvo::crypto::encode_base64(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), variant);
}

// The code puts a '?' at every position modulo 3, so that the standard base64 holds a '/'.
std::string description(std::string_view extra = R"(,"pairingCode":"?4?7?")")
{
    // Two addresses and port 12315; extra is pasted after the port and carries the pairing code by
    // default.
    return fmt::format(R"({{"publicKey":"{}","addresses":["10.0.0.2","phone.local"],"port":12315{}}})",
        key_in(Base64Variant::Standard), extra);
}

GrayjayTransport make_transport()
{
    // Thirty-two bytes of 7 give a fixed keypair, so names and routes do not depend on the run.
    std::vector<std::uint8_t> const material(32, 7);
    auto keys = device_keypair(material);
    return GrayjayTransport(std::move(*keys), "Orvo Lume",
        {std::chrono::seconds(5), std::chrono::seconds(5), std::chrono::seconds(5), std::chrono::seconds(5)});
}

TEST(Invite, AcceptedForms)
{
    // Every invite form below must decode to this one value, with the key always in the standard
    // alphabet.
    SyncDeviceInfo const expected {
        key_in(Base64Variant::Standard), {"10.0.0.2", "phone.local"}, 12315, std::string("?4?7?")};
    std::string const json = description();
    // The standard blob of this description holds a '/', which a link must not cut at.
    std::string const standard = blob_of(json, Base64Variant::Standard);
    ASSERT_NE(standard.find('/'), std::string::npos);
    // Covers raw JSON, JSON padded with whitespace, the four base64 variants, the sync link with
    // and without padding or surrounding whitespace, and the short "grayjay:" prefix.
    std::vector<std::string> const invites {
        json,
        " \n" + json + "\t ",
        standard,
        blob_of(json, Base64Variant::StandardUnpadded),
        blob_of(json, Base64Variant::UrlSafe),
        blob_of(json, Base64Variant::UrlSafeUnpadded),
        "grayjay://sync/" + standard,
        "  grayjay://sync/" + blob_of(json, Base64Variant::UrlSafeUnpadded) + "\n",
        "grayjay:" + standard,
    };
    for (auto const& invite : invites) {
        SCOPED_TRACE(invite);
        auto info = decode_invite(invite);
        ASSERT_TRUE(info) << info.error().to_string();
        EXPECT_EQ(*info, expected);
    }
    // Keys in the other three forms are read too.
    for (auto variant :
        {Base64Variant::StandardUnpadded, Base64Variant::UrlSafe, Base64Variant::UrlSafeUnpadded}) {
        auto info = decode_invite(
            fmt::format(R"({{"publicKey":"{}","addresses":["h"],"port":1}})", key_in(variant)));
        ASSERT_TRUE(info) << info.error().to_string();
        // These descriptions carry no pairingCode, so none is reported.
        EXPECT_FALSE(info->pairing_code);
    }
}

TEST(Invite, Refused)
{
    std::string const key = key_in(Base64Variant::Standard);
    // Builds a description with the standard key, a raw addresses JSON value and the rest pasted
    // after it.
    auto const with = [&](std::string_view addresses, std::string_view rest) {
        return fmt::format(R"({{"publicKey":"{}","addresses":{}{}}})", key, addresses, rest);
    };
    std::string const bounds = "pairing failed: pairing metadata is malformed or exceeds its bounds";
    std::string const nine = R"(["a","b","c","d","e","f","g","h","i"])";
    std::string const long_address = fmt::format(R"(["{}"])", std::string(256, 'a'));
    // 31 bytes, one short of a key, so decoding succeeds but the length check refuses it.
    std::string const short_key = blob_of(std::string(31, 'k'), Base64Variant::Standard);
    struct Case {
        std::string invite;
        std::string error; // the whole display text, or its start when it ends in "…"
    };
    // The bounds shown: 16385 characters of invite is too large while 16384 is not, nine addresses
    // are too many, and empty, blank or 256-character addresses are refused. Ports 0 and 70000 and
    // a 1025-byte code are also out of bounds.
    std::vector<Case> const cases {
        {" \n\t ", "pairing failed: pairing invite is empty or too large"},
        {std::string(16385, 'A'), "pairing failed: pairing invite is empty or too large"},
        // Exactly the bound is decoded: 12288 zero bytes are no description.
        {std::string(16384, 'A'), "pairing failed: unrecognized pairing blob: …"},
        {"grayjay://sync/", "pairing failed: unrecognized pairing blob: EOF while parsing a value…"},
        {"not base64!", "This is not a device invite"},
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", "This is not a device invite"},
        {with(nine, R"(,"port":1)"), bounds},
        {with("[]", R"(,"port":1)"), bounds},
        {with(R"([""])", R"(,"port":1)"), bounds},
        {with(long_address, R"(,"port":1)"), bounds},
        {with(R"(["h"])", R"(,"port":0)"), bounds},
        {with(R"(["h"])", R"(,"port":70000)"), bounds},
        {with(R"(["h"])", fmt::format(R"(,"port":1,"pairingCode":"{}")", std::string(1025, 'c'))), bounds},
        {fmt::format(R"({{"publicKey":"{}","addresses":["h"],"port":1}})", short_key), bounds},
        {R"({"publicKey":"%%","addresses":["h"],"port":1})", "pairing failed: invalid base64 value"},
    };
    for (auto const& [invite, error] : cases) {
        SCOPED_TRACE(invite.substr(0, 80));
        auto info = decode_invite(invite);
        ASSERT_FALSE(info);
        // "…" is three bytes in UTF-8, so dropping the last three bytes leaves the prefix to
        // match.
        if (error.ends_with("…"))
            EXPECT_TRUE(info.error().to_string().starts_with(error.substr(0, error.size() - 3)))
                << info.error().to_string();
        else
            EXPECT_EQ(info.error().to_string(), error);
    }
    // A bound of exactly 1024 bytes of code passes.
    EXPECT_TRUE(decode_invite(
        with(R"(["h"])", fmt::format(R"(,"port":65535,"pairingCode":"{}")", std::string(1024, 'c')))));
}

TEST(Invite, ErrorsQuoteNoValueOfTheInvite)
{
    std::string const key = key_in(Base64Variant::Standard);
    // Each description has one member of the wrong type: a numeric code, a string of addresses, a
    // fractional port. Each value embeds 987654321 so that any quoting of it would show.
    for (std::string const& json : {
             fmt::format(R"({{"publicKey":"{}","addresses":["h"],"port":1,"pairingCode":987654321}})", key),
             fmt::format(R"({{"publicKey":"{}","addresses":"secret-host-987654321","port":1}})", key),
             fmt::format(R"({{"publicKey":"{}","addresses":["h"],"port":1.987654321}})", key),
         }) {
        auto info = decode_invite(blob_of(json, Base64Variant::Standard));
        ASSERT_FALSE(info);
        std::string const text = info.error().to_string();
        // The error still names the wrong type and what was expected, but never the value.
        EXPECT_TRUE(text.starts_with("pairing failed: unrecognized pairing blob: invalid type: ")) << text;
        EXPECT_EQ(text.find("987654321"), std::string::npos) << text;
        EXPECT_NE(text.find(", expected "), std::string::npos) << text;
    }
}

TEST(WatchLink, VideoIds)
{
    struct Case {
        const char* link;
        const char* id; // nullptr: not a watch link
    };
    // Accepted: trimmed whitespace, v anywhere in the query, the m and music hosts, an upper-case
    // scheme and host, and youtu.be with or without a query. Refused: ten characters or a '!' in
    // the id, a key other than v, channel paths, lookalike hosts, a link inside another link's
    // query, non-http schemes and a bare id.
    for (auto const& [link, id] : std::initializer_list<Case> {
             {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", "dQw4w9WgXcQ"},
             {"  http://youtube.com/watch?v=dQw4w9WgXcQ\n", "dQw4w9WgXcQ"},
             {"https://m.youtube.com/watch?feature=share&v=dQw4w9WgXcQ&t=4#x", "dQw4w9WgXcQ"},
             {"https://music.youtube.com/watch?v=dQw4w9WgXcQ&list=RD", "dQw4w9WgXcQ"},
             {"HTTPS://WWW.YOUTUBE.COM/watch?v=dQw4w9WgXcQ", "dQw4w9WgXcQ"},
             {"https://youtu.be/dQw4w9WgXcQ?t=42", "dQw4w9WgXcQ"},
             {"https://youtu.be/dQw4w9WgXcQ", "dQw4w9WgXcQ"},
             {"https://www.youtube.com/watch?v=dQw4w9WgXc", nullptr},
             {"https://www.youtube.com/watch?v=dQw4w9WgX!Q", nullptr},
             {"https://www.youtube.com/watch?vv=dQw4w9WgXcQ", nullptr},
             {"https://www.youtube.com/channel/UCdQw4w9WgXcQ", nullptr},
             {"https://www.youtube.com.evil.example/watch?v=dQw4w9WgXcQ", nullptr},
             {"https://evil.example/?https://www.youtube.com/watch?v=dQw4w9WgXcQ", nullptr},
             {"https://youtu.bee/dQw4w9WgXcQ", nullptr},
             {"ftp://www.youtube.com/watch?v=dQw4w9WgXcQ", nullptr},
             {"dQw4w9WgXcQ", nullptr},
         }) {
        SCOPED_TRACE(link);
        auto const found = video_id_from_watch_link(link);
        // The streamed *found is only evaluated when the assertion fails, which is when found
        // holds a value.
        if (id == nullptr)
            EXPECT_FALSE(found) << *found;
        else
            EXPECT_EQ(found, std::optional<std::string>(id));
    }
}

TEST(GrayjayTransport, Routes)
{
    auto transport = make_transport();
    EXPECT_EQ(transport.name(), "grayjay-sync (Noise IK over TCP 12315)");
    std::string const peer = key_in(Base64Variant::Standard);

    // A key that is not base64 is refused as invalid stored metadata, and so is a valid key with
    // port 0.
    auto bad = transport.restore_peer({"not a key", {"h"}, 1});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().to_string(), "peer store error: stored peer connection metadata is invalid");
    EXPECT_FALSE(transport.restore_peer({peer, {"h"}, 0}));

    PeerDescriptor const route {peer, {"10.0.0.2", "phone.local"}, 12315};
    ASSERT_TRUE(transport.restore_peer(route));
    EXPECT_EQ(transport.peer_route(peer), route);
    // Restoring the same peer again replaces its route; it does not add a second one.
    PeerDescriptor const moved {peer, {"10.0.0.9"}, 4000};
    ASSERT_TRUE(transport.restore_peer(moved));
    EXPECT_EQ(transport.peer_route(peer), moved);

    // After forget_peer, pull and push both fail before any connection, with "unknown peer" and
    // the key.
    transport.forget_peer(peer);
    EXPECT_FALSE(transport.peer_route(peer));
    auto pulled = transport.pull(peer);
    ASSERT_FALSE(pulled);
    EXPECT_EQ(pulled.error().to_string(), "pairing failed: unknown peer " + peer);
    auto pushed = transport.push_subscriptions(peer, {});
    ASSERT_FALSE(pushed);
    EXPECT_EQ(pushed.error().to_string(), "pairing failed: unknown peer " + peer);
}

// A port on 127.0.0.1 that nothing listens on.
int closed_port()
{
    // Binding to port 0 lets the kernel pick a free loopback port, read back with getsockname. The
    // socket closes on return, so nothing listens there. A failure returns 0, which the caller's
    // test rejects.
    orvo::runtime::UniqueFd fd(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

TEST(ConnectPeer, ReportsTheLastAddressThatFailed)
{
    auto transport = make_transport();
    int const port = closed_port();
    ASSERT_NE(port, 0);
    std::string const key = key_in(Base64Variant::Standard);
    struct Case {
        std::vector<std::string> addresses;
        std::string error;
    };
    for (auto const& [addresses, error] : std::initializer_list<Case> {
             {{}, "transport error: no addresses to connect"},
             {{"127.0.0.1", "nosuch.invalid"},
                 fmt::format("transport error: resolve nosuch.invalid:{}: ", port)},
             {{"nosuch.invalid", "127.0.0.1"}, "transport error: io: Connection refused"},
         }) {
        // A fresh resolver per case, so nothing resolved earlier carries into the next case.
        HostResolver resolver;
        auto connection = connect_peer(resolver, transport.keys(), transport.device_name(),
            transport.timeouts(), {key, addresses, port, std::nullopt}, std::nullopt);
        ASSERT_FALSE(connection);
        EXPECT_TRUE(connection.error().to_string().starts_with(error)) << connection.error().to_string();
    }
}

} // namespace
