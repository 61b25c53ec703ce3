/*
 * Tests the asynchronous HTTP client and runtime against a local loopback server whose replies
 * come from route. Each fixture owns a server, a two-thread runtime and a client bound to that
 * runtime's executor. send drives one request to completion through a future. The tests cover
 * header order, response headers, redirects, typed failures, many concurrent requests on two
 * workers, cancellation by a lost race or an explicit cancel, and the release of in-flight
 * transfers when their client or runtime goes.
 */
#include "orvo/net/async/http_client.hpp"
#include "orvo/net/async/runtime.hpp"
#include "orvo/net/testing/loopback_server.hpp"

#include <asio/co_spawn.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/use_future.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using orvo::net::async::HttpClient;
using orvo::net::async::HttpResult;
using orvo::net::async::Method;
using orvo::net::async::Request;
using orvo::net::async::Runtime;
using orvo::net::http::ErrorKind;
using orvo::net::testing::LoopbackServer;
using orvo::net::testing::RecordedRequest;
using orvo::net::testing::Reply;

// Counts the process's threads by listing /proc/self/task, skipping the '.' and '..' entries. It
// returns 0 when that directory cannot be opened.
std::size_t thread_count()
{
    std::size_t count = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(dir)) {
            count += entry->d_name[0] != '.';
        }
        ::closedir(dir);
    }
    return count;
}

// Maps a target to a fixed reply. /slow and /wait answer late (1500 ms and 300 ms), which the
// time-out, race and concurrency tests rely on. Any other target echoes method and body, e.g. a
// POST of {"a":1} gives POST {"a":1}.
Reply route(const RecordedRequest& request)
{
    if (request.target == "/cookies") {
        return {200, {{"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}, {"X-Other", "x"}}, "ok"};
    }
    // starts_with sends every /redirect... target to /echo, which falls through to the echo reply;
    // a GET there answers "GET " with its empty body.
    if (request.target.starts_with("/redirect")) {
        return {302, {{"Location", "/echo"}}, ""};
    }
    if (request.target == "/big") {
        return {200, {}, std::string(64 * 1024, 'b')};
    }
    if (request.target == "/slow") {
        return {200, {}, "late", 1500ms};
    }
    if (request.target == "/wait") {
        return {200, {}, "waited", 300ms};
    }
    return {200, {}, request.method + " " + request.body};
}

class AsyncHttp : public ::testing::Test {
protected:
    // Members are built in declaration order (server, runtime, client), so the runtime exists
    // before the client takes its executor.
    AsyncHttp()
        : server_(route)
        , client_(*HttpClient::create(runtime_.executor()))
    { }

    HttpResult send(Request request)
    {
        // After 30 s the test records a failure and returns an Other error, so it does not hang on
        // a request that never ends.
        auto future = asio::co_spawn(runtime_.executor(), client_.send(std::move(request)), asio::use_future);
        if (future.wait_for(30s) != std::future_status::ready) {
            ADD_FAILURE() << "the request did not finish";
            return std::unexpected(orvo::net::http::HttpError {ErrorKind::Other, "no answer"});
        }
        return future.get();
    }

    Request get(std::string path) const { return Request {Method::Get, server_.origin() + path}; }

    LoopbackServer server_;
    Runtime runtime_ {2};
    HttpClient client_;
};

TEST_F(AsyncHttp, PostKeepsHeaderOrderAndRepeatedNames)
{
    Request request {Method::Post, server_.origin() + "/echo"};
    request.header("cookie", "SOCS=one")
        .header("X-First", "1")
        .header("content-type", "application/json")
        .header("cookie", "SOCS=two");
    request.body = R"({"a":1})";
    const auto answer = send(request);
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, R"(POST {"a":1})");

    // The server records names in lower case, so X-First is compared as x-first. The filter drops
    // headers the client adds itself, leaving only the order of the ones set above.
    const auto recorded = server_.requests().at(0);
    EXPECT_EQ(recorded.values("cookie"), (std::vector<std::string> {"SOCS=one", "SOCS=two"}));
    std::vector<std::string> ours;
    for (const auto& name : recorded.names()) {
        if (name == "cookie" || name == "x-first" || name == "content-type") {
            ours.push_back(name);
        }
    }
    EXPECT_EQ(ours, (std::vector<std::string> {"cookie", "x-first", "content-type", "cookie"}));
    // Checks that no Expect header was added for the POST body.
    EXPECT_TRUE(recorded.values("expect").empty());
}

TEST_F(AsyncHttp, ReturnsEveryResponseHeader)
{
    const auto answer = send(get("/cookies"));
    ASSERT_TRUE(answer);
    // Both Set-Cookie values come back in order, and lookups match names regardless of case.
    EXPECT_EQ(answer->headers.get_all("set-cookie"), (std::vector<std::string_view> {"a=1", "b=2"}));
    EXPECT_EQ(answer->headers.get("x-other"), "x");
}

TEST_F(AsyncHttp, RedirectsFollowedOnlyWhenAllowed)
{
    // The default limit of 5 follows the 302 to /echo, whose GET echo is "GET " with an empty
    // body.
    auto followed = send(get("/redirect"));
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->status, 200);
    EXPECT_EQ(followed->body, "GET ");

    auto kept = get("/redirect");
    // With zero the 302 itself is the answer, with its Location kept.
    kept.max_redirects = 0;
    auto answer = send(kept);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 302);
    EXPECT_EQ(answer->headers.get("location"), "/echo");
}

TEST_F(AsyncHttp, FailuresAreTyped)
{
    // A 1000-byte cap against a 64 KiB body gives TooLarge.
    auto capped = get("/big");
    capped.body_limit = 1000;
    EXPECT_EQ(send(capped).error().kind, ErrorKind::TooLarge);

    // Only http and https pass, so file and ftp addresses are refused as InvalidUrl.
    EXPECT_EQ(send(Request {Method::Get, "file:///etc/passwd"}).error().kind, ErrorKind::InvalidUrl);
    EXPECT_EQ(send(Request {Method::Get, "ftp://127.0.0.1/"}).error().kind, ErrorKind::InvalidUrl);

    auto hurried = get("/slow");
    // 200 ms against a reply delayed 1500 ms gives Timeout.
    hurried.timeout = 200ms;
    EXPECT_EQ(send(hurried).error().kind, ErrorKind::Timeout);

    auto bad_header = get("/echo");
    // A line break in a header value is refused as Other rather than sent.
    bad_header.header("X-Bad", "one\r\nInjected: yes");
    EXPECT_EQ(send(bad_header).error().kind, ErrorKind::Other);

    // A closed port: nothing listens on the server's port once it is gone.
    std::string closed;
    {
        LoopbackServer gone(route);
        closed = gone.origin();
    }
    EXPECT_EQ(send(Request {Method::Get, closed + "/"}).error().kind, ErrorKind::Connection);
}

TEST_F(AsyncHttp, ManyConcurrentRequestsShareTheWorkers)
{
    // 200 requests each wait 300 ms in the server, while their callbacks run on the runtime's two
    // workers.
    constexpr int kRequests = 200;
    const std::size_t before = thread_count();
    std::atomic<int> ok {0};
    std::promise<void> all_done;
    std::atomic<int> left {kRequests};
    for (int i = 0; i < kRequests; ++i) {
        // The callback captures locals by reference. The wait on all_done below keeps them alive
        // until the last callback has run.
        client_.start(get("/wait"), [&](HttpResult result) {
            if (result && result->body == "waited") {
                ++ok;
            }
            // Only the callback that brings left to zero fulfils the promise, so it is set once.
            if (--left == 0) {
                all_done.set_value();
            }
        });
    }
    // While every request waits in the server, the client side has added no
    // thread: only the server's connection threads are new.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // Polls every 5 ms, for up to 30 s, until the server has seen every request, so threads are
    // counted while all of them are pending.
    while (server_.request_count() < static_cast<std::size_t>(kRequests)
        && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(server_.request_count(), static_cast<std::size_t>(kRequests));
    // The upper bound allows one server thread per request plus 4 more.
    EXPECT_LE(thread_count(), before + kRequests + 4);
    EXPECT_GE(thread_count(), before + kRequests / 2); // the server's threads are counted
    ASSERT_EQ(all_done.get_future().wait_for(60s), std::future_status::ready);
    EXPECT_EQ(ok.load(), kRequests);
    // The runtime still has exactly the two workers it started with.
    EXPECT_EQ(runtime_.thread_count(), 2U);
}

TEST(AsyncRuntime, BlockOnSleepAndSpawn)
{
    Runtime runtime(2);
    const auto started = std::chrono::steady_clock::now();
    // block_on hands back the coroutine's 7 on this thread after the 50 ms sleep.
    const int value = runtime.block_on([]() -> asio::awaitable<int> {
        co_await orvo::net::async::sleep_for(50ms);
        co_return 7;
    }());
    EXPECT_EQ(value, 7);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 50ms);

    std::promise<int> spawned;
    // A coroutine lambda must not capture: its captures die with the lambda.
    runtime.spawn([](std::promise<int>& promise) -> asio::awaitable<void> {
        co_await orvo::net::async::sleep_for(1ms);
        promise.set_value(3);
    }(spawned));
    auto future = spawned.get_future();
    ASSERT_EQ(future.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(future.get(), 3);

    // The exception thrown inside the task comes back out of block_on.
    EXPECT_THROW(runtime.block_on([]() -> asio::awaitable<int> {
        throw std::runtime_error("boom");
        co_return 0;
    }()),
        std::runtime_error);
}

} // namespace

namespace {

using namespace asio::experimental::awaitable_operators;

TEST_F(AsyncHttp, ARequestLosingARaceWithATimerIsCancelled)
{
    // The client and request are taken by value, so the frame owns them. operator|| waits for the
    // first of the two to finish, cancels the other, and yields a variant whose index names the
    // winner (1 is the timer).
    auto race = [](HttpClient client, Request request) -> asio::awaitable<std::size_t> {
        auto outcome = co_await (client.send(std::move(request)) || orvo::net::async::sleep_for(100ms));
        co_return outcome.index();
    };
    const auto started = std::chrono::steady_clock::now();
    auto future = asio::co_spawn(runtime_.executor(), race(client_, get("/slow")), asio::use_future);
    ASSERT_EQ(future.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(future.get(), 1U) << "the timer wins";
    // Well under the 1500 ms reply delay, which shows the send was cancelled rather than awaited.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1400ms) << "the slow answer was not awaited";

    std::promise<HttpResult> cancelled;
    const auto transfer
        = client_.start(get("/slow"), [&](HttpResult result) { cancelled.set_value(std::move(result)); });
    client_.cancel(transfer);
    auto result = cancelled.get_future();
    ASSERT_EQ(result.wait_for(30s), std::future_status::ready);
    const auto answer = result.get();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message, orvo::net::async::kCancelledMessage);
}

} // namespace

namespace {

TEST(AsyncHttpLifetime, TransfersInFlightEndWithTheirOwner)
{
    LoopbackServer server(route);
    const Request slow {Method::Get, server.origin() + "/slow"};

    // The last copy of a client goes while its transfer waits for the server: the
    // transfer ends at once as cancelled, long before the answer would come.
    const auto until_asked = [&server](std::size_t count) {
        // Polls for up to 10 s until the server has recorded count requests to /slow. The final
        // equality also fails if more than count arrived.
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (server.requests_to("/slow").size() < count && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(2ms);
        }
        return server.requests_to("/slow").size() == count;
    };
    {
        Runtime runtime(1);
        std::promise<HttpResult> ended;
        std::chrono::steady_clock::time_point started;
        {
            // The only copy of the client lives in this block, so leaving it while the transfer
            // waits must end that transfer.
            const auto client = *HttpClient::create(runtime.executor());
            client.start(slow, [&](HttpResult result) { ended.set_value(std::move(result)); });
            ASSERT_TRUE(until_asked(1));
            started = std::chrono::steady_clock::now();
        }
        auto result = ended.get_future();
        ASSERT_EQ(result.wait_for(30s), std::future_status::ready);
        const auto answer = result.get();
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().message, orvo::net::async::kCancelledMessage);
        // Under 1000 ms, long before the 1500 ms reply would arrive.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1000ms);
    }

    // A task that holds the client and waits for its transfer when the runtime ends: the
    // task, the transfer and the client are released with the runtime, not kept alive by
    // one another to the end of the program.
    auto held = std::make_shared<int>(0);
    // The weak_ptr expires only once the task's frame, which holds the last shared_ptr, is
    // destroyed.
    const std::weak_ptr<int> watch = held;
    {
        Runtime runtime(1);
        auto client = *HttpClient::create(runtime.executor());
        // The client, request and shared_ptr are coroutine parameters, so the frame owns them and
        // frees them only when it is destroyed.
        runtime.spawn([](HttpClient client, Request request, std::shared_ptr<int>) -> asio::awaitable<void> {
            static_cast<void>(co_await client.send(std::move(request)));
        }(std::move(client), slow, std::move(held)));
        // Count 2, because the same server already recorded the /slow request from the block
        // above.
        ASSERT_TRUE(until_asked(2));
    }
    EXPECT_TRUE(watch.expired()) << "the waiting task outlived its runtime";
}

} // namespace
