// Every page kind against every way the video service fails, through the real fetch worker
// and the live backend against a stand-in service on loopback: each page ends in a failure
// that says what failed and why in the user's words, with Try again, a page that is partly
// there says which part is missing, and the status chip says what the failure tells of the
// service.

#include "app_test_support.hpp"
#include "fetch/backend_factory.hpp"
#include "fetch/fetch_worker.hpp"
#include "fetch_worker_harness.hpp"
#include "live_service_stub.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"
#include "screens_test_support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using lume_test::LiveServiceStub;
using Reply = LiveServiceStub::Reply;
using widgets::UiIntent;

// Short for the stalled service, so that its cases end soon; the other cases end by their own
// failure, which a loaded machine (or a sanitizer build, whose TLS handshakes alone take
// seconds) must reach well within its deadline.
constexpr std::chrono::milliseconds kStalledDeadline = 4s;
constexpr std::chrono::milliseconds kDeadline = 20s;

// A port on loopback that nothing listens on: bound once, then closed.
int closed_port()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// An HTTPS server on loopback whose certificate nobody trusts: `openssl s_server` with a
// certificate made for the test.
class UntrustedTlsServer {
public:
    UntrustedTlsServer()
    {
        const std::string cert = (folder_.path() / "cert.pem").string();
        const std::string key = (folder_.path() / "key.pem").string();
        if (run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                "-days", "1", "-subj", "/CN=127.0.0.1"})
            != 0) {
            return;
        }
        port_ = closed_port();
        pid_ = spawn({"openssl", "s_server", "-quiet", "-www", "-accept",
            "127.0.0.1:" + std::to_string(port_), "-cert", cert, "-key", key});
        // Ready once it takes connections.
        for (int i = 0; i < 500 && pid_ > 0; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<std::uint16_t>(port_));
            const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
            ::close(fd);
            if (up) {
                ready_ = true;
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
    }
    UntrustedTlsServer(const UntrustedTlsServer&) = delete;
    UntrustedTlsServer& operator=(const UntrustedTlsServer&) = delete;
    ~UntrustedTlsServer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    [[nodiscard]] bool ready() const { return ready_; }
    [[nodiscard]] std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }

private:
    static pid_t spawn(const std::vector<std::string>& arguments)
    {
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid = -1;
        }
        ::posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    static int run(const std::vector<std::string>& arguments)
    {
        const pid_t pid = spawn(arguments);
        int status = -1;
        if (pid > 0) {
            ::waitpid(pid, &status, 0);
        }
        return status;
    }

    orvo::testing::TempFolder folder_;
    pid_t pid_ = -1;
    int port_ = 0;
    bool ready_ = false;
};

enum class Failure {
    Refused,
    TimedOut,
    ServerError,
    LongRateLimit,
    Certificate,
    ConsentPage,
    Garbage,
    Forbidden
};

struct FailureCase {
    Failure failure;
    std::string name;
    std::string words; // what the page says of the cause
    std::string chip; // what the connection chip reads afterwards
    bool passing; // whether a feed or search reads "delayed" rather than failed (asking again may mend it)
};

const std::vector<FailureCase>& failure_cases()
{
    static const std::vector<FailureCase> cases {
        {Failure::Refused, "refused", "couldn't reach the video service", "Unreachable", true},
        {Failure::TimedOut, "timed out", "took too long to answer", "Not answering", true},
        {Failure::ServerError, "500", "ran into an error of its own", "Service error", true},
        {Failure::Forbidden, "403", "refused the request", "Refused", false},
        {Failure::LongRateLimit, "long 429", "is limiting requests", "Rate limited", true},
        {Failure::Certificate, "certificate", "certificate is not trusted", "Blocked: certificate", false},
        {Failure::ConsentPage, "consent page", "answered with its consent page instead of data",
            "Blocked: consent page", false},
        {Failure::Garbage, "garbage body", "answer couldn't be read", "Service error", false},
    };
    return cases;
}

// The stand-in's answer for the failure; none for the failures that are not an answer.
std::optional<Reply> failing_answer(Failure failure, lume_test::Gate& gate)
{
    switch (failure) {
    case Failure::TimedOut:
        gate.wait();
        return Reply {503, {}, "{}"};
    case Failure::ServerError:
        return Reply {500, {}, R"({"error":{"code":500,"message":"backend error"}})"};
    case Failure::Forbidden:
        return Reply {
            403, {}, R"({"error":{"code":403,"message":"The request is missing a valid tls key"}})"};
    case Failure::LongRateLimit:
        return Reply {429, {{"Retry-After", "3600"}}, R"({"error":{"code":429,"message":"slow down"}})"};
    case Failure::ConsentPage:
        return Reply {200, {{"Content-Type", "text/html; charset=utf-8"}},
            "<!DOCTYPE html><html><head><title>Before you continue</title></head><body><form "
            "action=\"https://consent.example/save\">We use cookies… Accept all</form></body></html>"};
    case Failure::Garbage:
        return Reply {200, {{"Content-Type", "application/json"}}, "\x1f\x8b garbage ]]"};
    case Failure::Refused:
    case Failure::Certificate:
        break;
    }
    return std::nullopt;
}

enum class Page { Home, Search, Channel, Playlist, Watch, Comments };

struct PageCase {
    Page page;
    std::string name;
};

constexpr std::string_view kVideo = "vidFail0001";
constexpr std::string_view kChannel = "UCfailingCreator0000001";
constexpr std::string_view kPlaylist = "PLfailingList";

// What the user saw before opening the page: a creator, a video of theirs and a playlist
// that the feed and a search had brought; nothing for Home, which lists its videos over a
// failure.
model::Library known_library(Page page)
{
    model::Library library = app_test::empty_library();
    if (page == Page::Home) {
        return library;
    }
    library.videos.push_back(app_test::video(std::string(kVideo), std::string(kChannel)));
    model::Channel creator;
    creator.id = kChannel;
    creator.name = "Failing Creator";
    library.channels.push_back(creator);
    model::Playlist list;
    list.id = kPlaylist;
    list.title = "A Failing Playlist";
    list.channel_name = "Failing Creator";
    list.video_ids = {"vidNotKnown1"};
    list.video_count = 12;
    library.playlists.push_back(list);
    return library;
}

// The stand-in service of one failure: the stub answers each API request with it (all but
// the video's own page, in the comments case), or the origin is a closed port or a server
// with an untrusted certificate.
class FailingService {
public:
    FailingService(Failure failure, Page page)
        : failure_(failure)
    {
        stub_.route([this, page](
                        std::string_view endpoint, const nlohmann::json& body) -> std::optional<Reply> {
            if (page == Page::Comments) {
                // Only the comments fail: the video's page is served, and there is no feed.
                if (endpoint != "next") {
                    return std::nullopt;
                }
                if (!body.contains("continuation")) {
                    auto watch = nlohmann::json::parse(LiveServiceStub::fixture("watch.json"));
                    watch["currentVideoEndpoint"]["watchEndpoint"]["videoId"] = body.value("video_id", "");
                    return Reply {200, {{"Content-Type", "application/json"}}, watch.dump()};
                }
            }
            return failing_answer(failure_, gate_);
        });
    }
    FailingService(const FailingService&) = delete;
    FailingService& operator=(const FailingService&) = delete;
    ~FailingService() { gate_.open(); }

    [[nodiscard]] bool ready() const { return failure_ != Failure::Certificate || tls_->ready(); }

    [[nodiscard]] skimmer::client::ClientSettings settings()
    {
        auto settings = stub_.settings();
        std::string origin;
        if (failure_ == Failure::Refused) {
            origin = "http://127.0.0.1:" + std::to_string(closed_port());
        } else if (failure_ == Failure::Certificate) {
            origin = tls_->origin();
        }
        if (!origin.empty()) {
            settings.origins = {origin, origin, origin, origin};
        }
        return settings;
    }

private:
    Failure failure_;
    lume_test::Gate gate_;
    LiveServiceStub stub_;
    std::unique_ptr<UntrustedTlsServer> tls_
        = failure_ == Failure::Certificate ? std::make_unique<UntrustedTlsServer>() : nullptr;
};

bool frames_until(app_test::AppHarness& harness, const std::function<bool()>& done, Clock::duration limit)
{
    const auto until = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
        harness.frame();
    }
    return true;
}

// Whether a text under the widget with the id contains `part`.
bool says(app_test::AppHarness& harness, std::string_view id, std::string_view part)
{
    auto* widget = harness.find(id);
    if (widget == nullptr) {
        return false;
    }
    for (const std::string& text : screens_test::texts(*widget)) {
        if (text.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string all_texts(app_test::AppHarness& harness)
{
    std::string out;
    for (const std::string& text : screens_test::texts(harness.driver().root())) {
        out += text + " | ";
    }
    return out;
}

TEST(AppFailures, EveryPageEndsInItsFailureWithWhyAndTryAgain)
{
    const std::vector<PageCase> pages {
        {Page::Home, "Home"},
        {Page::Search, "search"},
        {Page::Channel, "channel"},
        {Page::Playlist, "playlist"},
        {Page::Watch, "watch"},
        {Page::Comments, "comments"},
    };
    for (const FailureCase& failure : failure_cases()) {
        for (const PageCase& page : pages) {
            // The comments fail alone only where the video's own page can be served.
            if (page.page == Page::Comments
                && (failure.failure == Failure::Refused || failure.failure == Failure::Certificate)) {
                continue;
            }
            SCOPED_TRACE(page.name + " × " + failure.name);
            FailingService service(failure.failure, page.page);
            ASSERT_TRUE(service.ready()) << "the stand-in HTTPS server did not start (is openssl installed?)";
            const auto settings = service.settings();
            const auto deadline = failure.failure == Failure::TimedOut ? kStalledDeadline : kDeadline;
            auto harness = std::make_unique<app_test::AppHarness>(
                1280, 900,
                [&page](app::LumeApp& app) {
                    app.start_services();
                    app.with_library(known_library(page.page));
                    app.with_image_store(nullptr);
                },
                [&settings, deadline](app::LumeAppOptions& options) {
                    options.request_deadline = deadline;
                    options.start_fetch_worker = [settings, deadline] {
                        api::FetchWorkerSetup setup = lume_test::scripted_setup(std::nullopt, std::nullopt);
                        setup.scope = std::make_shared<backend::RequestScope>();
                        setup.backends.new_live
                            = api::standard_backend_factory(setup.endpoints, settings, setup.scope).new_live;
                        setup.request_deadline = deadline;
                        return api::spawn_fetch_worker(std::move(setup));
                    };
                });
            harness->frame();
            auto& app = harness->app();
            const auto& library = app.library();
            const auto bound = 3 * deadline;
            // Home asks for the feed at once; it fails first, whatever the page.
            ASSERT_TRUE(frames_until(
                *harness, [&] { return !library.trending_loading; }, bound));

            switch (page.page) {
            case Page::Home: {
                EXPECT_TRUE(says(
                    *harness, "error_state", failure.passing ? "Home refresh delayed" : "Home couldn't load"))
                    << all_texts(*harness);
                EXPECT_TRUE(says(*harness, "error_state", failure.words)) << all_texts(*harness);
                break;
            }
            case Page::Search: {
                harness->click("search_input");
                harness->type("teapot");
                harness->press(orvo_ui::input::Key::named(orvo_ui::input::NamedKey::Enter));
                ASSERT_TRUE(frames_until(
                    *harness, [&] { return !library.searching; }, bound));
                EXPECT_TRUE(
                    says(*harness, "error_state", failure.passing ? "Search delayed" : "Search failed"))
                    << all_texts(*harness);
                EXPECT_TRUE(says(*harness, "error_state", failure.words)) << all_texts(*harness);
                break;
            }
            case Page::Channel: {
                harness->intent(UiIntent {UiIntent::OpenCreator {std::string(kChannel)}});
                harness->frame();
                ASSERT_TRUE(frames_until(
                    *harness, [&] { return harness->find("channel_failure") != nullptr; }, bound))
                    << all_texts(*harness);
                // The creator known from before stays, and the missing uploads say why.
                EXPECT_TRUE(screens_test::has_text(harness->driver().root(), "Failing Creator"));
                EXPECT_TRUE(says(*harness, "channel_failure", "Couldn't load this channel's uploads"));
                EXPECT_TRUE(says(*harness, "channel_failure", failure.words)) << all_texts(*harness);
                break;
            }
            case Page::Playlist: {
                harness->intent(UiIntent {UiIntent::OpenPlaylist {std::string(kPlaylist)}});
                harness->frame();
                ASSERT_TRUE(frames_until(
                    *harness, [&] { return harness->find("error_state") != nullptr; }, bound))
                    << all_texts(*harness);
                EXPECT_TRUE(says(*harness, "error_state", "Couldn't load this playlist's videos"));
                EXPECT_TRUE(says(*harness, "error_state", failure.words)) << all_texts(*harness);
                EXPECT_FALSE(screens_test::has_text(harness->driver().root(), "Loading playlist…"));
                break;
            }
            case Page::Watch: {
                harness->intent(UiIntent {UiIntent::OpenVideo {std::string(kVideo)}});
                harness->frame();
                ASSERT_TRUE(frames_until(
                    *harness, [&] { return harness->find("watch_failure") != nullptr; }, bound))
                    << all_texts(*harness);
                EXPECT_TRUE(says(*harness, "watch_failure", failure.words)) << all_texts(*harness);
                // No count that was never loaded, and no other videos standing in for
                // the suggestions.
                EXPECT_TRUE(says(*harness, "like_btn", "—")) << all_texts(*harness);
                EXPECT_NE(harness->find("up_next_missing"), nullptr);
                break;
            }
            case Page::Comments: {
                harness->intent(UiIntent {UiIntent::OpenVideo {std::string(kVideo)}});
                harness->frame();
                ASSERT_TRUE(frames_until(
                    *harness, [&] { return harness->find("comments_failure") != nullptr; }, bound))
                    << all_texts(*harness);
                EXPECT_TRUE(says(*harness, "comments_failure", failure.words)) << all_texts(*harness);
                EXPECT_EQ(harness->find("watch_failure"), nullptr) << "the video's own page was served";
                break;
            }
            }
            EXPECT_TRUE(all_texts(*harness).find("Try again") != std::string::npos) << all_texts(*harness);
            EXPECT_TRUE(says(*harness, "connection_chip", failure.chip)) << all_texts(*harness);
            EXPECT_FALSE(library.searching);
        }
    }
}

} // namespace
