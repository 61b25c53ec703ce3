/*
 * Tests the sync record types and their helpers. This covers error display texts, invite parsing
 * in object and array form with strict errors, and compact key-ordered serialization of state
 * exchange, channel and subscription package records. It also covers lenient reading of history
 * items and channel identity normalisation of links and handles. Most tests parse JSON text, check
 * fields or error text, then serialize and parse again to confirm the record is unchanged.
 */
#include "sync/channel_identity.hpp"
#include "sync/history_item.hpp"
#include "sync/platform_id.hpp"
#include "sync/serialized_channel.hpp"
#include "sync/state_exchange.hpp"
#include "sync/subscription.hpp"
#include "sync/sync_device_info.hpp"
#include "sync/sync_error.hpp"
#include "sync/sync_subscriptions_package.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace device_sync;

TEST(SyncError, DisplayTexts)
{
    struct Case {
        SyncError error;
        const char* display;
    };
    std::vector<Case> const cases {
        {SyncError::unavailable("no key"), "Grayjay sync unavailable: no key"},
        {SyncError::pairing("bad invite"), "pairing failed: bad invite"},
        {SyncError::transport("frame too large: 70000"), "transport error: frame too large: 70000"},
        {SyncError::device_key("x"), "device key unavailable: x"},
        {SyncError::peer_store("invalid peer store"), "peer store error: invalid peer store"},
        {SyncError::revoked(), "peer was revoked on this device"},
        {SyncError::io("Connection refused"), "transport error: io: Connection refused"},
        {SyncError::noise("decrypt failed"), "transport error: noise: decrypt failed"},
    };
    // Each error kind has a fixed prefix. io and noise errors are transport errors, so their text
    // gains an io: or noise: marker after the transport prefix.
    for (auto const& c : cases)
        EXPECT_EQ(c.error.to_string(), c.display);
    EXPECT_EQ(SyncError::io("x").kind(), SyncError::Kind::Transport);
}

TEST(SyncDeviceInfo, ReadsObjectAndArrayForms)
{
    // Unknown keys such as extra are skipped. An absent pairingCode reads as unset, the same as
    // the explicit null below.
    auto info = SyncDeviceInfo::deserialize(
        R"({"publicKey":"k","addresses":["10.0.0.2","host"],"port":12315,"extra":{"x":[1]}})");
    ASSERT_TRUE(info) << info.error().to_string();
    EXPECT_EQ(info->public_key, "k");
    EXPECT_EQ(info->addresses, (std::vector<std::string> {"10.0.0.2", "host"}));
    EXPECT_EQ(info->port, 12315);
    EXPECT_FALSE(info->pairing_code);

    auto null_code
        = SyncDeviceInfo::deserialize(R"({"publicKey":"k","addresses":[],"port":0,"pairingCode":null})");
    ASSERT_TRUE(null_code);
    EXPECT_FALSE(null_code->pairing_code);

    // The array form is positional: key, addresses, port, and then an optional pairing code that
    // may be left off. A port of 70000 is accepted because it is read as a 32-bit integer, not
    // checked as a port number.
    auto array = SyncDeviceInfo::deserialize(R"(["k",["a"],70000,"code"])");
    ASSERT_TRUE(array);
    EXPECT_EQ(array->port, 70000);
    EXPECT_EQ(array->pairing_code, "code");

    auto short_array = SyncDeviceInfo::deserialize(R"(["k",["a"],1])");
    ASSERT_TRUE(short_array);
    EXPECT_FALSE(short_array->pairing_code);
}

TEST(SyncDeviceInfo, RefusesMalformedInvites)
{
    struct Case {
        const char* json;
        const char* message_part;
    };
    std::vector<Case> const cases {
        {R"({"addresses":[],"port":1})", "missing field `publicKey`"},
        {R"({"publicKey":"k","publicKey":"k","addresses":[],"port":1})", "duplicate field `publicKey`"},
        {R"({"publicKey":"k","addresses":[],"port":1.5})", "floating point `1.5`, expected i32"},
        {R"({"publicKey":"k","addresses":[],"port":2147483648})", ""},
        {R"("text")", "struct SyncDeviceInfo"},
        {R"(["k",["a"]])", "struct SyncDeviceInfo with 4 elements"},
        {R"({"publicKey":"k","addresses":[],"port":1} x)", "trailing characters"},
    };
    // find of an empty string returns 0, so an empty message part matches any text. The 2147483648
    // case, one past the largest i32, therefore only has to fail.
    for (auto const& c : cases) {
        auto info = SyncDeviceInfo::deserialize(c.json);
        ASSERT_FALSE(info) << c.json;
        EXPECT_NE(info.error().to_string().find(c.message_part), std::string::npos)
            << c.json << " -> " << info.error().to_string();
    }
}

TEST(SyncRecords, StateExchangeIsCompactInKeyOrder)
{
    // Keys are written in declaration order with no spaces, and -1 is written as it is.
    StateExchange state {"AAAA", -1, -1};
    EXPECT_EQ(state.serialize(), R"({"publicKey":"AAAA","lastHistory":-1,"lastSubscription":-1})");
}

TEST(SyncRecords, ChannelForKeyWritesEveryKeyWithNulls)
{
    // A channel built from only a key fills every field. The key serves as the id value, the name
    // and the url, and the platform is YouTube. Absent strings are written as null and empty
    // collections as {} and []. Parsing the text back gives an equal record.
    auto const channel = SerializedChannel::for_channel_key("https://www.youtube.com/channel/UC1");
    EXPECT_EQ(channel.serialize(),
        R"({"id":{"platform":"YouTube","value":"https://www.youtube.com/channel/UC1","pluginId":null,)"
        R"("claimType":0,"claimFieldType":-1},"name":"https://www.youtube.com/channel/UC1","thumbnail":null,)"
        R"("banner":null,"subscribers":0,"description":null,"url":"https://www.youtube.com/channel/UC1",)"
        R"("links":{},"urlAlternatives":[]})");
    auto back = SerializedChannel::deserialize(channel.serialize());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, channel);
}

TEST(SyncRecords, PushPackageHoldsOneSubscriptionPerKey)
{
    // Each key becomes one subscription carrying the same creation time, in the given order, and
    // removals are written as an empty object. An empty key list still writes both fields.
    auto const package = SyncSubscriptionsPackage::for_channel_keys({"a", "b"}, 1700000000);
    auto const text = package.serialize();
    // rfind starting at position 0 can only match at the start, so this checks for a prefix.
    EXPECT_EQ(text.rfind(R"({"subscriptions":[{"channel":{"id":{"platform":"YouTube","value":"a")", 0), 0U);
    EXPECT_NE(text.find(R"("creationTime":1700000000},{"channel")"), std::string::npos);
    EXPECT_TRUE(text.ends_with(R"("creationTime":1700000000}],"subscriptionRemovals":{}})"));
    auto back = SyncSubscriptionsPackage::deserialize(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, package);

    EXPECT_EQ(SyncSubscriptionsPackage::for_channel_keys({}, 5).serialize(),
        R"({"subscriptions":[],"subscriptionRemovals":{}})");
}

TEST(SyncRecords, ReadsDefaultsAndLinks)
{
    // Missing fields take defaults: subscribers 0, claim type 0, claim field type -1 and no url
    // alternatives. Links form a sorted map in which a repeated key keeps its last value, so b
    // ends as "3". Unlike the duplicate publicKey in an invite, this is not an error, and the
    // links are written back in key order.
    auto channel = SerializedChannel::deserialize(
        R"({"id":{"platform":"YouTube"},"name":"n","url":"u","links":{"b":"1","a":"2","b":"3"}})");
    ASSERT_TRUE(channel) << channel.error().to_string();
    EXPECT_EQ(channel->subscribers, 0);
    EXPECT_EQ(channel->id.claim_type, 0);
    EXPECT_EQ(channel->id.claim_field_type, -1);
    EXPECT_TRUE(channel->url_alternatives.empty());
    EXPECT_EQ(channel->links, (std::map<std::string, std::string> {{"a", "2"}, {"b", "3"}}));
    EXPECT_NE(channel->serialize().find(R"("links":{"a":"2","b":"3"})"), std::string::npos);

    // name and url are required fields, so a channel without a url is refused.
    auto no_url = SerializedChannel::deserialize(R"({"id":{"platform":"YouTube"},"name":"n"})");
    ASSERT_FALSE(no_url);
    EXPECT_NE(no_url.error().message.find("missing field `url`"), std::string::npos);

    // In array form, the channel's first element must itself be a PlatformID, and a bare string is
    // refused.
    auto subscription = Subscription::deserialize(R"({"channel":["id-is-wrong","n",null,null,0,null,"u"]})");
    ASSERT_FALSE(subscription);
    EXPECT_NE(subscription.error().message.find("struct PlatformID"), std::string::npos);

    // A two-element channel array fails with a length error, while the seven-element one below,
    // ending at the url, parses. A missing creationTime reads as 0.
    auto short_channel = Subscription::deserialize(R"({"channel":[["YouTube"],"n"]})");
    ASSERT_FALSE(short_channel);
    EXPECT_NE(
        short_channel.error().message.find("struct SerializedChannel with 9 elements"), std::string::npos);

    auto timeless = Subscription::deserialize(R"({"channel":[["YouTube"],"n",null,null,0,null,"u"]})");
    ASSERT_TRUE(timeless) << timeless.error().to_string();
    EXPECT_EQ(timeless->creation_time, 0);
    EXPECT_EQ(timeless->channel.url, "u");

    // subscriptionRemovals may be absent and then reads as empty, but its values must be integers,
    // so 1.5 is refused.
    auto package = SyncSubscriptionsPackage::deserialize(R"({"subscriptions":[]})");
    ASSERT_TRUE(package);
    EXPECT_TRUE(package->subscription_removals.empty());
    auto bad_removals
        = SyncSubscriptionsPackage::deserialize(R"({"subscriptions":[],"subscriptionRemovals":{"x":1.5}})");
    EXPECT_FALSE(bad_removals);
}

TEST(SyncRecords, HistoryKeepsUrlsOfCompleteItems)
{
    // history_urls returns only the urls of items whose video has one. An empty item, a null video
    // and a video without a url contribute nothing, and extra fields inside or around a video are
    // ignored.
    auto items = read_history(
        R"([{}, {"video":null}, {"video":{}}, {"video":{"url":"https://v/1","name":"x"}}, {"other":1,"video":{"url":"https://v/2"}}])");
    ASSERT_TRUE(items) << items.error().to_string();
    EXPECT_EQ(history_urls(*items), (std::vector<std::string> {"https://v/1", "https://v/2"}));

    // A video that is not an object fails the whole read, and so does a top-level object in place
    // of an array.
    auto bad = read_history(R"([{"video":"x"}])");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().message.find("struct Vid"), std::string::npos);
    EXPECT_FALSE(read_history(R"({"video":{}})"));

    // The watch time, in the object and in the array form; one that is not a whole number of
    // seconds is left out and the item kept.
    auto dated = read_history(
        R"([{"video":{"url":"a"},"position":12,"date":1700000000}, [{"url":"b"}, 0, -5], {"video":{"url":"c"},"date":"2024-01-01"}, {"video":{"url":"d"},"date":1.5}])");
    ASSERT_TRUE(dated) << dated.error().to_string();
    ASSERT_EQ(dated->size(), 4U);
    // The array form is positional, video then position then date, so -5 is the date. A text date
    // reads as unset just as 1.5 does.
    EXPECT_EQ((*dated)[0].date, 1700000000);
    EXPECT_EQ((*dated)[1].date, -5);
    EXPECT_EQ((*dated)[2].date, std::nullopt);
    EXPECT_EQ((*dated)[3].date, std::nullopt);
    EXPECT_EQ(history_urls(*dated), (std::vector<std::string> {"a", "b", "c", "d"}));
}

// Every spelling of one channel has one key; only links to a channel are channels.
TEST(ChannelIdentity, SpellingsOfOneChannelAndLinksThatAreNone)
{
    struct Case {
        const char* text;
        const char* key; // nullptr: refused
        const char* link;
    };
    const std::string id = "UCabcdefghijklmnopqrstuv";
    // Each case gives the input, its expected key (or nullptr when refused) and the canonical
    // link. Handle, c and user keys are lower-cased, while links keep the case as written. The
    // www, m and music hosts, http, upper-case hosts, trailing slashes and some trailing segments
    // or queries all reduce to the same key. Videos, short links, playlists, a missing id, a bare
    // site, lookalike or other hosts, a word without @, a lone @ and control characters are
    // refused.
    for (auto const& [text, key, link] : std::initializer_list<Case> {
             {"https://www.youtube.com/@Handle", "handle:handle", "https://youtube.com/@Handle"},
             {"https://youtube.com/@handle/", "handle:handle", "https://youtube.com/@handle"},
             {"http://m.youtube.com/@HANDLE/videos?view=0", "handle:handle", "https://youtube.com/@HANDLE"},
             {"  @handle  ", "handle:handle", "https://youtube.com/@handle"},
             {"HTTPS://WWW.YOUTUBE.COM/channel/UCabcdefghijklmnopqrstuv", "id:UCabcdefghijklmnopqrstuv",
                 "https://youtube.com/channel/UCabcdefghijklmnopqrstuv"},
             {"https://music.youtube.com/channel/UCabcdefghijklmnopqrstuv/", "id:UCabcdefghijklmnopqrstuv",
                 "https://youtube.com/channel/UCabcdefghijklmnopqrstuv"},
             {"UCabcdefghijklmnopqrstuv", "id:UCabcdefghijklmnopqrstuv",
                 "https://youtube.com/channel/UCabcdefghijklmnopqrstuv"},
             {"https://www.youtube.com/c/SomeName", "c:somename", "https://youtube.com/c/SomeName"},
             {"https://www.youtube.com/user/Old/featured", "user:old", "https://youtube.com/user/Old"},
             // A channel id keeps its case: two ids differing in case are two channels.
             {"https://www.youtube.com/channel/ucabcdefghijklmnopqrstuv", "id:ucabcdefghijklmnopqrstuv",
                 "https://youtube.com/channel/ucabcdefghijklmnopqrstuv"},
             {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", nullptr, nullptr},
             {"https://youtu.be/dQw4w9WgXcQ", nullptr, nullptr},
             {"https://www.youtube.com/shorts/dQw4w9WgXcQ", nullptr, nullptr},
             {"https://www.youtube.com/playlist?list=PL1", nullptr, nullptr},
             {"https://www.youtube.com/@handle/watch", nullptr, nullptr},
             {"https://www.youtube.com/channel/", nullptr, nullptr},
             {"https://www.youtube.com/", nullptr, nullptr},
             {"https://www.youtube.com.evil.test/@handle", nullptr, nullptr},
             {"https://example.com/@handle", nullptr, nullptr},
             {"handle", nullptr, nullptr},
             {"@", nullptr, nullptr},
             {"@bad\x01handle", nullptr, nullptr},
         }) {
        SCOPED_TRACE(text);
        auto identity = channel_identity(text);
        if (key == nullptr) {
            EXPECT_FALSE(identity) << identity->key;
            continue;
        }
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->key, key);
        EXPECT_EQ(identity->link, link);
    }
}

} // namespace
