/*
 * Runs the Grayjay transport against a fake device spawned per test, one scenario per device, and
 * then checks both sides. The transport's results are checked first, then the summary the fake
 * reports of what it saw. Every test builds the transport from the same fixed private key. Pull
 * and push tests register the device's route with restore_peer instead of pairing, so they start
 * straight at the exchange. The hostile table drives a whole pass through pull_from_device,
 * settle_pass and push_to_device, and requires each one to end within a time bound, unsynced, with
 * a stated problem.
 */
#include "grayjay_fake_device.hpp"
#include "orvo/base/json/parse.hpp"
#include "orvo/crypto/base64.hpp"
#include "orvo/crypto/hex.hpp"
#include "orvo/crypto/noise/x25519_keypair.hpp"
#include "orvo/runtime/wall_clock.hpp"
#include "sync/base64.hpp"
#include "sync/device_exchange.hpp"
#include "sync/static_keypair.hpp"
#include "sync/transport/grayjay_transport.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

// The transport against a fake Grayjay device: a Python responder on Debian's dissononce Noise
// library, listening on 127.0.0.1, which follows one scenario per connection.
namespace {

using namespace device_sync;
using namespace device_sync::transport;
using namespace std::chrono_literals;

using grayjay_fake::device_private_hex;
using grayjay_fake::FakeGrayjay;
using grayjay_fake::key_text;
using grayjay_fake::other_private_hex;
using grayjay_fake::own_private_hex;

// Builds the invite description with the device on loopback. code_member is pasted raw after the
// port, so it must begin with a comma or be empty.
std::string invite_json(int port, std::string_view key, std::string_view code_member = "")
{
    return fmt::format(
        R"({{"publicKey":"{}","addresses":["127.0.0.1"],"port":{}{}}})", key, port, code_member);
}

class GrayjayTransportTest : public ::testing::Test {
protected:
    // Skips every test here when the fake device cannot run, because the responder imports
    // dissononce.
    void SetUp() override
    {
        if (std::system("/usr/bin/python3 -c 'import dissononce' 2>/dev/null") != 0)
            LUME_MISSING_TOOL("python3-dissononce is missing (scripts/setup installs it)");
    }

    // The four timeouts are the transport's step deadlines; the trickle and hostile tests pass
    // shorter ones.
    GrayjayTransport make_transport(TransportTimeouts timeouts = {5s, 10s, 10s, 10s})
    {
        // The same own_private_hex seed for every transport keeps the client key fixed across
        // runs, so summaries can be compared with transport.keys().
        auto material = orvo::crypto::hex_decode(own_private_hex);
        auto keys = device_keypair(*material);
        return GrayjayTransport(std::move(*keys), "Orvo Lume", timeouts);
    }

    // Stores a known route for the fake device's key and port without a pairing exchange, so pull
    // and push tests start from an already paired state.
    static void restore(GrayjayTransport& transport, int port)
    {
        ASSERT_TRUE(transport.restore_peer({key_text(device_private_hex), {"127.0.0.1"}, port}));
    }

    // Missing or non-string members read as "<absent>", so an expectation fails with a readable
    // value instead of dereferencing a null pointer.
    static std::string string_at(const orvo::json::Value& value, std::string_view key)
    {
        auto const* found = value.find(key);
        return found != nullptr && found->is_string() ? found->as_string() : std::string("<absent>");
    }
};

// An empty code and a null code both behave like no code at all: the device records a null pairing
// code, meaning no pairing message reached it.
TEST_F(GrayjayTransportTest, Pair_WithAndWithoutCode)
{
    struct Case {
        const char* code_member;
        const char* code_seen; // "<null>" when no pairing message was sent
    };
    for (auto const& [code_member, code_seen] : std::initializer_list<Case> {
             {R"(,"pairingCode":"834 112")", "834 112"},
             {"", "<null>"},
             {R"(,"pairingCode":"")", "<null>"},
             {R"(,"pairingCode":null)", "<null>"},
         }) {
        SCOPED_TRACE(code_member);
        FakeGrayjay device("authorize");
        ASSERT_NE(device.port(), 0);
        auto transport = make_transport();
        // Each case uses a new device and a new transport, so no route or session carries over
        // between cases.
        auto peer = transport.pair(invite_json(device.port(), key_text(device_private_hex), code_member));
        ASSERT_TRUE(peer) << peer.error().to_string();
        EXPECT_EQ(*peer, key_text(device_private_hex));
        auto route = transport.peer_route(*peer);
        ASSERT_TRUE(route);
        EXPECT_EQ(*route, (PeerDescriptor {*peer, {"127.0.0.1"}, device.port()}));

        auto const seen = device.summary();
        auto const* code = seen.find("pairing_code");
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(code->is_null() ? std::string("<null>") : code->as_string(), code_seen);
        EXPECT_EQ(string_at(seen, "device_name"), "Orvo Lume");
        // The device must have seen this transport's public key in hex, which ties the handshake
        // to the key that make_transport derived.
        EXPECT_EQ(string_at(seen, "client_key"), orvo::crypto::hex_encode(transport.keys().public_key()));
    }
}

// A link prefix, surrounding whitespace and a URL-safe key inside a standard-alphabet blob are all
// accepted in one invite.
TEST_F(GrayjayTransportTest, Pair_FromLinkWithStandardBase64Blob)
{
    FakeGrayjay device("authorize");
    ASSERT_NE(device.port(), 0);
    // The key in the URL-safe alphabet inside a blob in the standard one.
    std::string key = key_text(device_private_hex);
    std::ranges::replace(key, '+', '-');
    std::ranges::replace(key, '/', '_');
    std::string const json = invite_json(device.port(), key, R"(,"pairingCode":"?a?b?")");
    // With '?' at every position modulo 3, the standard base64 holds a '/', which a link must keep.
    std::string const blob = orvo::crypto::encode_base64(
        std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()),
        orvo::crypto::Base64Variant::Standard);
    // Guards the premise of the test: without a '/' in the blob, the link case would not be
    // exercised.
    ASSERT_NE(blob.find('/'), std::string::npos);
    auto transport = make_transport();
    auto peer = transport.pair("  grayjay://sync/" + blob + "\n");
    ASSERT_TRUE(peer) << peer.error().to_string();
    EXPECT_EQ(*peer, key_text(device_private_hex));
    EXPECT_EQ(string_at(device.summary(), "pairing_code"), "?a?b?");
}

// A refusing device yields a pairing error with a fixed text, and no route is kept for its key.
TEST_F(GrayjayTransportTest, Pair_Refused)
{
    FakeGrayjay device("refuse");
    ASSERT_NE(device.port(), 0);
    auto transport = make_transport();
    auto peer = transport.pair(invite_json(device.port(), key_text(device_private_hex)));
    ASSERT_FALSE(peer);
    EXPECT_EQ(peer.error().to_string(), "pairing failed: peer refused authorization");
    EXPECT_FALSE(transport.peer_route(key_text(device_private_hex)));
    // The device still saw the device name, so the refusal came after the transport had sent it.
    EXPECT_EQ(string_at(device.summary(), "device_name"), "Orvo Lume");
}

// The invite names other_private_hex's key while the fake holds device_private_hex's, so the
// handshake is sealed to the wrong key.
TEST_F(GrayjayTransportTest, Pair_WrongKeyFailsAndKeepsNoRoute)
{
    FakeGrayjay device("authorize");
    ASSERT_NE(device.port(), 0);
    auto transport = make_transport();
    // Sealed to another key, the first message cannot be read and the device hangs up.
    auto peer
        = transport.pair(invite_json(device.port(), key_text(other_private_hex), R"(,"pairingCode":"1")"));
    ASSERT_FALSE(peer);
    // The failure is reported as an io error of Transport kind, because the device hangs up rather
    // than refusing.
    EXPECT_EQ(peer.error().kind(), SyncError::Kind::Transport);
    EXPECT_TRUE(peer.error().text().starts_with("io: ")) << peer.error().to_string();
    // Neither the invited key nor the device's real key gets a route after the failure.
    EXPECT_FALSE(transport.peer_route(key_text(other_private_hex)));
    EXPECT_FALSE(transport.peer_route(key_text(device_private_hex)));
    auto const seen = device.summary();
    // A null device name shows that the fake never decrypted anything from the client.
    EXPECT_TRUE(seen.find("device_name")->is_null()) << seen.dump();
    EXPECT_NE(string_at(seen, "ended"), "served") << seen.dump();
}

TEST_F(GrayjayTransportTest, Pull_StreamsPingsAndGarbage)
{
    FakeGrayjay device("pull");
    ASSERT_NE(device.port(), 0);
    auto transport = make_transport();
    restore(transport, device.port());
    // Reads through the route that restore stored; no pairing happens here.
    auto pulled = transport.pull(key_text(device_private_hex));
    ASSERT_TRUE(pulled) << pulled.error().to_string();
    // The second package (a stream) replaces the first; the unreadable one is ignored.
    EXPECT_EQ(pulled->completeness(), PullCompleteness::Complete);
    EXPECT_EQ(pulled->snapshot.channels,
        (std::vector<std::string> {
            "https://www.youtube.com/channel/UC1", "https://www.youtube.com/@second"}));
    EXPECT_EQ(pulled->snapshot.channel_times.at("https://www.youtube.com/@second"), 1700000000);
    // Watch links become video ids; other entries are dropped.
    EXPECT_EQ(
        pulled->snapshot.history, (std::vector<std::string> {"dQw4w9WgXcQ", "9bZkp7q19f0", "kJQP7kiw5Fk"}));
    // This scenario sends no settings, so none are reported.
    EXPECT_FALSE(pulled->snapshot.settings);

    auto const seen = device.summary();
    EXPECT_EQ(string_at(seen, "ended"), "served") << seen.dump();
    // The fake counts the pongs it received, so the transport must have answered each of its two
    // pings.
    EXPECT_EQ(seen.find("pongs")->as_int(), 2);
    auto const& data = seen.find("data")->items();
    // The transport sends exactly one data message, which is its request for the device's data.
    ASSERT_EQ(data.size(), 1U);
    EXPECT_EQ(data[0].find("sub")->as_int(), 150);
    EXPECT_EQ(data[0].find("flag")->as_int(), 1);
    // The request carries the transport's base64 public key and -1 for lastHistory and
    // lastSubscription.
    EXPECT_EQ(string_at(data[0], "payload"),
        fmt::format(R"({{"publicKey":"{}","lastHistory":-1,"lastSubscription":-1}})",
            transport.keys().public_key_base64()));
}

TEST_F(GrayjayTransportTest, Pull_BrokenDataKeepsWhatArrivedWhole)
{
    // A frame that fails to decrypt after one whole package: the package is kept, the pull is
    // partial and says why. A broken stream before anything whole arrived is a failure.
    {
        // Corrupt scenario: one package arrives whole before a frame fails to decrypt, so the pull
        // is kept as Partial with a noise error in cut_short.
        FakeGrayjay device("pull-corrupt");
        ASSERT_NE(device.port(), 0);
        auto transport = make_transport();
        restore(transport, device.port());
        auto pulled = transport.pull(key_text(device_private_hex));
        ASSERT_TRUE(pulled) << pulled.error().to_string();
        EXPECT_EQ(pulled->completeness(), PullCompleteness::Partial);
        EXPECT_EQ(pulled->snapshot.channels, std::vector<std::string> {"https://www.youtube.com/@first"});
        ASSERT_TRUE(pulled->cut_short);
        EXPECT_TRUE(pulled->cut_short->to_string().starts_with("transport error: noise: "))
            << pulled->cut_short->to_string();
        EXPECT_EQ(string_at(device.summary(), "ended"), "served");
    }
    {
        // Stream scenario: a stream whose offsets do not line up, with nothing whole before it,
        // makes the pull fail outright.
        FakeGrayjay device("pull-stream");
        ASSERT_NE(device.port(), 0);
        auto transport = make_transport();
        restore(transport, device.port());
        auto pulled = transport.pull(key_text(device_private_hex));
        // The streamed message is only evaluated when the assertion fails, that is when pulled
        // holds a value, so the dereference is reached only in that case.
        ASSERT_FALSE(pulled) << "pulled " << pulled->snapshot.channels.size() << " channels";
        EXPECT_TRUE(pulled.error().to_string().starts_with("transport error: stream offset mismatch"))
            << pulled.error().to_string();
        EXPECT_EQ(string_at(device.summary(), "ended"), "served");
    }
}

TEST_F(GrayjayTransportTest, Push_SendsThePackageWhole)
{
    FakeGrayjay device("authorize");
    ASSERT_NE(device.port(), 0);
    auto transport = make_transport();
    restore(transport, device.port());
    std::vector<std::string> const keys {
        "https://www.youtube.com/channel/UCa\"b", "https://youtube.com/@c\u00e9"};
    // before and after bracket the push, so creationTime must equal one of them: 1700000000 if no
    // second ticked, or either of two neighbouring seconds if one did.
    auto const before = orvo::runtime::unix_seconds_now();
    SyncSnapshot local;
    local.channels = keys;
    auto pushed = transport.push_subscriptions(key_text(device_private_hex), local);
    auto const after = orvo::runtime::unix_seconds_now();
    ASSERT_TRUE(pushed) << pushed.error().to_string();

    auto const seen = device.summary();
    // A push ends with the client closing the connection, unlike a pull, which the device ends
    // after serving.
    EXPECT_EQ(string_at(seen, "ended"), "client closed") << seen.dump();
    auto const& data = seen.find("data")->items();
    ASSERT_EQ(data.size(), 1U);
    EXPECT_EQ(data[0].find("sub")->as_int(), 202);
    EXPECT_EQ(data[0].find("flag")->as_int(), 1);
    // Rebuilds the exact package text for a given creation time, so the whole payload is compared
    // byte for byte, including member order and the fixed channel fields.
    auto const expected = [&](std::int64_t time) {
        std::string out = R"({"subscriptions":[)";
        for (auto const* key :
            {R"(https://www.youtube.com/channel/UCa\"b)", "https://youtube.com/@c\u00e9"}) {
            // Puts a comma before every entry except the first, which directly follows '['.
            if (!out.ends_with('['))
                out += ',';
            out += fmt::format(
                R"({{"channel":{{"id":{{"platform":"YouTube","value":"{0}","pluginId":null,)"
                R"("claimType":0,"claimFieldType":-1}},"name":"{0}","thumbnail":null,"banner":null,)"
                R"("subscribers":0,"description":null,"url":"{0}","links":{{}},"urlAlternatives":[]}},)"
                R"("creationTime":{1}}})",
                key, time);
        }
        return out + R"(],"subscriptionRemovals":{}})";
    };
    auto const payload = string_at(data[0], "payload");
    // Comparing against both times keeps the test stable when the clock crosses a second during
    // the push.
    EXPECT_TRUE(payload == expected(before) || payload == expected(after)) << payload;
}

TEST_F(GrayjayTransportTest, Push_LargePackageAsStreamAndEmptyList)
{
    // 4000 channel links make a package large enough to go as a stream; each link's hex id is
    // derived from i.
    std::vector<std::string> keys;
    for (int i = 0; i < 4000; ++i)
        keys.push_back(
            fmt::format("https://www.youtube.com/channel/UC{:x}{:x}", i * 2654435761U, i * 40503U));
    // The same check runs on the large list and on an empty one, and each gets a fresh device and
    // transport.
    for (auto const& list : {keys, std::vector<std::string> {}}) {
        FakeGrayjay device("authorize");
        ASSERT_NE(device.port(), 0);
        auto transport = make_transport();
        restore(transport, device.port());
        SyncSnapshot local;
        local.channels = list;
        ASSERT_TRUE(transport.push_subscriptions(key_text(device_private_hex), local));
        auto const seen = device.summary();
        auto const& data = seen.find("data")->items();
        // The payload arrives as one data message either way, and is reassembled before the fake
        // reports it; the dump is cut to 300 characters so a failure stays readable.
        ASSERT_EQ(data.size(), 1U) << seen.dump().substr(0, 300);
        auto package = orvo::json::parse(string_at(data[0], "payload"));
        ASSERT_TRUE(package);
        // Only the count of subscriptions is compared, which is enough to show that no entry was
        // lost in the stream.
        EXPECT_EQ(package->find("subscriptions")->items().size(), list.size());
    }
}

TEST_F(GrayjayTransportTest, Trickle_DeadlineHolds)
{
    // The device sends one byte a second, which no per-read time-out would ever end.
    TransportTimeouts const short_steps {5s, 1500ms, 10s, 1500ms};
    {
        // The handshake case: pairing must fail with a timeout even though bytes keep arriving.
        FakeGrayjay device("trickle-handshake");
        ASSERT_NE(device.port(), 0);
        auto transport = make_transport(short_steps);
        auto const started = std::chrono::steady_clock::now();
        auto peer = transport.pair(invite_json(device.port(), key_text(device_private_hex)));
        auto const took = std::chrono::steady_clock::now() - started;
        ASSERT_FALSE(peer);
        EXPECT_EQ(peer.error().to_string(), "transport error: io: Connection timed out");
        // 20s is well above the 1500ms steps, so the bound catches a deadline that is reset by
        // every byte without flaking on a slow machine.
        EXPECT_LT(took, 20s);
    }
    {
        // A pull keeps what arrived whole before its window closed, and is partial: the device
        // stalled in the middle of a frame.
        FakeGrayjay device("trickle-pull");
        ASSERT_NE(device.port(), 0);
        auto transport = make_transport(short_steps);
        restore(transport, device.port());
        auto const started = std::chrono::steady_clock::now();
        auto pulled = transport.pull(key_text(device_private_hex));
        auto const took = std::chrono::steady_clock::now() - started;
        // A stalled pull still succeeds, holding the one channel that arrived whole before the
        // stall.
        ASSERT_TRUE(pulled) << pulled.error().to_string();
        EXPECT_EQ(pulled->snapshot.channels, std::vector<std::string> {"https://www.youtube.com/@first"});
        EXPECT_EQ(pulled->completeness(), PullCompleteness::Partial);
        EXPECT_LT(took, 20s);
    }
}

} // namespace

namespace hostile_devices {

using namespace device_sync;
using namespace device_sync::transport;
using namespace std::chrono_literals;
using grayjay_fake::FakeGrayjay;

// Devices that stall, drip, flood, over-declare or send broken, replayed or hostile data. Each
// exchange ends within its step deadlines (short ones here), never counts as synced, and keeps
// only what arrived whole.
TEST(HostileDevices, EveryExchangeEndsInTimeAndNeverCountsAsSynced)
{
    // Same dissononce check as the fixture, because this test does not use GrayjayTransportTest.
    if (std::system("/usr/bin/python3 -c 'import dissononce' 2>/dev/null") != 0)
        LUME_MISSING_TOOL("python3-dissononce is missing (scripts/setup installs it)");
    struct Case {
        const char* scenario;
        // When the pull is partial, the channel count must equal this value; a count above zero
        // also requires exactly the @first channel.
        std::size_t channels; // that arrived whole; with none, the device sent nothing
        const char* problem_start; // of the device's last error
        std::chrono::milliseconds bound;
        // An alternative start for the problem text, for a scenario where the deadline can fall at
        // either of two points.
        const char* or_problem_start = nullptr; // where the deadline may fall either way
    };
    // Short steps keep the table fast; the bounds leave room for a loaded machine.
    TransportTimeouts const steps {1500ms, 1500ms, 1500ms, 2500ms};
    // Points to a literal, so .data() gives a null-terminated string that fits the const char*
    // fields of Case.
    constexpr std::string_view timed_out = "transport error: io: Connection timed out";
    for (auto const& [scenario, channels, problem_start, bound, or_problem_start] :
        std::initializer_list<Case> {
            {"hostile-silent", 0, timed_out.data(), 5s},
            {"hostile-never-accept", 0, timed_out.data(), 5s},
            {"hostile-half-handshake", 0, timed_out.data(), 5s},
            {"hostile-stall-mid-frame", 1,
                "only part of its data arrived (1 channel, 0 watched videos): transport error: io: "
                "Connection timed out",
                8s},
            {"hostile-drip", 0, timed_out.data(), 8s},
            // The window closes between two pings, or in the middle of one.
            {"hostile-ping-flood", 0, "nothing arrived from the device", 8s, timed_out.data()},
            {"hostile-four-streams", 0, timed_out.data(), 8s},
            {"hostile-huge-frame", 0, "transport error: frame too large: 4294967295", 5s},
            {"hostile-gzip-bomb", 0, "transport error: decompressed sync payload exceeds resource bound", 6s},
            {"hostile-replayed", 1,
                "only part of its data arrived (1 channel, 0 watched videos): transport error: noise: ", 6s},
            {"hostile-reordered", 0, "transport error: noise: ", 5s},
            // A history too deeply nested to read: the pull is partial and says why.
            {"hostile-nested", 0,
                "only part of its data arrived (0 channels, 0 watched videos): its watch history could not "
                "be read: recursion limit exceeded",
                6s},
        }) {
        SCOPED_TRACE(scenario);
        FakeGrayjay device(scenario);
        ASSERT_NE(device.port(), 0);
        auto material = orvo::crypto::hex_decode(grayjay_fake::own_private_hex);
        // Built like make_transport, but with the short table steps.
        GrayjayTransport transport(std::move(*device_keypair(*material)), "Orvo Lume", steps);
        auto const peer = grayjay_fake::key_text(grayjay_fake::device_private_hex);
        ASSERT_TRUE(transport.restore_peer({peer, {"127.0.0.1"}, device.port()}));

        SyncSnapshot local;
        local.channels = {"https://youtube.com/@mine"};
        auto const started = std::chrono::steady_clock::now();
        // Runs a whole pass as the app would: pull, merge with one local channel, then push the
        // merged offer back. The time is measured across all three steps.
        auto exchange = pull_from_device(transport, peer);
        PassMerge merge = settle_pass(local, {&exchange});
        push_to_device(transport, exchange, merge.offer);
        auto const took = std::chrono::steady_clock::now() - started;

        // No hostile scenario may count as synced, whatever arrived.
        EXPECT_FALSE(exchange.synced());
        EXPECT_LT(took, bound);
        auto const problem = exchange.problem();
        ASSERT_TRUE(problem);
        EXPECT_TRUE(problem->starts_with(problem_start)
            || (or_problem_start != nullptr && problem->starts_with(or_problem_start)))
            << *problem;
        // Only problems starting "only part" mean the pull kept data, so only those are checked
        // against the expected channel count.
        auto const partial = problem->starts_with("only part");
        if (partial) {
            EXPECT_EQ(exchange.pulled->snapshot.channels.size(), channels);
        }
        if (channels > 0) {
            EXPECT_EQ(exchange.pulled->snapshot.channels,
                std::vector<std::string> {"https://www.youtube.com/@first"});
        }

        // What the pass says of it; a device that sent part of its data was offered this
        // device's subscriptions, which a hostile one does not take.
        merge.add_push(exchange);
        // The summary text depends only on whether the pull was partial: a partial device is also
        // reported as not taking this device's subscriptions, and any other one as having sent
        // nothing.
        EXPECT_EQ(merge.summary(1, std::nullopt),
            partial ? "1 device operation failed: 1 device sent only part of its data; 1 device did not take "
                      "this "
                      "device's subscriptions."
                    : "1 device operation failed: 1 device sent nothing.");
        // Read what the device reports, so that it ends without writing into a closed pipe.
        static_cast<void>(device.summary());
    }
}

} // namespace hostile_devices
