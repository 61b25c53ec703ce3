/*
 * Tests the clients for the sponsor-segment, branding and dislike services. The parsers
 * `parse_segments`, `branding_score` and `pick_branding` are fed JSON literals directly. The
 * fetchers go through the `CommunityServices` fixture, which answers three routes from per-id
 * tables on one loopback server and shares one blocking client. A table entry must be set before
 * its fetch, since any id missing from a table is answered with 404.
 */
#include "community/branding.hpp"
#include "community/dislikes.hpp"
#include "community/segments.hpp"
#include "loopback_server.hpp"
#include "orvo/base/json/parse.hpp"
#include "orvo/net/http/client_builder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>

namespace {

using model::Segment;
using model::SponsorCategory;

// A parse failure is recorded against the text, but a default value is returned so the test goes
// on and its other expectations still run.
orvo::json::Value json(std::string_view text)
{
    auto value = orvo::json::parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value ? std::move(*value) : orvo::json::Value();
}

// Entries with a non-string category, an unknown category ("teaser"), or a missing or non-array
// "segment" are skipped. A fractional vote count reads as 0. The kept segments come back ordered
// by start, so the sponsor entry at 10 precedes the outro at 30 even though the outro was listed
// first.
TEST(ParseSegments, ReadsSkipsAndOrders)
{
    const auto segments = api::parse_segments(json(R"([
        {"category": "outro", "segment": [30, 40], "votes": 3},
        {"category": "sponsor", "segment": [10, 20], "votes": -2},
        {"category": "teaser", "segment": [1, 2]},
        {"category": 7, "segment": [1, 2]},
        {"segment": [1, 2]},
        {"category": "intro", "segment": "1-2"},
        {"category": "music_offtopic", "segment": [10, 15], "votes": 1.5},
        {"category": "sponsor", "segment": [12.5]},
        {"category": "filler", "segment": [], "votes": 18446744073709551615}
    ])"));
    // The one-element and the empty bound arrays give empty segments, which are dropped.
    const std::vector<Segment> expected {
        {SponsorCategory::Sponsor, 10.0, 20.0, -2},
        {SponsorCategory::MusicOfftopic, 10.0, 15.0, 0},
        {SponsorCategory::Outro, 30.0, 40.0, 3},
    };
    EXPECT_EQ(segments, expected);
}

// A segment is kept only when both bounds are finite, the start is not negative and the end lies
// after the start. For example, [10, 31.0004] is kept, while [5, 5] and [7, 3] are not.
TEST(ParseSegments, DropsBoundsThatCannotBePlayedThrough)
{
    struct Case {
        const char* bounds;
        bool kept;
    };
    const std::vector<Case> cases {
        {"[0, 0.5]", true},
        {"[10, 31.0004]", true},
        // Longer than any video: kept here, fitted to the video's duration once it is known.
        {"[1, 1e20]", true},
        {"[5, 5]", false},
        {"[7, 3]", false},
        {"[-1, 3]", false},
        {"[-5, -1]", false},
        {"[1, 1e999]", false},
        {"[-1e999, 2]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bounds);
        // The doubled braces are fmt escapes for literal JSON braces, so only {} takes the bounds.
        const auto text = fmt::format(R"([{{"category": "sponsor", "segment": {}}}])", c.bounds);
        const auto parsed = orvo::json::parse(text);
        // A text the reader refuses never reaches parse_segments, so only a case expected to be
        // dropped may end here.
        if (!parsed) {
            // The JSON reader refuses some of these itself, which is as good.
            EXPECT_FALSE(c.kept);
            continue;
        }
        EXPECT_EQ(api::parse_segments(*parsed).size(), c.kept ? 1U : 0U);
    }
}

TEST(ParseSegments, AnythingButAnArrayIsEmpty)
{
    for (const char* body : {R"({"segments": []})", "null", R"("sponsor")"}) {
        EXPECT_TRUE(api::parse_segments(json(body)).empty()) << body;
    }
}

// Judging by the cases, a missing votes field scores 0 and votes of -1 or below are rejected
// unless "locked" is the boolean true. A lock adds 1,000,000, so -2 scores 999,998, and the
// maximum int64 stays at the maximum rather than overflowing. "original" rejects the entry only as
// the boolean true, and "locked" counts only as a boolean.
TEST(BrandingScore, AcceptsAndScoresEntries)
{
    struct Case {
        const char* entry;
        std::optional<std::int64_t> score;
    };
    const Case cases[] = {
        {R"({"votes": 5})", 5},
        {R"({})", 0},
        {R"({"votes": -1})", std::nullopt},
        {R"({"votes": -1, "locked": "yes"})", std::nullopt},
        {R"({"votes": -2, "locked": true})", 999'998},
        {R"({"votes": -2, "locked": false})", std::nullopt},
        {R"({"votes": 4, "locked": false})", 4},
        {R"({"votes": 9, "original": true})", std::nullopt},
        {R"({"votes": 9, "original": "true"})", 9},
        {R"({"votes": 2.5})", 0},
        {R"({"votes": 9223372036854775807, "locked": true})", 9'223'372'036'854'775'807},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(api::branding_score(json(c.entry)), c.score) << c.entry;
    }
}

// The locked title scores 999,998 and beats 5 votes. The original is rejected despite its 90
// votes. With no thumbnails array the URL stays empty.
TEST(PickBranding, LockedTitleWinsOverMoreVotes)
{
    const auto branding = api::pick_branding(json(R"({"titles": [
            {"title": "Voted", "votes": 5},
            {"title": "Locked", "votes": -2, "locked": true},
            {"title": "Original", "votes": 90, "original": true}
        ]})"),
        "abc", "https://thumbs.test");
    EXPECT_EQ(branding.title, "Locked");
    EXPECT_EQ(branding.thumbnail_url, std::nullopt);
}

// Both a rejected title and a non-string title leave every field of the branding empty.
TEST(PickBranding, RejectedOnlyTitleGivesNone)
{
    EXPECT_EQ(
        api::pick_branding(json(R"({"titles": [{"title": "Bad", "votes": -1}]})"), "abc", "https://t.test"),
        api::Branding {});
    EXPECT_EQ(
        api::pick_branding(json(R"({"titles": [{"title": 5}]})"), "abc", "https://t.test"), api::Branding {});
}

// The first entry has no timestamp and is passed over despite 50 votes, and -4 is rejected. Of the
// tie at 3 votes, the later entry (42.0) wins. The base URL's trailing slash is not doubled, the
// id is percent-encoded (& becomes %26), and timestamps print without exponent or trailing zero.
TEST(PickBranding, ThumbnailLaterTieWinsAndTimestampIsPlainDecimal)
{
    const auto branding = api::pick_branding(json(R"({"thumbnails": [
            {"votes": 50},
            {"timestamp": 7, "votes": 3},
            {"timestamp": 42.0, "votes": 3},
            {"timestamp": 11, "votes": -4}
        ]})"),
        "vid_1-x", "https://thumbs.test/");
    EXPECT_EQ(branding.thumbnail_url, "https://thumbs.test/api/v1/getThumbnail?videoID=vid_1-x&time=42");

    const auto fraction
        = api::pick_branding(json(R"({"thumbnails": [{"timestamp": 42.25}]})"), "a&b", "https://t.test");
    EXPECT_EQ(fraction.thumbnail_url, "https://t.test/api/v1/getThumbnail?videoID=a%26b&time=42.25");

    const auto large
        = api::pick_branding(json(R"({"thumbnails": [{"timestamp": 1e21}]})"), "a", "https://t.test");
    EXPECT_EQ(
        large.thumbnail_url, "https://t.test/api/v1/getThumbnail?videoID=a&time=1000000000000000000000");
}

// The three services on one loopback server, answering per video id from tables.
class CommunityServices : public ::testing::Test {
protected:
    // Each route reads the video id from its own query parameter; the dislike route's is spelled
    // "videoId". The dislike endpoint gets a trailing slash and the segment endpoint none, so both
    // URL joinings are exercised. The thumbnail host is never contacted, because only URLs are
    // built from it.
    void SetUp() override
    {
        server_.http().Get(
            "/api/skipSegments", [this](const httplib::Request& request, httplib::Response& response) {
                answer(segments_, request.get_param_value("videoID"), response);
            });
        server_.http().Get(
            "/api/branding", [this](const httplib::Request& request, httplib::Response& response) {
                answer(branding_, request.get_param_value("videoID"), response);
            });
        server_.http().Get("/votes", [this](const httplib::Request& request, httplib::Response& response) {
            answer(votes_, request.get_param_value("videoId"), response);
        });
        server_.start();
        endpoints_.sponsorblock = server_.base();
        endpoints_.return_youtube_dislike = server_.base() + "/";
        endpoints_.dearrow_thumbnails = "https://thumbs.test";
        auto client = orvo::net::http::blocking_client().user_agent("lume/0.1 (+orvo)").build();
        // A fatal failure here makes gtest skip the test body, so the body can dereference
        // `client_` without a check.
        ASSERT_TRUE(client.has_value());
        client_.emplace(std::move(*client));
    }

    struct Answer {
        int status = 200;
        std::string body;
    };
    using Table = std::map<std::string, Answer>;

    // Any unknown id gets status 404 with a "not found" body.
    static void answer(const Table& table, const std::string& id, httplib::Response& response)
    {
        const auto found = table.find(id);
        response.status = found == table.end() ? 404 : found->second.status;
        response.set_content(found == table.end() ? "not found" : found->second.body, "application/json");
    }

    lume_test::LoopbackServer server_;
    model::ServiceEndpoints endpoints_;
    // Held in an optional so the client can be built in SetUp after the builder's result has been
    // checked.
    std::optional<orvo::net::http::Client> client_;
    Table segments_;
    Table branding_;
    Table votes_;
};

// Every category is requested as one JSON array in the query, and the server records the request's
// path and query. Intro (10–20) sorts ahead of sponsor (30–40).
TEST_F(CommunityServices, SegmentsAskForEveryCategoryAndSortTheAnswer)
{
    segments_["abc"]
        = {200, R"([{"category":"sponsor","segment":[30,40]},{"category":"intro","segment":[10,20]}])"};
    const auto segments = api::fetch_segments(*client_, "abc", endpoints_);
    ASSERT_TRUE(segments.has_value()) << segments.error().message;
    ASSERT_EQ(segments->size(), 2U);
    EXPECT_EQ((*segments)[0].category, SponsorCategory::Intro);
    EXPECT_EQ(server_.requests().at(0),
        R"(/api/skipSegments?categories=["sponsor","selfpromo","interaction","intro","outro","preview","music_offtopic","filler"]&videoID=abc)");
}

// For segments, 404 means no segments and is a success. Any other failing status, or a 200 whose
// body is not JSON, is an error.
TEST_F(CommunityServices, SegmentsNotFoundIsEmptyOtherFailuresAreErrors)
{
    segments_["broken"] = {500, "[]"};
    segments_["text"] = {200, "<html>"};
    const auto unknown = api::fetch_segments(*client_, "unknown", endpoints_);
    ASSERT_TRUE(unknown.has_value());
    EXPECT_TRUE(unknown->empty());
    EXPECT_EQ(api::fetch_segments(*client_, "broken", endpoints_).error().message, "HTTP status 500");
    EXPECT_TRUE(api::fetch_segments(*client_, "text", endpoints_)
                    .error()
                    .message.starts_with("response is not JSON"));
}

// Unlike segments, a branding 404 is an error.
TEST_F(CommunityServices, BrandingAnswersTitleAndThumbnailAndFailsOnNotFound)
{
    branding_["abc"] = {200, R"({"titles":[{"title":"Better","votes":1}],"thumbnails":[{"timestamp":3.5}]})"};
    const auto branding = api::fetch_branding(*client_, "abc", endpoints_);
    ASSERT_TRUE(branding.has_value()) << branding.error().message;
    EXPECT_EQ(branding->title, "Better");
    EXPECT_EQ(branding->thumbnail_url, "https://thumbs.test/api/v1/getThumbnail?videoID=abc&time=3.5");
    EXPECT_EQ(api::fetch_branding(*client_, "unknown", endpoints_).error().message, "HTTP status 404");
}

// A negative, fractional, string-valued or absent count all give the same missing-field message. A
// failing status reports the status instead.
TEST_F(CommunityServices, DislikesNeedANonNegativeInteger)
{
    votes_["count"] = {200, R"({"likes": 90, "dislikes": 12})"};
    votes_["negative"] = {200, R"({"dislikes": -3})"};
    votes_["fraction"] = {200, R"({"dislikes": 7.5})"};
    votes_["text"] = {200, R"({"dislikes": "12"})"};
    votes_["none"] = {200, R"([])"};
    votes_["teapot"] = {418, R"({"dislikes": 1})"};

    EXPECT_EQ(api::fetch_dislikes(*client_, "count", endpoints_), 12U);
    for (const char* id : {"negative", "fraction", "text", "none"}) {
        const auto dislikes = api::fetch_dislikes(*client_, id, endpoints_);
        ASSERT_FALSE(dislikes.has_value()) << id;
        EXPECT_EQ(dislikes.error().message, "no dislikes field in RYD response") << id;
    }
    EXPECT_EQ(api::fetch_dislikes(*client_, "teapot", endpoints_).error().message, "HTTP status 418");
}

// The port is taken from after the last colon of the base URL, then the server is stopped so that
// connecting to that port fails. Only a non-empty message is required, since its wording depends
// on the HTTP layer.
TEST_F(CommunityServices, UnreachableServiceIsAnError)
{
    const int port = std::stoi(server_.base().substr(server_.base().rfind(':') + 1));
    server_.stop();
    endpoints_.return_youtube_dislike = "http://127.0.0.1:" + std::to_string(port);
    const auto dislikes = api::fetch_dislikes(*client_, "count", endpoints_);
    ASSERT_FALSE(dislikes.has_value());
    EXPECT_FALSE(dislikes.error().message.empty());
}

} // namespace
