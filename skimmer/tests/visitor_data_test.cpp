/*
 * Checks how the client's visitor data pool fetches, hands out, refreshes and evicts values, using
 * a stub server whose /music route answers with a cookie carrying a numbered value. Each fetch
 * bumps a counter in the route, so the nth fetch yields Vmlz<n>, and a test can tell fetches apart
 * by value and by the requests the stub recorded. Tests drive the pool through get,
 * new_visitor_data and remove. They then read pool(), use_count(), the recorded requests and the
 * captured debug log.
 */
#include "client_fixture.hpp"

namespace skimmer::tests {
namespace {

// Routes the music start page.
ServiceStub::Route start_page(std::function<Reply(int)> answer)
{
    // Held by a shared pointer so every copy of the route shares one counter. It is atomic so that
    // concurrent requests, such as a background refresh, each get a distinct number.
    auto count = std::make_shared<std::atomic<int>>(0);
    return [answer = std::move(answer), count](const RecordedRequest& request) -> std::optional<Reply> {
        // Only GET /music is answered here; any other request yields nullopt, so this route does
        // not answer it.
        if (request.method == "GET" && request.target == "/music") {
            // The pre-increment makes the count start at 1: the first fetch passes 1 to answer,
            // the second passes 2.
            return answer(++*count);
        }
        return std::nullopt;
    };
}

Reply cookie_page(int n)
{
    // Status 200, one cookie and an empty body; n = 2 gives the value Vmlz2.
    return {200, {{"Set-Cookie", "__Secure-YEC=Vmlz" + std::to_string(n) + "; Path=/"}}, ""};
}

using VisitorData = ClientTest;

TEST_F(VisitorData, EmptyPoolFetchesAddsAndReturns)
{
    stub_.route(start_page(cookie_page));
    const auto client = make_client();
    // With an empty pool, get fetches once and returns the value it just added.
    const auto got = run(client.visitor_data().get());
    ASSERT_TRUE(got) << got.error().to_string();
    EXPECT_EQ(*got, "Vmlz1");
    EXPECT_EQ(client.visitor_data().pool(), (std::vector<std::string> {"Vmlz1"}));
    // The value that seeded the pool is not counted as a use.
    EXPECT_EQ(client.visitor_data().use_count(), 0U);

    // The single fetch must send the music origin as both origin and referer, plus the fixed SOCS
    // cookie.
    const auto sent = stub_.server().requests_to("/music").at(0);
    EXPECT_EQ(sent.values("origin").at(0), stub_.origins().music);
    EXPECT_EQ(sent.values("referer").at(0), stub_.origins().music);
    EXPECT_EQ(sent.values("cookie").at(0), "SOCS=CAISAiAD");
}

TEST_F(VisitorData, EveryUseLimitThUseStartsOneRefresh)
{
    // The refresh's fetch is slow, so that the fourth use shows it does not wait for it.
    stub_.route(start_page([](int n) {
        Reply reply = cookie_page(n);
        // Only the second request, the refresh, is held back 500 ms; the seeding fetch answers at
        // once.
        reply.delay = n == 2 ? 500ms : 0ms;
        return reply;
    }));
    auto settings = this->settings();
    settings.visitor_data_use_limit = 3;
    const auto client = make_client(settings);
    // Seeds the pool with Vmlz1 using the first request, so the gets below only count uses.
    ASSERT_TRUE(run(client.visitor_data().new_visitor_data()));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(run(client.visitor_data().get()), "Vmlz1");
    }
    // Three uses, up to the limit, send no further request.
    EXPECT_EQ(stub_.server().requests_to("/music").size(), 1U);
    EXPECT_EQ(run(client.visitor_data().get()), "Vmlz1") << "the fourth use still picks from the pool";
    // The fourth use gets its value at once from the pool and leaves the count at zero, without
    // waiting for the slow refresh.
    EXPECT_EQ(client.visitor_data().use_count(), 0U);
    // Polls every 5 ms for the refresh's value. The 30 s deadline turns a refresh that never lands
    // into a failure instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (client.visitor_data().pool().size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    // The refreshed value is appended after the old one, and exactly one refresh request was sent.
    EXPECT_EQ(client.visitor_data().pool(), (std::vector<std::string> {"Vmlz1", "Vmlz2"}));
    EXPECT_EQ(stub_.server().requests_to("/music").size(), 2U);
}

TEST_F(VisitorData, WhereTheStartPageKeepsIt)
{
    struct Case {
        std::string name;
        Reply reply;
        std::string expected; // the visitor data, or the error's display form
    };
    // A cookie is taken over the page and whatever the status. An empty or malformed cookie is
    // skipped for a later cookie or, failing that, for the visitorData value in the body. Values
    // are kept exactly as sent, percent escapes included.
    const std::vector<Case> cases {
        {"the cookie, whatever the status",
            {500,
                {{"Set-Cookie", "PREF=f6=1; Path=/"},
                    {"Set-Cookie", "__Secure-YEC=Q2dzeA%3D%3D; Secure; Path=/"}},
                ""},
            "Q2dzeA%3D%3D"},
        {"an empty cookie is passed over for a later one",
            {200, {{"Set-Cookie", "__Secure-YEC=; Path=/"}, {"Set-Cookie", "__Secure-YEC=Later"}}, ""},
            "Later"},
        {"an empty cookie leaves the page",
            {200, {{"Set-Cookie", "__Secure-YEC=;"}},
                R"(<script>ytcfg.set({"visitorData":"RnJvbVBhZ2U%3D"})</script>)"},
            "RnJvbVBhZ2U%3D"},
        {"a cookie of other characters is not taken",
            {200, {{"Set-Cookie", "__Secure-YEC=a b\"c"}}, R"({"visitorData" : "UGFnZQ"})"}, "UGFnZQ"},
        {"a page value of other characters is not taken", {200, {}, R"({"visitorData":"x\r\nInjected: 1"})"},
            "extraction error: invalid data: Could not find visitor data on html page"},
        {"403 without the cookie", {403, {}, "{}"},
            "extraction error: invalid data: Could not get visitor data, status: 403 Forbidden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh stub and a client whose origins point at it, so its counter and
        // the client's pool start empty.
        ServiceStub stub;
        // The lambda captures c by reference; it is only called during this iteration's get.
        stub.route(start_page([&](int) { return c.reply; }));
        auto settings = this->settings();
        settings.origins = stub.origins();
        const auto client = make_client(settings);
        const auto got = run(client.visitor_data().get());
        // A success is compared by its value and a failure by its display form, which is what
        // expected holds.
        EXPECT_EQ(got ? *got : got.error().to_string(), c.expected);
        // Only a successful read adds to the pool.
        EXPECT_EQ(client.visitor_data().pool().size(), got ? 1U : 0U);
    }
}

TEST_F(VisitorData, PoolDropsTheOldestBeyondItsSize)
{
    stub_.route(start_page(cookie_page));
    auto settings = this->settings();
    // With a size of 2 the pool still keeps three values; the fourth addition below is the first
    // to evict.
    settings.visitor_data_pool_size = 2;
    const auto client = make_client(settings);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(run(client.visitor_data().new_visitor_data()));
    }
    EXPECT_EQ(client.visitor_data().pool(), (std::vector<std::string> {"Vmlz1", "Vmlz2", "Vmlz3"}));
    ASSERT_TRUE(run(client.visitor_data().new_visitor_data()));
    // Eviction drops the oldest value, Vmlz1, and keeps the rest in insertion order.
    EXPECT_EQ(client.visitor_data().pool(), (std::vector<std::string> {"Vmlz2", "Vmlz3", "Vmlz4"}));
    // Both the eviction and the addition are logged at debug level, the addition together with the
    // pool's new count.
    const auto debug = log_.at(spdlog::level::debug);
    EXPECT_NE(std::find(debug.begin(), debug.end(), "visitor data Vmlz1 removed from cache"), debug.end());
    EXPECT_NE(
        std::find(debug.begin(), debug.end(), "visitor data Vmlz4 added to cache (3 ids)"), debug.end());

    // remove takes out one named value wherever it sits and leaves the rest in order.
    client.visitor_data().remove("Vmlz3");
    EXPECT_EQ(client.visitor_data().pool(), (std::vector<std::string> {"Vmlz2", "Vmlz4"}));
}

} // namespace
} // namespace skimmer::tests
