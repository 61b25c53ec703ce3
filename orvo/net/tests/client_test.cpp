/*
 * Exercises the blocking HTTP client against a cpp-httplib server in the fixture, whose routes
 * each provoke one behaviour: duplicate headers, chosen statuses, echoed request headers and
 * query, redirect chains, oversized fixed and chunked bodies, and an answer held back until
 * TearDown. Each test builds a client, makes a request and checks either the response or the kind
 * of its error. The last test runs in a forked child that isolates itself behind a silent name
 * server, and reports back through a pipe and its exit status.
 */
#include "orvo/net/http/client_builder.hpp"
#include "orvo/net/testing/silent_name_server.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace http = orvo::net::http;
using http::ErrorKind;

// A cpp-httplib server on a free loopback port, serving in a background thread
// for the lifetime of the fixture.
class HttpClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The two set_header calls differ only in case, so the response carries two X-Custom
        // lines; the first test expects get_all to return both.
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Custom", "one");
            res.set_header("x-custom", "two");
            res.set_content("hello body", "text/plain");
        });
        // The status is taken from the path, so /status/404 answers 404 with a body.
        server_.Get("/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("status body", "text/plain");
        });
        // Writes one line per listed header, "-" when absent, then one line per decoded query
        // parameter, so a test can compare the whole text.
        server_.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
            std::string text;
            for (const char* name : {"User-Agent", "Range", "X-Client", "X-Call", "Accept"}) {
                text += std::string(name) + "=" + (req.has_header(name) ? req.get_header_value(name) : "-")
                    + "\n";
            }
            // req.params is a multimap ordered by key, which is why "categories" precedes
            // "videoID" in the expected body.
            for (const auto& [key, value] : req.params) {
                text += "param " + key + "=" + value + "\n";
            }
            res.set_content(text, "text/plain");
        });
        // Each hop lowers the number by one: /redirect/2 goes to /redirect/1, then /redirect/0,
        // then /hello.
        server_.Get("/redirect/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            const int left = std::stoi(req.matches[1]);
            res.set_redirect(left == 0 ? "/hello" : "/redirect/" + std::to_string(left - 1));
        });
        server_.Get("/to-file",
            [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/passwd"); });
        server_.Get("/bytes/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "application/octet-stream");
        });
        server_.Get("/chunked/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            // No Content-Length: only the running count can stop an oversized body.
            const std::size_t total = std::stoul(req.matches[1]);
            // Pieces are at most 4096 bytes: /chunked/100000 sends 24 full pieces and a last one
            // of 1696, then signals done.
            res.set_chunked_content_provider("application/octet-stream",
                [total, sent = std::size_t {0}](std::size_t, httplib::DataSink& sink) mutable {
                    const std::string piece(std::min<std::size_t>(4096, total - sent), 'y');
                    sent += piece.size();
                    // A failed write means the client stopped reading, so the provider gives up.
                    if (!sink.write(piece.data(), piece.size())) {
                        return false;
                    }
                    if (sent >= total) {
                        sink.done();
                    }
                    return true;
                });
        });
        // Holds the answer until TearDown sets release_ or five seconds pass, which outlasts the
        // 300 ms client timeout in SlowAnswerTimesOut.
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            released_.wait_for(lock, 5s, [this] { return release_; });
            res.set_content("late", "text/plain");
        });
        // Binding before the thread starts gives the port at once, so url() is valid as soon as
        // SetUp returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() is ignored until the accept loop runs, so a quick test must not
        // reach TearDown before that.
        for (int i = 0; i < 500 && !server_.is_running(); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_TRUE(server_.is_running());
    }

    // Releasing /slow first lets its handler return, so stop() and the join below are not held
    // back by a request still waiting.
    void TearDown() override
    {
        {
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
        server_.stop();
        thread_.join();
    }

    [[nodiscard]] std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // The user agent given here is what /echo reports back in
    // SendsUserAgentClientHeadersCallHeadersAndQuery.
    static http::Client client(std::chrono::milliseconds timeout = 5s)
    {
        auto built = http::blocking_client().user_agent("lume/0.1 (+orvo)").timeout(timeout).build();
        EXPECT_TRUE(built);
        return *built;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false; // guarded by mutex_
};

TEST_F(HttpClient, AnswersStatusHeadersBodyAndFinalUrl)
{
    const auto response = client().get(url("/hello"));
    ASSERT_TRUE(response) << response.error().message;
    EXPECT_EQ(response->status, 200);
    EXPECT_TRUE(response->is_success());
    EXPECT_EQ(response->body, "hello body");
    EXPECT_EQ(response->final_url, url("/hello"));
    EXPECT_EQ(response->headers.get("content-type"), "text/plain");
    // "hello body" is ten bytes; the upper-case name still finds the header because lookups ignore
    // case.
    EXPECT_EQ(response->headers.get("CONTENT-LENGTH"), "10");
    EXPECT_EQ(response->headers.get_all("X-CUSTOM").size(), 2U);
    EXPECT_EQ(response->headers.get("x-missing"), std::nullopt);
}

TEST_F(HttpClient, ErrorStatusesAreAnswersWithTheirBodies)
{
    // 204 and 206 count as success, while 404, 500 and 503 come back as responses with
    // is_success() false rather than as errors.
    for (const int status : {204, 206, 404, 500, 503}) {
        const auto response = client().get(url("/status/" + std::to_string(status)));
        ASSERT_TRUE(response) << status;
        EXPECT_EQ(response->status, status);
        EXPECT_EQ(response->is_success(), status < 300);
    }
}

TEST_F(HttpClient, SendsUserAgentClientHeadersCallHeadersAndQuery)
{
    auto built = http::blocking_client()
                     .user_agent("lume/0.1 (+orvo)")
                     .header("X-Client", "from-client")
                     .header("Accept", "text/plain")
                     .build();
    ASSERT_TRUE(built);
    http::GetOptions options;
    // "accept" here and "Accept" on the client differ only in case, and the expected body shows
    // the call's value replacing the client's.
    options.headers = {{"Range", "bytes=0-2047"}, {"X-Call", "from-call"}, {"accept", "application/json"}};
    // The values hold spaces, '&', '=' and quotes; the server decoding them back unchanged shows
    // they were encoded on the way out.
    options.query = {{"videoID", "a b&c=d"}, {"categories", "[\"sponsor\",\"intro\"]"}};
    const auto response = built->get(url("/echo"), options);
    ASSERT_TRUE(response) << response.error().message;
    EXPECT_EQ(response->body,
        "User-Agent=lume/0.1 (+orvo)\n"
        "Range=bytes=0-2047\n"
        "X-Client=from-client\n"
        "X-Call=from-call\n"
        "Accept=application/json\n"
        "param categories=[\"sponsor\",\"intro\"]\n"
        "param videoID=a b&c=d\n");
}

TEST_F(HttpClient, FollowsRedirectsWithinTheLimit)
{
    auto built = http::blocking_client().max_redirects(3).build();
    ASSERT_TRUE(built);
    const auto within = built->get(url("/redirect/2")); // three hops in all
    ASSERT_TRUE(within) << within.error().message;
    EXPECT_EQ(within->status, 200);
    EXPECT_EQ(within->body, "hello body");
    EXPECT_EQ(within->final_url, url("/hello"));
    EXPECT_EQ(within->headers.get("x-custom"), "one"); // the final response's headers only
    EXPECT_EQ(within->headers.get("location"), std::nullopt);

    // /redirect/3 needs four hops, one more than the limit of three, so the request fails instead
    // of returning the last redirect.
    const auto beyond = built->get(url("/redirect/3"));
    ASSERT_FALSE(beyond);
    EXPECT_EQ(beyond.error().kind, ErrorKind::Protocol);
}

TEST_F(HttpClient, RefusesSchemesOtherThanHttpAndHttps)
{
    // Each address lacks an http or https scheme, the empty string included, and must be refused
    // before any connection.
    for (const std::string address : {"file:///etc/passwd", "ftp://127.0.0.1/", "gopher://127.0.0.1/",
             "not a url", "127.0.0.1/hello", ""}) {
        const auto response = client().get(address);
        ASSERT_FALSE(response) << address;
        EXPECT_EQ(response.error().kind, ErrorKind::InvalidUrl)
            << address << ": " << response.error().message;
    }
    // The same file scheme reached through a redirect is reported as Protocol, since the server
    // sent it rather than the caller.
    const auto redirected = client().get(url("/to-file"));
    ASSERT_FALSE(redirected);
    EXPECT_EQ(redirected.error().kind, ErrorKind::Protocol) << redirected.error().message;
}

TEST_F(HttpClient, BodyOverTheCapIsAnError)
{
    http::GetOptions options;
    options.body_limit = 2048;
    struct Case {
        std::string path;
        bool fits;
    };
    // The limit is inclusive: 2048 bytes pass and 2049 fail, for a sized body and for a chunked
    // one alike.
    const Case cases[] = {
        {"/bytes/2048", true}, {"/bytes/2049", false}, {"/chunked/2048", true}, {"/chunked/100000", false}};
    for (const auto& c : cases) {
        const auto response = client().get(url(c.path), options);
        ASSERT_EQ(response.has_value(), c.fits) << c.path;
        if (c.fits) {
            EXPECT_EQ(response->body.size(), 2048U);
        } else {
            EXPECT_EQ(response.error().kind, ErrorKind::TooLarge)
                << c.path << ": " << response.error().message;
        }
    }
}

TEST_F(HttpClient, DefaultCapIsAFewMebibytes)
{
    // A body exactly at the default limit succeeds and one byte more fails.
    EXPECT_TRUE(client().get(url("/bytes/" + std::to_string(http::kDefaultBodyLimit))));
    const auto over = client().get(url("/bytes/" + std::to_string(http::kDefaultBodyLimit + 1)));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind, ErrorKind::TooLarge);
}

TEST_F(HttpClient, SlowAnswerTimesOut)
{
    const auto response = client(300ms).get(url("/slow"));
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, ErrorKind::Timeout) << response.error().message;
}

TEST_F(HttpClient, RefusedConnectionIsAConnectionError)
{
    // A port that was just free and has no listener.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    const auto response = client().get("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, ErrorKind::Connection) << response.error().message;
}

TEST_F(HttpClient, MalformedHeadersAreRefused)
{
    // Header values with CR or LF and names with spaces make build() fail; the same value given
    // per call fails the request with Other.
    EXPECT_FALSE(http::blocking_client().header("X-Bad", "a\r\nInjected: yes").build());
    EXPECT_FALSE(http::blocking_client().header("Bad Name", "v").build());
    EXPECT_FALSE(http::blocking_client().user_agent("agent\nInjected: yes").build());
    http::GetOptions options;
    options.headers = {{"X-Bad", "a\nInjected: yes"}};
    const auto response = client().get(url("/echo"), options);
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, ErrorKind::Other);
}

TEST_F(HttpClient, OneClientServesSeveralThreads)
{
    // Six threads making ten requests each through one shared client must yield all 60 answers.
    const auto shared = client();
    std::vector<std::thread> threads;
    std::atomic<int> answered {0};
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                const auto response = shared.get(url("/hello"));
                if (response && response->body == "hello body") {
                    ++answered;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(answered, 60);
}

// A stop ends a request at once even while its host name is still being looked up: the
// picture loaders are stopped that way when the program ends, and a name server that
// does not answer must not hold the exit for its time-out.
TEST(HttpClientStop, EndsARequestWaitingForItsNameLookup)
{
    // The isolation changes the whole process and needs one thread, so it runs in a forked child,
    // which has only the forking thread, and reports through the pipe.
    const orvo::testing::TempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string folder = temp.path().string();
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        // std::_Exit ends the child without running atexit handlers or destructors, so nothing of
        // the test framework runs again in it.
        const auto tell = [&](int status, const std::string& text) {
            static_cast<void>(::write(report[1], text.data(), text.size()));
            std::_Exit(status);
        };
        std::string why;
        if (!orvo::net::testing::isolate_behind_a_silent_name_server(folder, why)) {
            // Status 77 tells the parent to skip the test rather than fail it when namespaces are
            // refused.
            tell(77, why);
        }
        std::stop_source stop;
        // The 20 second timeout exceeds both the two-second bound and the resolver's wait, so only
        // the stop can end the request in time.
        auto built = http::blocking_client().timeout(20s).stop_with(stop.get_token()).build();
        if (!built) {
            tell(1, "the client could not be built");
        }
        // The stop comes 300 ms in, while the lookup is still waiting on the silent server.
        std::thread stopper([&stop] {
            std::this_thread::sleep_for(300ms);
            stop.request_stop();
        });
        const auto started = std::chrono::steady_clock::now();
        const auto response = built->get("http://pictures.silent-name.test/a.jpg");
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        stopper.join();
        const std::string outcome = response ? "an answer" : response.error().message;
        // A request ended by the stop takes about 300 ms; one that runs into the resolver's wait
        // takes several seconds and fails the bound.
        tell(took < 2s ? 0 : 1, "ended after " + std::to_string(took.count()) + " ms with " + outcome);
    }
    ::close(report[1]);
    std::string text;
    char buffer[256];
    // The read reaches end of file only once the child exits, because the parent has closed its
    // own write end.
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, std::size_t(got));
    }
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    if (WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << text;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    // The child's report is kept as a test property and printed, so the time it took shows in the
    // output.
    RecordProperty("stop_during_lookup", text);
    std::printf("%s\n", text.c_str());
}

} // namespace
