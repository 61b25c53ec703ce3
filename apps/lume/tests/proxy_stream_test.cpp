/*
 * Tests the proxy backend's instance list, the address it asks each instance for, and its search
 * for a playable stream. resolve_stream tries formats 22 then 18 on each instance in turn, until
 * one answers with video bytes or a limit or stop ends the search. The StreamProxy fixture runs
 * one loopback server that stands in for several instances by path prefix. It answers each
 * instance/itag pair from the replies_ table and records every Range and User-Agent header. With
 * the server's own request log, tests can check the order of attempts and where the search
 * stopped.
 */
#include "backend/proxy.hpp"
#include "loopback_server.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <map>
#include <stop_token>
#include <thread>

namespace {

using namespace std::chrono_literals;
using backend::proxy::ProxyStream;

TEST(ProxyInstances, EnvironmentListComesFirstTrimmed)
{
    model::ServiceEndpoints endpoints;
    endpoints.invidious_instances = {"https://built-in-1.test", "https://built-in-2.test"};

    ::unsetenv("ORVO_LUME_INVIDIOUS");
    EXPECT_EQ(backend::proxy::instances(endpoints), endpoints.invidious_instances);

    ::setenv("ORVO_LUME_INVIDIOUS", "  https://a.test ,, \t,https://b.test/ ", 1);
    const auto list = backend::proxy::instances(endpoints);
    ::unsetenv("ORVO_LUME_INVIDIOUS");
    EXPECT_EQ(list,
        (std::vector<std::string> {
            "https://a.test", "https://b.test/", "https://built-in-1.test", "https://built-in-2.test"}));
    // Called with no endpoints (the variable unset again), the list has six entries.
    EXPECT_EQ(backend::proxy::instances().size(), 6U);
}

TEST(ProxyUrl, TrailingSlashesDropAndIdIsEncoded)
{
    // Every trailing slash is stripped before the path is added, so "//" gives the same address as
    // none.
    EXPECT_EQ(backend::proxy::latest_version_url("https://inv.test//", "dQw4w9WgXcQ", 22),
        "https://inv.test/latest_version?id=dQw4w9WgXcQ&itag=22&local=true");
    EXPECT_EQ(backend::proxy::latest_version_url("https://inv.test", "dQw4w9WgXcQ", 22),
        backend::proxy::latest_version_url("https://inv.test/", "dQw4w9WgXcQ", 22));
    // The id is percent-encoded, so "a&itag=1#/x" becomes "a%26itag%3D1%23%2Fx" and cannot add a
    // parameter or a fragment.
    EXPECT_EQ(backend::proxy::latest_version_url("https://inv.test", "a&itag=1#/x", 18),
        "https://inv.test/latest_version?id=a%26itag%3D1%23%2Fx&itag=18&local=true");
}

// Several instances on one loopback server, each under its own path prefix, answering
// per itag from a table.
class StreamProxy : public ::testing::Test {
protected:
    enum class Reply { Bytes, NotFound, Empty, HtmlPage, Hang };

    void SetUp() override
    {
        // The regex captures the instance name, and the table key is "name/itag":
        // "/one/latest_version" with itag 22 looks up "one/22". A key not in the table answers
        // 404.
        server_.http().Get(
            R"(/(\w+)/latest_version)", [this](const httplib::Request& request, httplib::Response& response) {
                {
                    // Handlers run on server threads, so the headers are recorded under mutex_.
                    const std::lock_guard lock(mutex_);
                    ranges_.push_back(request.get_header_value("Range"));
                    agents_.push_back(request.get_header_value("User-Agent"));
                }
                const auto found
                    = replies_.find(request.matches[1].str() + "/" + request.get_param_value("itag"));
                switch (found == replies_.end() ? Reply::NotFound : found->second) {
                case Reply::Bytes:
                    // Served whole, but httplib cuts it to the requested range with a 206.
                    response.set_content(std::string(5000, 'm'), "video/mp4");
                    break;
                case Reply::NotFound:
                    response.status = 404;
                    response.set_content("no such format", "text/plain");
                    break;
                // A success status with no body.
                case Reply::Empty:
                    response.status = 200;
                    break;
                // An HTML error page under a binary content type, so the content type alone cannot
                // reject it.
                case Reply::HtmlPage:
                    response.set_content(
                        "<!DOCTYPE html><html><body>Error</body></html>", "application/octet-stream");
                    break;
                case Reply::Hang:
                    // Holds the request until the server stops, or for at most 10 s.
                    server_.hang();
                    response.set_content("late", "video/mp4");
                    break;
                }
            });
        server_.start();
    }

    [[nodiscard]] std::string instance(std::string_view name) const
    {
        return server_.base() + "/" + std::string(name);
    }

    [[nodiscard]] std::vector<std::string> asked() const
    {
        std::vector<std::string> paths;
        // Turns a recorded line into its path and the two characters after "itag=":
        // "/one/latest_version?id=vid&itag=22&local=true" becomes "/one/latest_version 22".
        for (const std::string& line : server_.requests()) {
            paths.push_back(line.substr(0, line.find('?')) + " " + line.substr(line.find("itag=") + 5, 2));
        }
        return paths;
    }

    lume_test::LoopbackServer server_;
    std::map<std::string, Reply> replies_;
    std::mutex mutex_;
    std::vector<std::string> ranges_; // guarded by mutex_
    std::vector<std::string> agents_; // guarded by mutex_
};

TEST_F(StreamProxy, FirstFormatServingBytesWins)
{
    replies_["one/22"] = Reply::Bytes;
    const auto stream = backend::proxy::resolve_stream("vid", std::vector {instance("one")});
    ASSERT_TRUE(stream.has_value());
    EXPECT_EQ(*stream,
        (ProxyStream {"vid", instance("one") + "/latest_version?id=vid&itag=22&local=true",
            R"(video/mp4; codecs="avc1.64001F, mp4a.40.2")", "720p", 22, true}));
    const std::lock_guard lock(mutex_);
    // The probe asks for the first 2048 bytes only, in a single request.
    EXPECT_EQ(ranges_, std::vector<std::string> {"bytes=0-2047"});
    EXPECT_EQ(agents_.at(0),
        "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36");
}

TEST_F(StreamProxy, FailedAttemptsMoveOnToTheNextFormatThenInstance)
{
    replies_["one/22"] = Reply::NotFound;
    replies_["one/18"] = Reply::Empty;
    replies_["two/22"] = Reply::HtmlPage;
    replies_["two/18"] = Reply::Bytes;
    const auto stream = backend::proxy::resolve_stream("vid", std::vector {instance("one"), instance("two")});
    ASSERT_TRUE(stream.has_value());
    EXPECT_EQ(stream->quality, "360p");
    EXPECT_EQ(stream->itag, 18U);
    EXPECT_EQ(stream->mime_type, R"(video/mp4; codecs="avc1.42001E, mp4a.40.2")");
    EXPECT_EQ(stream->url, instance("two") + "/latest_version?id=vid&itag=18&local=true");
    // Each instance is tried with 22 and then 18 before the next instance. A 404, an empty body
    // and an HTML page all count as failures.
    EXPECT_EQ(asked(),
        (std::vector<std::string> {"/one/latest_version 22", "/one/latest_version 18",
            "/two/latest_version 22", "/two/latest_version 18"}));
}

TEST_F(StreamProxy, NothingServedAnswersNone)
{
    replies_["one/22"] = Reply::Empty;
    // The entry with another scheme and the closed port 1 fail too, and so does an empty list.
    const std::vector<std::string> list {instance("one"), "ftp://127.0.0.1:1", "http://127.0.0.1:1"};
    EXPECT_EQ(backend::proxy::resolve_stream("vid", list), std::nullopt);
    EXPECT_EQ(backend::proxy::resolve_stream("vid", {}), std::nullopt);
}

TEST_F(StreamProxy, DeadlineStopsBeforeTheNextInstance)
{
    replies_["slow/22"] = Reply::Hang;
    replies_["slow/18"] = Reply::Hang;
    replies_["fast/22"] = Reply::Bytes;
    // Each attempt on "slow" hangs until its 200 ms timeout. The 300 ms deadline runs out before
    // "fast" can be asked.
    const backend::proxy::ProbeLimits limits {.attempt_timeout = 200ms, .deadline = 300ms};
    EXPECT_EQ(backend::proxy::resolve_stream("vid", std::vector {instance("slow"), instance("fast")}, limits),
        std::nullopt);
    // Stopping releases the hanging handlers before the request log is read.
    server_.stop();
    for (const std::string& path : asked()) {
        EXPECT_TRUE(path.starts_with("/slow/")) << path;
    }
}

TEST_F(StreamProxy, AStopEndsTheAttemptUnderWayAndAsksNoOther)
{
    replies_["slow/22"] = Reply::Hang;
    replies_["fast/22"] = Reply::Bytes;
    std::stop_source stop;
    // Far longer than the bound below: only the stop can end the search in time.
    backend::proxy::ProbeLimits limits {.attempt_timeout = 20s, .deadline = 60s};
    limits.stop = stop.get_token();
    // The search runs on another thread, so the test can stop it in the middle of an attempt.
    auto found = std::async(std::launch::async, [&] {
        return backend::proxy::resolve_stream(
            "vid", std::vector {instance("slow"), instance("fast")}, limits);
    });
    const auto until = std::chrono::steady_clock::now() + 5s;
    // Waits, for at most 5 s, until the first request arrives, so the stop lands during the
    // hanging slow/22 attempt.
    while (server_.requests().empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_EQ(server_.requests().size(), 1U) << "the search never reached the instance";
    const auto stopped = std::chrono::steady_clock::now();
    stop.request_stop();
    // The bound leaves room for libcurl's once-a-second look at the stop.
    ASSERT_EQ(found.wait_for(3s), std::future_status::ready) << "the stopped search went on";
    EXPECT_EQ(found.get(), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 3s);
    server_.stop();
    // Exactly one request was made: neither slow/18 nor "fast" was tried after the stop.
    EXPECT_EQ(asked(), std::vector<std::string> {"/slow/latest_version 22"});
}

} // namespace
