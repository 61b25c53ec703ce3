/*
 * Shared fixture for client tests: a manual clock, a log recorder, and a loopback HTTP server that
 * answers like the remote service, all combined by ClientTest. A test may install a route on the
 * stub to answer or stall chosen requests; anything the route declines gets the stub's default
 * replies. settings() points a client at the stub, the fake clock and an in-memory cache, and
 * run() drives a coroutine on the fixture's runtime to completion from the test thread.
 */
#pragma once

#include "orvo/net/async/runtime.hpp"
#include "orvo/net/testing/loopback_server.hpp"
#include "skimmer/client/logger.hpp"
#include "skimmer/client/query.hpp"
#include "skimmer/client/skimmer.hpp"

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace skimmer::tests {

using namespace std::chrono_literals;
using orvo::net::testing::RecordedRequest;
using orvo::net::testing::Reply;

// Time that moves only when told to, or by the waits it is asked for (which
// return at once and are recorded).
class FakeClock final : public util::Clock {
public:
    explicit FakeClock(util::DateTime start)
        : now_(start)
    { }

    [[nodiscard]] util::DateTime now() const override
    {
        std::lock_guard lock(mutex_);
        return now_;
    }

    // Never suspends: the duration is recorded and added to now(), so code that waits for a delay
    // sees that much time pass while the test does not actually wait.
    asio::awaitable<void> sleep(std::chrono::milliseconds duration) override
    {
        {
            std::lock_guard lock(mutex_);
            sleeps_.push_back(duration);
            now_ += duration;
        }
        co_return;
    }

    void advance(std::chrono::nanoseconds by)
    {
        std::lock_guard lock(mutex_);
        now_ += by;
    }

    [[nodiscard]] std::vector<std::chrono::milliseconds> sleeps() const
    {
        std::lock_guard lock(mutex_);
        return sleeps_;
    }

private:
    // Mutable so that the const readers can lock it; it guards the time and the sleep list against
    // runtime threads and the test thread.
    mutable std::mutex mutex_;
    util::DateTime now_; // guarded by mutex_
    std::vector<std::chrono::milliseconds> sleeps_; // guarded by mutex_
};

// Collects what the client logs while it lives.
class LogCapture {
public:
    struct Line {
        spdlog::level::level_enum level;
        std::string text;
    };

    LogCapture()
        : sink_(std::make_shared<Sink>())
    {
        client::logger().sinks().push_back(sink_);
        // Raising the level to trace lets debug lines through, and tests compare those lines
        // verbatim.
        client::logger().set_level(spdlog::level::trace);
    }
    ~LogCapture()
    {
        auto& sinks = client::logger().sinks();
        // Removes this capture's sink by pointer, so later logging no longer reaches it.
        std::erase(sinks, sink_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] std::vector<std::string> at(spdlog::level::level_enum level) const
    {
        std::vector<std::string> found;
        for (const auto& line : sink_->lines()) {
            if (line.level == level) {
                found.push_back(line.text);
            }
        }
        return found;
    }

private:
    class Sink final : public spdlog::sinks::base_sink<std::mutex> {
    public:
        std::vector<Line> lines()
        {
            // mutex_ is base_sink's own lock, which base_sink also holds around sink_it_, so this
            // copy cannot race a line being appended.
            std::lock_guard lock(mutex_);
            return lines_;
        }

    protected:
        void sink_it_(const spdlog::details::log_msg& message) override
        {
            // Stores the raw message text without the logger's pattern, so tests can compare
            // exactly what the client logged.
            lines_.push_back({message.level, std::string(message.payload.begin(), message.payload.end())});
        }
        void flush_() override { }

    private:
        std::vector<Line> lines_;
    };

    std::shared_ptr<Sink> sink_;
};

inline constexpr std::string_view kServiceVersion = "2.20250101.01.00";

// A stand-in for the service on loopback. The four origins are paths of one
// server: "/www", "/music", "/m" and "/api". Unless a test routes a request
// itself, the music start page hands out visitor data in a cookie and the
// service-worker scripts carry `kServiceVersion`.
class ServiceStub {
public:
    using Route = std::function<std::optional<Reply>(const RecordedRequest&)>;

    ServiceStub()
        : server_([this](const RecordedRequest& request) { return answer(request); })
    { }

    void route(Route route)
    {
        std::lock_guard lock(mutex_);
        route_ = std::move(route);
    }

    [[nodiscard]] client::Origins origins() const
    {
        const std::string base = server_.origin();
        return {base + "/www", base + "/music", base + "/m", base + "/api"};
    }

    orvo::net::testing::LoopbackServer& server() { return server_; }

    [[nodiscard]] std::vector<RecordedRequest> api_requests() const
    {
        std::vector<RecordedRequest> found;
        for (auto& request : server_.requests()) {
            if (request.target.find("/youtubei/v1/") != std::string::npos) {
                found.push_back(std::move(request));
            }
        }
        return found;
    }

private:
    Reply answer(const RecordedRequest& request)
    {
        // The route is copied under the lock and called outside it. A route that blocks, as tests
        // do to stall a lookup, therefore neither delays other requests nor prevents a new route
        // from being set.
        Route route;
        {
            std::lock_guard lock(mutex_);
            route = route_;
        }
        if (route) {
            if (auto reply = route(request)) {
                return *reply;
            }
        }
        if (request.method == "GET" && request.target == "/music") {
            // Each visit to the music start page gets a cookie value numbered by the visitor
            // counter, so successive visitors receive different data.
            const int n = ++visitors_;
            return {200,
                {{"Set-Cookie", "__Secure-YEC=CgtWaXNpdG9y" + std::to_string(n) + "; path=/; Secure"}},
                "<html>"};
        }
        // Matches the script path under any of the four origins.
        if (request.target.ends_with("/sw.js")) {
            return {200, {},
                "var c={\"INNERTUBE_CONTEXT_CLIENT_VERSION\":\"" + std::string(kServiceVersion) + "\"};"};
        }
        return {404, {}, "not here"};
    }

    // Declared before server_, so these members exist before it starts answering and are destroyed
    // only after it.
    std::mutex mutex_;
    Route route_; // guarded by mutex_
    std::atomic<int> visitors_ {0};
    orvo::net::testing::LoopbackServer server_;
};

// A fixed start instant, so times formatted into cache documents are the same on every run.
inline util::DateTime test_start()
{
    return util::DateTime(std::chrono::sys_days(std::chrono::year(2026) / 12 / 14)) + 10h;
}

class ClientTest : public ::testing::Test {
protected:
    ClientTest()
        : clock_(std::make_shared<FakeClock>(test_start()))
        , storage_(std::make_shared<client::MemoryCacheStorage>())
    { }

    [[nodiscard]] client::ClientSettings settings() const
    {
        client::ClientSettings settings;
        settings.origins = stub_.origins();
        settings.clock = clock_;
        settings.cache_storage = storage_;
        settings.request_timeout = 10s;
        return settings;
    }

    client::Skimmer make_client(client::ClientSettings settings)
    {
        auto made = client::Skimmer::create(runtime_.executor(), std::move(settings));
        EXPECT_TRUE(made);
        return *made;
    }

    client::Skimmer make_client() { return make_client(settings()); }

    template<class T> T run(asio::awaitable<T> task)
    {
        auto future = asio::co_spawn(runtime_.executor(), std::move(task), asio::use_future);
        // A task still running after 60 seconds aborts the process; otherwise future.get() would
        // block the test binary forever.
        if (future.wait_for(60s) != std::future_status::ready) {
            ADD_FAILURE() << "the task did not finish";
            std::abort();
        }
        return future.get();
    }

    [[nodiscard]] nlohmann::json cache_document() const
    {
        const auto text = storage_->text();
        // Parses what the client last stored, or gives a null JSON value when nothing was stored.
        return text ? nlohmann::json::parse(*text) : nlohmann::json();
    }

    // log_ is declared first, so it is destroyed last and still captures what is logged while the
    // runtime and stub shut down; runtime_ comes after stub_ and so is destroyed before it.
    LogCapture log_;
    ServiceStub stub_;
    orvo::net::async::Runtime runtime_ {2};
    std::shared_ptr<FakeClock> clock_;
    std::shared_ptr<client::MemoryCacheStorage> storage_;
};

} // namespace skimmer::tests
