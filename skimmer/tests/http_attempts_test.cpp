/*
 * Checks how the client's http_request retries a single page against ServiceStub. It counts the
 * requests that reach the stub, the waits recorded by a FakeClock and the warnings written to the
 * log. The page_answers route plays back a fixed sequence of replies. The tests cover repeated
 * rate limiting, a final error status, a Retry-After header within a bound, time-outs and a retry
 * count of zero.
 */
#include "client_fixture.hpp"

namespace skimmer::tests {
namespace {

using orvo::net::async::Method;
using orvo::net::async::Request;

// Answers "/page" with the replies in turn (the last one repeats).
ServiceStub::Route page_answers(std::vector<Reply> replies)
{
    // The counter is shared through a pointer, so every copy of the route advances one count.
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    return [replies = std::move(replies), next](const RecordedRequest& request) -> std::optional<Reply> {
        if (request.target != "/page") {
            return std::nullopt;
        }
        // The index is clamped so the last reply repeats; replies must hold at least one reply.
        return replies[std::min(next->fetch_add(1), replies.size() - 1)];
    };
}

using HttpAttempts = ClientTest;

TEST_F(HttpAttempts, RateLimitingIsRepeatedThenReported)
{
    // Three refusals give three requests, that is two retries under the default settings.
    stub_.route(page_answers({{429, {}, R"({"error":{"message":"first"}})"},
        {429, {}, R"({"error":{"message":"second"}})"}, {429, {}, R"({"error":{"message":"third"}})"}}));
    const auto client = make_client();
    const auto result = run(client.http_request(Request {Method::Get, stub_.server().origin() + "/page"}));
    ASSERT_FALSE(result);
    ASSERT_NE(result.error().http_status(), nullptr);
    EXPECT_EQ(result.error().http_status()->status, 429);
    // The reported error carries the message from the body of the last reply.
    EXPECT_EQ(result.error().http_status()->msg, "third");
    EXPECT_EQ(stub_.server().requests_to("/page").size(), 3U);
    // The default waits grow from 1000 ms to 3000 ms, and each retry writes one warning.
    EXPECT_EQ(log_.at(spdlog::level::warn),
        (std::vector<std::string> {"Retry attempt #1. Error: 429 Too Many Requests. Waiting 1000 ms",
            "Retry attempt #2. Error: 429 Too Many Requests. Waiting 3000 ms"}));
}

TEST_F(HttpAttempts, OutcomesOfOnePage)
{
    struct Case {
        std::string name;
        std::vector<Reply> replies;
        std::size_t requests;
        std::size_t waits;
        std::string result; // the text, or the error's display form
    };
    // A 503 is retried once before the 200. A 404 is not retried, and its message comes from the
    // JSON error body when there is one. Invalid UTF-8 is replaced with U+FFFD. A 302 that is not
    // followed is returned as the page text.
    const std::vector<Case> cases {
        {"503 then 200", {{503, {}, ""}, {200, {}, "page text"}}, 2, 1, "page text"},
        {"404 with a message", {{404, {}, R"({"error":{"message":"gone"}})"}}, 1, 0, "http status 404: gone"},
        {"404 without one", {{404, {}, "<html>"}}, 1, 0, "http status 404"},
        {"bad UTF-8 is replaced",
            {{200, {},
                "a\xff"
                "b"}},
            1, 0,
            "a\xEF\xBF\xBD"
            "b"},
        {"a redirect not followed is its text", {{302, {}, "moved"}}, 1, 0, "moved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceStub stub;
        stub.route(page_answers(c.replies));
        // Each case gets its own stub and clock, so its requests and waits are counted from zero.
        auto clock = std::make_shared<FakeClock>(test_start());
        auto settings = this->settings();
        settings.clock = clock;
        const auto client = make_client(settings);
        Request request {Method::Get, stub.server().origin() + "/page"};
        // With redirects turned off, the 302's body is what the request returns.
        request.max_redirects = 0;
        const auto result = run(client.http_request(request));
        EXPECT_EQ(result ? *result : result.error().to_string(), c.result);
        EXPECT_EQ(stub.server().requests_to("/page").size(), c.requests);
        EXPECT_EQ(clock->sleeps().size(), c.waits);
    }
}

TEST_F(HttpAttempts, ARefusalWaitsAsLongAsTheServiceAsksWithinABound)
{
    struct Case {
        std::string retry_after;
        std::size_t requests;
        std::vector<std::chrono::milliseconds> sleeps;
    };
    // A Retry-After of "2" replaces the first wait with 2000 ms, and the second wait stays 3000
    // ms. "11" exceeds the 10 s limit, so the client stops after one request. "soon" cannot be
    // parsed, so the default 1000 ms and 3000 ms apply.
    const std::vector<Case> cases {
        {"2", 3, {2000ms, 3000ms}},
        {"11", 1, {}},
        {"soon", 3, {1000ms, 3000ms}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.retry_after);
        ServiceStub stub;
        stub.route(page_answers({{429, {{"Retry-After", c.retry_after}}, ""}}));
        auto clock = std::make_shared<FakeClock>(test_start());
        auto settings = this->settings();
        settings.clock = clock;
        settings.retry_after_limit = 10s;
        const auto client = make_client(settings);
        const auto result = run(client.http_request(Request {Method::Get, stub.server().origin() + "/page"}));
        ASSERT_FALSE(result);
        EXPECT_EQ(stub.server().requests_to("/page").size(), c.requests);
        EXPECT_EQ(clock->sleeps(), c.sleeps);
    }
}

TEST_F(HttpAttempts, TimeOutsAreRepeatedThenReported)
{
    // The stub answers after 1500 ms, ten times the 150 ms limit, so every attempt times out.
    stub_.route(page_answers({{200, {}, "late", 1500ms}}));
    const auto client = make_client();
    Request request {Method::Get, stub_.server().origin() + "/page"};
    request.timeout = 150ms;
    const auto result = run(client.http_request(request));
    ASSERT_FALSE(result);
    ASSERT_NE(result.error().http(), nullptr);
    EXPECT_EQ(result.error().http()->kind, orvo::net::http::ErrorKind::Timeout);
    // Two waits mean three attempts in total before the time-out is reported.
    EXPECT_EQ(clock_->sleeps().size(), 2U);
    for (const auto& line : log_.at(spdlog::level::warn)) {
        EXPECT_NE(line.find("Error: timeout."), std::string::npos) << line;
    }
}

TEST_F(HttpAttempts, NothingIsRepeatedWhenTheRetryCountIsZero)
{
    stub_.route(page_answers({{503, {}, ""}}));
    auto settings = this->settings();
    // A retry count of zero allows a single attempt, with no wait and no warning.
    settings.retry_count = 0;
    const auto client = make_client(settings);
    const auto result = run(client.http_request(Request {Method::Get, stub_.server().origin() + "/page"}));
    ASSERT_FALSE(result);
    EXPECT_EQ(stub_.server().requests_to("/page").size(), 1U);
    EXPECT_TRUE(log_.at(spdlog::level::warn).empty());
}

} // namespace
} // namespace skimmer::tests
