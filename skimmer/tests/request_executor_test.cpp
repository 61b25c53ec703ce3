/*
 * Tests the request executor against a local service stub. Each test routes canned replies to the
 * API path, builds a client from the fixture's settings and runs a query. It then checks the
 * recorded requests, the fake clock's sleeps and the captured log lines. The tests cover header
 * order per client profile, body key order, how error statuses map to typed errors, and repeats
 * with back-off and fresh visitor data. They also cover Retry-After handling, bodies that are web
 * pages, the UTC offset bound and signing of logged-in requests. Tests that need their own
 * settings build a fresh ServiceStub for each case, so request counts start at zero.
 */
#include "client_fixture.hpp"
#include "fixture.hpp"
#include "skimmer/client/sapisid_hash.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace skimmer::tests {
namespace {

using client::ClientType;
using client::MapContext;
using client::Mapped;
using error::ExtractionError;

// The headers the client chose, without those libcurl adds itself.
std::vector<std::string> chosen_headers(const RecordedRequest& request)
{
    std::vector<std::string> names;
    for (auto& name : request.names()) {
        // Dropping host, accept and content-length leaves only the headers the client sets. Order
        // and duplicates are kept, which is why "cookie" can appear twice in an expected list.
        if (name != "host" && name != "accept" && name != "content-length") {
            names.push_back(name);
        }
    }
    return names;
}

// Every reply built here is marked as JSON. The HTML replies in AWebPageInPlaceOfDataSaysSo are
// built by hand.
Reply json_reply(int status, std::string body)
{
    return {status, {{"Content-Type", "application/json"}}, std::move(body)};
}

// Answers every API request with the replies in turn (the last one repeats).
ServiceStub::Route api_answers(std::vector<Reply> replies)
{
    // The counter is shared by every copy of the route and is atomic, so concurrent calls each
    // take their own index.
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    return [replies = std::move(replies), next](const RecordedRequest& request) -> std::optional<Reply> {
        // Returning nullopt for non-API targets leaves those requests to the stub's other
        // handling, so only API calls use up replies.
        if (request.target.find("/youtubei/v1/") == std::string::npos) {
            return std::nullopt;
        }
        // Clamping to the last index makes the final reply repeat. With two replies, calls 0, 1, 2
        // and 3 get indexes 0, 1, 1 and 1. Callers always pass at least one reply.
        const std::size_t index = std::min(next->fetch_add(1), replies.size() - 1);
        return replies[index];
    };
}

// Reads the body as JSON and returns its "value" text.
client::Mapper<std::string> value_mapper(std::vector<std::string> warnings = {})
{
    return [warnings](std::string_view body,
               const MapContext&) -> std::expected<Mapped<std::string>, ExtractionError> {
        // Parsing with exceptions off yields a discarded value on bad JSON instead of throwing.
        // Bad JSON or a missing "value" key both become an InvalidData error.
        const auto json = nlohmann::json::parse(body, nullptr, false);
        if (json.is_discarded() || !json.contains("value")) {
            return std::unexpected(ExtractionError {ExtractionError::InvalidData {"no value"}});
        }
        // The warnings given at construction are attached to every successful mapping, so a test
        // can make the mapper warn.
        return Mapped<std::string> {json["value"].get<std::string>(), warnings};
    };
}

using RequestExecutor = ClientTest;

TEST_F(RequestExecutor, SearchIsOnePostWithTheWebHeadersInOrder)
{
    stub_.route(api_answers({json_reply(200, fixture("search_trending.json", "search"))}));
    const auto query = make_client().query();
    const auto found = run(query.search("abc"));
    ASSERT_TRUE(found) << found.error().to_string();

    const auto requests = stub_.api_requests();
    ASSERT_EQ(requests.size(), 1U);
    const RecordedRequest& sent = requests[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/www/youtubei/v1/search?prettyPrint=false");
    // The headers are compared as vectors, so the client must emit them in exactly this sequence.
    // The cookie header comes twice, once early and once after user-agent.
    EXPECT_EQ(chosen_headers(sent),
        (std::vector<std::string> {"origin", "referer", "cookie", "x-youtube-client-name",
            "x-youtube-client-version", "x-goog-eom-visitor-id", "content-type", "user-agent", "cookie"}));
    // Without a login both cookie headers carry the same value.
    // SignedInWebRequestCarriesTheLoginCookie shows the second one changing.
    EXPECT_EQ(sent.values("cookie"), (std::vector<std::string> {"SOCS=CAISAiAD", "SOCS=CAISAiAD"}));
    EXPECT_EQ(sent.values("origin").at(0), stub_.origins().desktop);
    EXPECT_EQ(sent.values("x-youtube-client-name").at(0), "1");
    EXPECT_EQ(sent.values("x-youtube-client-version").at(0), kServiceVersion);
    EXPECT_EQ(sent.values("content-type").at(0), "application/json");

    // ordered_json keeps keys in the order they were sent, so the key list checks that "context"
    // comes first.
    const auto body = nlohmann::ordered_json::parse(sent.body);
    std::vector<std::string> keys;
    for (const auto& [key, value] : body.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string> {"context", "query", "params"}));
    EXPECT_EQ(body["query"], "abc");
    EXPECT_EQ(body["params"], "8AEB");
    // The visitor data in the body and in the header must come from the same draw.
    EXPECT_EQ(body["context"]["client"]["visitorData"], sent.values("x-goog-eom-visitor-id").at(0));
    EXPECT_EQ(body["context"]["client"]["clientVersion"], kServiceVersion);
    // Every line of the query names it: its span holds the query text. The version lookup it
    // started serves every query that waits for it, and its lines name the lookup.
    for (const auto& line : log_.at(spdlog::level::debug)) {
        // Only lines that mention both "client version" and "getting" belong to the version
        // lookup's span. Every other debug line must carry the search span.
        const bool lookup
            = line.find("client version") != std::string::npos && line.find("getting") != std::string::npos;
        EXPECT_TRUE(line.starts_with(lookup ? "client_version{client=Desktop}: " : "search{query=\"abc\"}: "))
            << line;
    }
    const auto debug_lines = log_.at(spdlog::level::debug);
    EXPECT_NE(
        std::ranges::find(debug_lines, "client_version{client=Desktop}: getting Desktop client version"),
        debug_lines.end());
    // The first debug line comes from the search span, so the query logs before the version lookup
    // it starts.
    EXPECT_EQ(log_.at(spdlog::level::debug).front(), "search{query=\"abc\"}: getting search(abc)");
}

TEST_F(RequestExecutor, InvalidUtf8InAQueryIsReplacedInTheBody)
{
    stub_.route(api_answers({json_reply(200, fixture("search_trending.json", "search"))}));
    const auto query = make_client().query();
    ASSERT_TRUE(run(query.search("ab\xff")));
    // 0xFF is not valid UTF-8. It is sent as U+FFFD, whose UTF-8 bytes are EF BF BD, rather than
    // failing the query or sending the raw byte.
    EXPECT_EQ(nlohmann::json::parse(stub_.api_requests().at(0).body)["query"], "ab\xEF\xBF\xBD");
}

TEST_F(RequestExecutor, TrendingBrowsesTheTrendingPage)
{
    stub_.route(api_answers({json_reply(200, fixture("search_trending.json", "trending"))}));
    const auto query = make_client().query();
    const auto found = run(query.trending());
    ASSERT_TRUE(found) << found.error().to_string();
    const auto sent = stub_.api_requests().at(0);
    EXPECT_EQ(sent.target, "/www/youtubei/v1/browse?prettyPrint=false");
    const auto body = nlohmann::json::parse(sent.body);
    EXPECT_EQ(body["browseId"], "FEtrending");
    EXPECT_EQ(body["params"], "4gIOGgxtb3N0X3BvcHVsYXI%3D");
    EXPECT_EQ(log_.at(spdlog::level::debug).front(), "trending: getting trends()");
}

TEST_F(RequestExecutor, ErrorStatusesBecomeTypedErrorsWithoutRepeats)
{
    struct Case {
        int status;
        std::string body;
        std::string expected; // debug form of the extraction or auth error, or the display form
    };
    // A 404 uses the JSON error message when there is one, else the status text. A 400 without a
    // readable message gives an empty one. A 401 is NoLogin whatever the body. A 403 keeps the
    // generic http status form.
    const std::vector<Case> cases {
        {404, "not json", "NotFound { id: \"vid\", msg: \"404\" }"},
        {404, R"({"error":{"message":"gone","code":404}})", "NotFound { id: \"vid\", msg: \"gone\" }"},
        {400, R"({"error":{"message":"bad key"}})", "BadRequest(\"bad key\")"},
        {400, "<html>", "BadRequest(\"\")"},
        {401, R"({"error":{"message":"who"}})", "NoLogin"},
        {401, "\xff\xfe", "NoLogin"},
        {403, R"({"error":{"message":"no"}})", "http status 403: no"},
    };
    // Each case gets its own stub and client, so the request count checked below starts at zero.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        ServiceStub stub;
        stub.route(api_answers({json_reply(c.status, c.body)}));
        auto settings = this->settings();
        settings.origins = stub.origins();
        const auto query = make_client(settings).query();
        const auto result = run(query.execute_request_ctx<std::string>(ClientType::Desktop, "video_details",
            "vid", "next", client::video_body("vid"), {}, value_mapper()));
        ASSERT_FALSE(result);
        // to_string is the fallback form. Extraction and auth errors are compared by their debug
        // form instead.
        std::string shown = result.error().to_string();
        if (const auto* extraction = result.error().extraction()) {
            shown = extraction->debug();
        } else if (const auto* auth = result.error().auth()) {
            shown = auth->debug();
        }
        EXPECT_EQ(shown, c.expected);
        // Exactly one request per case: none of these statuses is repeated.
        EXPECT_EQ(stub.api_requests().size(), 1U);
    }
    // The fixture's clock saw no back-off in any case.
    EXPECT_TRUE(clock_->sleeps().empty());
}

TEST_F(RequestExecutor, ServerErrorsAreRepeatedWithFreshVisitorData)
{
    stub_.route(api_answers({json_reply(503, R"({"error":{"message":"x"}})")}));
    const auto client = make_client();
    const auto query = client.query();
    const auto result = run(query.execute_request_ctx<std::string>(ClientType::Desktop, "search", "abc",
        "search", client::search_body("abc", "8AEB"), {}, value_mapper()));
    ASSERT_FALSE(result);
    ASSERT_NE(result.error().http_status(), nullptr);
    EXPECT_EQ(result.error().http_status()->status, 503);
    EXPECT_EQ(result.error().http_status()->msg, "x");

    const auto sent = stub_.api_requests();
    // Three requests means the first attempt plus two repeats before the 503 is returned.
    ASSERT_EQ(sent.size(), 3U);
    std::set<std::string> visitors;
    for (const auto& request : sent) {
        visitors.insert(request.values("x-goog-eom-visitor-id").at(0));
    }
    EXPECT_EQ(visitors.size(), 3U) << "each attempt draws new visitor data";
    // Each failed attempt's visitor data is removed from the pool, so after three failures nothing
    // drawn remains.
    EXPECT_TRUE(client.visitor_data().pool().empty()) << "every failed attempt's visitor data is dropped";
    // Back-off grows from 1000 to 3000 ms between the two repeats. The last failure is returned
    // without a further sleep.
    EXPECT_EQ(clock_->sleeps(), (std::vector<std::chrono::milliseconds> {1000ms, 3000ms}));
    EXPECT_EQ(log_.at(spdlog::level::warn),
        (std::vector<std::string> {"Retry attempt #1. Error: http status 503: x. Waiting 1000 ms",
            "Retry attempt #2. Error: http status 503: x. Waiting 3000 ms"}));
}

TEST_F(RequestExecutor, ARateLimitIsWaitedOutAsAskedWithinABound)
{
    struct Case {
        std::string name;
        std::string retry_after;
        std::size_t sent;
        std::vector<std::chrono::milliseconds> sleeps;
    };
    // The bound is 10 s. With Retry-After 2, the first wait is 2000 ms instead of the 1000 ms
    // back-off, and the second keeps its 3000 ms because that is longer. A wait of 30 s exceeds
    // the bound, so the error returns after one request. An HTTP date is not read as seconds, so
    // the plain back-off applies.
    const std::vector<Case> cases {
        {"a short wait is honoured, never shortened", "2", 3, {2000ms, 3000ms}},
        {"a wait past the bound is not waited", "30", 1, {}},
        {"a date is left to the usual back-off", "Wed, 21 Oct 2026 07:28:00 GMT", 3, {1000ms, 3000ms}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceStub stub;
        Reply limited = json_reply(429, R"({"error":{"message":"slow down"}})");
        limited.headers.emplace_back("Retry-After", c.retry_after);
        stub.route(api_answers({limited}));
        // A fresh clock per case keeps sleeps from earlier cases out of the comparison.
        auto clock = std::make_shared<FakeClock>(test_start());
        auto settings = this->settings();
        settings.origins = stub.origins();
        settings.clock = clock;
        // Each case starts from an empty in-memory cache, so no cached state carries over between
        // clients.
        settings.cache_storage = std::make_shared<client::MemoryCacheStorage>();
        settings.retry_after_limit = 10s;
        const auto client = make_client(settings);
        const auto query = client.query();
        const auto result = run(query.execute_request_ctx<std::string>(ClientType::Desktop, "search", "abc",
            "search", client::search_body("abc", "8AEB"), {}, value_mapper()));
        ASSERT_FALSE(result);
        ASSERT_NE(result.error().http_status(), nullptr);
        EXPECT_EQ(result.error().http_status()->status, 429);
        EXPECT_EQ(stub.api_requests().size(), c.sent);
        EXPECT_EQ(clock->sleeps(), c.sleeps);
        // Every attempt draws fresh visitor data: the limited one is dropped from the pool.
        EXPECT_EQ(stub.server().requests_to("/music").size(), c.sent);
    }
}

TEST_F(RequestExecutor, UnreadableAnswerIsRepeatedAndTheNextOneServes)
{
    // A redirect that was not followed is read as an answer like any other.
    for (const Reply& first : {json_reply(200, "\xff\xfe{\"value\":"), Reply {302, {}, "moved"}}) {
        SCOPED_TRACE(first.status);
        ServiceStub stub;
        // The first reply cannot be mapped: it is either invalid UTF-8 with cut-off JSON, or a 302
        // whose body is not JSON. The second reply is the one that repeats and serves.
        stub.route(api_answers({first, json_reply(200, R"({"value":"ok"})")}));
        auto settings = this->settings();
        settings.origins = stub.origins();
        // The fake clock records the back-off before the repeat instead of waiting it out.
        settings.clock = std::make_shared<FakeClock>(test_start());
        const auto query = make_client(settings).query();
        const auto result = run(query.execute_request_ctx<std::string>(ClientType::Desktop, "search", "abc",
            "search", client::search_body("abc", "8AEB"), {}, value_mapper()));
        ASSERT_TRUE(result) << result.error().to_string();
        EXPECT_EQ(*result, "ok");
        EXPECT_EQ(stub.api_requests().size(), 2U);
    }
}

TEST_F(RequestExecutor, AWebPageInPlaceOfDataSaysSo)
{
    struct Case {
        std::string body;
        std::string said;
    };
    // The first body is recognised as a consent page from its content. The second, despite its
    // leading spaces, is recognised only as a web page.
    const std::vector<Case> cases {
        {"<!DOCTYPE html><html><title>Before you continue</title><form action=\"https://consent.example/s\">",
            "the service answered its consent page instead of data"},
        {"  <html><body>Our systems have detected unusual traffic</body></html>",
            "the service answered a web page instead of data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        ServiceStub stub;
        stub.route(api_answers({Reply {200, {{"Content-Type", "text/html"}}, c.body}}));
        auto settings = this->settings();
        settings.origins = stub.origins();
        // With retry_count 0 the single HTML reply decides the result.
        settings.retry_count = 0;
        const auto query = make_client(settings).query();
        const auto result = run(query.execute_request_ctx<std::string>(ClientType::Desktop, "search", "abc",
            "search", client::search_body("abc", "8AEB"), {}, value_mapper()));
        ASSERT_FALSE(result);
        // Only a substring is checked, so the error text may carry more around it.
        EXPECT_NE(result.error().to_string().find(c.said), std::string::npos) << result.error().to_string();
    }
}

TEST_F(RequestExecutor, NoRepeatWhenTheRetryCountIsZero)
{
    stub_.route(api_answers({json_reply(503, "{}")}));
    auto settings = this->settings();
    settings.retry_count = 0;
    const auto query = make_client(settings).query();
    const auto result = run(query.execute_request_ctx<std::string>(ClientType::Desktop, "search", "abc",
        "search", client::search_body("abc", "8AEB"), {}, value_mapper()));
    ASSERT_FALSE(result);
    EXPECT_EQ(stub_.api_requests().size(), 1U);
    EXPECT_TRUE(clock_->sleeps().empty());
    // No warning lines: they are written only when a repeat is scheduled.
    EXPECT_TRUE(log_.at(spdlog::level::warn).empty());
}

TEST_F(RequestExecutor, ConnectionFailureEndsTheQueryAtOnce)
{
    std::string closed;
    {
        orvo::net::testing::LoopbackServer gone([](const RecordedRequest&) { return Reply {}; });
        closed = gone.origin();
    }
    auto settings = this->settings();
    settings.origins.desktop = closed;
    // The version lookup fails as well and falls back: the query still goes out.
    const auto query = make_client(settings).query();
    const auto result = run(query.search("abc"));
    ASSERT_FALSE(result);
    // The failure surfaces as an http error of kind Connection rather than a status. The empty
    // sleep list shows it was not repeated.
    ASSERT_NE(result.error().http(), nullptr);
    EXPECT_EQ(result.error().http()->kind, orvo::net::http::ErrorKind::Connection);
    EXPECT_TRUE(clock_->sleeps().empty());
}

TEST_F(RequestExecutor, UtcOffsetIsCheckedBeforeAnythingIsSent)
{
    struct Case {
        std::int16_t minutes;
        bool works;
    };
    // The accepted range stops one minute short of 26 hours either way: ±1559 minutes passes,
    // ±1560 fails.
    for (const Case c : {Case {26 * 60, false}, Case {-26 * 60, false}, Case {25 * 60 + 59, true},
             Case {-(25 * 60 + 59), true}}) {
        SCOPED_TRACE(c.minutes);
        ServiceStub stub;
        stub.route(api_answers({json_reply(200, R"({"value":"ok"})")}));
        auto settings = this->settings();
        settings.origins = stub.origins();
        client::QueryOptions options;
        options.utc_offset_minutes = c.minutes;
        const auto query = make_client(settings).query(options);
        const auto result = run(query.execute_request_ctx<std::string>(ClientType::Desktop, "search", "abc",
            "search", client::search_body("abc", "8AEB"), {}, value_mapper()));
        if (c.works) {
            ASSERT_TRUE(result) << result.error().to_string();
            const auto body = nlohmann::json::parse(stub.api_requests().at(0).body);
            EXPECT_EQ(body["context"]["client"]["utcOffsetMinutes"], c.minutes);
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().to_string(), "utc_offset overflow");
            // request_count covers every request to the server, so zero shows the offset was
            // rejected before the version lookup as well as before the query.
            EXPECT_EQ(stub.server().request_count(), 0U);
        }
    }
}

// The watch page of the fixtures with a JSON patch applied.
std::string watch_page(std::string_view patch = "[]")
{
    return fixture("watch.json", "watch", patch);
}

// Removes the first entry of the main results, which the mapper reports as a watch page without
// video info.
constexpr std::string_view kWithoutVideoInfo
    = R"([{"op":"remove","path":"/contents/twoColumnWatchNextResults/results/results/contents/0"}])";
// The owner's name without the link that names its channel.
constexpr std::string_view kWithoutChannel
    = R"([{"op":"remove","path":"/contents/twoColumnWatchNextResults/results/results/contents/1/videoSecondaryInfoRenderer/owner/videoOwnerRenderer/title/runs/0/navigationEndpoint"}])";

TEST_F(RequestExecutor, AWatchPageThatDoesNotMapIsRepeatedWithFreshVisitorData)
{
    // The first page fails to map and the second is complete, so a success proves one repeat took
    // place.
    stub_.route(api_answers({json_reply(200, watch_page(kWithoutVideoInfo)), json_reply(200, watch_page())}));
    const auto client = make_client();
    const auto query = client.query();
    const auto details = run(query.video_details("tinySynth01"));
    ASSERT_TRUE(details) << details.error().to_string();
    EXPECT_EQ(details->name, "Building a tiny synth");

    const auto sent = stub_.api_requests();
    ASSERT_EQ(sent.size(), 2U);
    const std::string first = sent[0].values("x-goog-eom-visitor-id").at(0);
    EXPECT_NE(sent[1].values("x-goog-eom-visitor-id").at(0), first) << "the repeat draws new visitor data";
    // The first attempt's visitor data must no longer be in the client's pool.
    EXPECT_EQ(std::ranges::count(client.visitor_data().pool(), first), 0)
        << "the failed attempt's is dropped";
    EXPECT_EQ(clock_->sleeps(), (std::vector<std::chrono::milliseconds> {1000ms}));
    const auto warnings = log_.at(spdlog::level::warn);
    ASSERT_EQ(warnings.size(), 1U);
    // The warning carries the query's span prefix and the mapper's error text.
    EXPECT_EQ(warnings[0],
        "video_details{id=\"tinySynth01\"}: Retry attempt #1. Error: extraction error: "
        "invalid data: watch page without video info. Waiting 1000 ms");
}

TEST_F(RequestExecutor, AMapperWarningFailsOnlyAStrictQuery)
{
    // Without its one unreadable related video the page reads without a warning;
    // the owner without a channel link is then the mapper's warning alone.
    const std::string clean
        = R"({"op":"remove","path":"/contents/twoColumnWatchNextResults/secondaryResults/secondaryResults/results/1"})";
    // substr strips the enclosing brackets, so the single operation can be joined with clean into
    // one patch array.
    const std::string ownerless = std::string(kWithoutChannel).substr(1, kWithoutChannel.size() - 2);
    struct Case {
        std::string patch;
        bool strict;
        bool works;
    };
    // The clean page passes strictly. With the owner's channel link removed as well, it passes
    // when not strict and fails when strict.
    for (const Case& c :
        {Case {"[" + clean + "]", true, true}, Case {"[" + clean + "," + ownerless + "]", false, true},
            Case {"[" + clean + "," + ownerless + "]", true, false}}) {
        SCOPED_TRACE(c.patch + (c.strict ? " strict" : ""));
        ServiceStub stub;
        stub.route(api_answers({json_reply(200, watch_page(c.patch))}));
        auto settings = this->settings();
        settings.origins = stub.origins();
        client::QueryOptions options;
        options.strict = c.strict;
        const auto query = make_client(settings).query(options);
        const auto details = run(query.video_details("tinySynth01"));
        if (!c.works) {
            ASSERT_FALSE(details);
            ASSERT_NE(details.error().extraction(), nullptr);
            // A strict query turns the mapper's warnings into a DeserializationWarnings extraction
            // error.
            EXPECT_EQ(details.error().extraction()->debug(), "DeserializationWarnings");
            EXPECT_EQ(stub.api_requests().size(), 1U) << "a strict failure is not repeated";
            continue;
        }
        ASSERT_TRUE(details) << details.error().to_string();
        if (c.patch.find("navigationEndpoint") != std::string::npos) {
            // The page is kept with its channel unknown, and its comments with it.
            EXPECT_EQ(details->channel.id, "");
            EXPECT_EQ(details->channel.name, "Synth Lab");
            EXPECT_TRUE(details->top_comments.ctoken);
        }
    }
}

TEST_F(RequestExecutor, CommentPageCarriesTheVisitorDataItWasGiven)
{
    stub_.route(api_answers({json_reply(200, fixture("comments.json", "page"))}));
    const auto query = make_client().query();
    const auto given = run(query.video_comments("token", "R2l2ZW4"));
    ASSERT_TRUE(given) << given.error().to_string();
    EXPECT_EQ(given->visitor_data, "R2l2ZW4");
    // The given visitor data is returned with the page but not sent as the header, which still
    // comes from the client's own draw.
    EXPECT_NE(stub_.api_requests().at(0).values("x-goog-eom-visitor-id").at(0), "R2l2ZW4");

    const auto none = run(query.video_comments("token", std::nullopt));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->visitor_data, std::nullopt);
    // The second request is the second one recorded, and it sends the continuation token in its
    // body.
    EXPECT_EQ(nlohmann::json::parse(stub_.api_requests().at(1).body)["continuation"], "token");
}

TEST_F(RequestExecutor, ProfilesSendTheirOwnHeaders)
{
    stub_.route(api_answers({json_reply(200, R"({"value":"ok"})")}));
    const auto query = make_client().query();
    struct Case {
        ClientType type;
        std::string target;
        std::vector<std::string> headers;
    };
    // Mobile uses the /m path and sends both cookie headers. Tv uses /www with no cookies. Android
    // uses /api and sends no origin, referer or client version, but adds a format-version header.
    const std::vector<Case> cases {
        {ClientType::Mobile, "/m/youtubei/v1/next?prettyPrint=false",
            {"origin", "referer", "cookie", "x-youtube-client-name", "x-youtube-client-version",
                "x-goog-eom-visitor-id", "content-type", "user-agent", "cookie"}},
        {ClientType::Tv, "/www/youtubei/v1/next?prettyPrint=false",
            {"origin", "referer", "x-youtube-client-name", "x-youtube-client-version",
                "x-goog-eom-visitor-id", "content-type", "user-agent"}},
        {ClientType::Android, "/api/youtubei/v1/next?prettyPrint=false",
            {"x-youtube-client-name", "x-goog-api-format-version", "x-goog-eom-visitor-id", "content-type",
                "user-agent"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(client::debug_name(cases[i].type));
        const auto result = run(query.execute_request_ctx<std::string>(
            cases[i].type, "video_details", "vid", "next", client::video_body("vid"), {}, value_mapper()));
        ASSERT_TRUE(result) << result.error().to_string();
        // Requests accumulate in the shared stub, so the i-th recorded request belongs to the i-th
        // case.
        const auto sent = stub_.api_requests().at(i);
        EXPECT_EQ(sent.target, cases[i].target);
        EXPECT_EQ(chosen_headers(sent), cases[i].headers);
    }
    const auto mobile = stub_.api_requests().at(0);
    EXPECT_EQ(mobile.values("origin").at(0), stub_.origins().music)
        << "the mobile profile names the music site";
    const auto tv = stub_.api_requests().at(1);
    // The Tv profile's referer is the desktop origin with "/tv" appended.
    EXPECT_EQ(tv.values("referer").at(0), stub_.origins().desktop + "/tv");
}

} // namespace
} // namespace skimmer::tests

namespace skimmer::tests {
namespace {

// Digests from Python's hashlib.sha1 over the same texts.
TEST(SapisidHash, MatchesTheDigestOfTimeKeyAndOrigin)
{
    const util::DateTime at = test_start(); // 1797242400 in Unix seconds
    // The key is read from the SAPISID cookie among the others. The header is the Unix time, an
    // underscore and a SHA-1 digest over time, key and origin.
    EXPECT_EQ(
        client::sapisid_hash_header("SID=a; SAPISID=AbC-123/xyz; HSID=b", "https://www.youtube.com", at),
        "SAPISIDHASH 1797242400_010196ad49b747a269080de5adfeac613b61dac4");
    // __Secure-3PAPISID serves as the key when no SAPISID cookie is present.
    EXPECT_EQ(client::sapisid_hash_header("__Secure-3PAPISID=P3-key", "https://music.youtube.com", at),
        "SAPISIDHASH 1797242400_5ccf5ea86e90cb677b078c1c0b7b5a342e18a5a8");
    // An empty SAPISID value, or a cookie whose name merely ends in SAPISID, gives no header.
    EXPECT_EQ(client::sapisid_hash_header("SID=a; SAPISID=", "https://www.youtube.com", at), std::nullopt);
    EXPECT_EQ(client::sapisid_hash_header("NOTSAPISID=x", "https://www.youtube.com", at), std::nullopt);
}

TEST_F(RequestExecutor, SignedInWebRequestCarriesTheLoginCookie)
{
    stub_.route(api_answers({json_reply(200, R"({"value":"ok"})")}));
    const auto client = make_client();
    client::QueryOptions options;
    options.authenticated = true;
    const auto query = client.query(options);
    // An authenticated query with no cookie set fails with NoLogin before anything is sent, not
    // even the version lookup.
    const auto refused = run(query.execute_request_ctx<std::string>(ClientType::Desktop, "search", "abc",
        "search", client::search_body("abc", "8AEB"), {}, value_mapper()));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().auth()->debug(), "NoLogin");
    EXPECT_EQ(stub_.server().request_count(), 0U);

    // The cookie text, the page id and the authuser value set here reappear as the cookie,
    // x-goog-pageid and x-goog-authuser headers below.
    client.set_auth_cookie(client::AuthCookie {"SAPISID=key; SID=s", "UCpage", std::nullopt, "2"});
    ASSERT_TRUE(run(query.execute_request_ctx<std::string>(ClientType::Desktop, "search", "abc", "search",
        client::search_body("abc", "8AEB"), {}, value_mapper())));
    const auto sent = stub_.api_requests().at(0);
    // Signing adds authorization, x-goog-authuser and x-goog-pageid before the second cookie
    // header. That header now carries the login cookie instead of the default value.
    EXPECT_EQ(chosen_headers(sent),
        (std::vector<std::string> {"origin", "referer", "cookie", "x-youtube-client-name",
            "x-youtube-client-version", "x-goog-eom-visitor-id", "content-type", "user-agent",
            "authorization", "x-goog-authuser", "x-goog-pageid", "cookie"}));
    EXPECT_EQ(sent.values("cookie"), (std::vector<std::string> {"SOCS=CAISAiAD", "SAPISID=key; SID=s"}));
    // The expected hash is computed from the key alone, against the desktop origin and the fixed
    // test time, so the other cookies must not affect it.
    EXPECT_EQ(sent.values("authorization").at(0),
        client::sapisid_hash_header("SAPISID=key", stub_.origins().desktop, test_start()));
    EXPECT_EQ(sent.values("x-goog-authuser").at(0), "2");
    EXPECT_EQ(sent.values("x-goog-pageid").at(0), "UCpage");
}

} // namespace
} // namespace skimmer::tests
