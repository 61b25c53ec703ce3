// Ends the program while work is in flight on the threads it owns, as quitting the window
// does, so that the sanitizer build sees the whole way out: community lookups whose server
// never answers, name lookups that a silent name server holds (their owner left behind as the
// device-sync worker is), and a stream stopped while its server has not answered. The program
// must end with status 0 (a sanitizer report changes it) and the lookups' owner at once.
// Exits with 77 when the process may not have namespaces of its own (1 under CI=true).
#include "fetch/community_lookups.hpp"
#include "orvo/media/media_engine.hpp"
#include "orvo/net/testing/silent_name_server.hpp"
#include "orvo/runtime/channel/channel.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"
#include "orvo/runtime/worker_thread.hpp"
#include "sync/transport/host_resolver.hpp"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

int failed(const char* what)
{
    std::fprintf(stderr, "exit in flight: %s\n", what);
    return 1;
}

// The threads of this process named `name`.
int threads_named(std::string_view name)
{
    int count = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        std::getline(comm, line);
        count += line == name ? 1 : 0;
    }
    return count;
}

// Whether `done` holds within `limit`, looking again every few milliseconds.
bool within(std::chrono::milliseconds limit, const std::function<bool()>& done)
{
    const auto due = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > due) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A loopback server that takes connections and never answers them.
struct SilentServer {
    int listener = -1;
    int port = 0;
    std::vector<int> taken;

    bool start()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(listener, 64) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return false;
        }
        port = ntohs(address.sin_port);
        return true;
    }

    // Takes the connections waiting; answers how many it has taken in all.
    std::size_t take()
    {
        pollfd waiting {listener, POLLIN, 0};
        while (::poll(&waiting, 1, 0) > 0) {
            const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) {
                break;
            }
            taken.push_back(connection);
        }
        return taken.size();
    }

    [[nodiscard]] std::string origin() const { return "http://127.0.0.1:" + std::to_string(port); }
};

} // namespace

int main()
{
    const orvo::testing::TempFolder folder;
    std::string why;
    if (folder.path().empty()
        || !orvo::net::testing::isolate_behind_a_silent_name_server(folder.path().string(), why)) {
        std::fprintf(stderr, "exit in flight: skipped: %s\n", why.c_str());
        const char* ci = std::getenv("CI");
        return ci != nullptr && std::string_view(ci) == "true" ? 1 : 77;
    }
    SilentServer server;
    if (!server.start()) {
        return failed("no loopback server");
    }

    // Community lookups: three transfers under way, the rest waiting for a thread. Ending their
    // owner (as the fetch session ends) stops the transfers rather than waiting out the time-out.
    {
        auto [replies, replies_in] = orvo::channel::bounded<api::FetchReply>(128);
        model::ServiceEndpoints endpoints;
        endpoints.sponsorblock = server.origin();
        endpoints.dearrow_thumbnails = server.origin();
        endpoints.return_youtube_dislike = server.origin();
        auto lookups = api::CommunityLookups::start(replies, endpoints, 60s);
        if (!lookups) {
            return failed("the community lookups did not start");
        }
        for (int video = 0; video < 5; ++video) {
            lookups->enrich("video-" + std::to_string(video), static_cast<std::uint64_t>(video + 1), {});
        }
        if (!within(30s, [&] { return server.take() >= api::CommunityLookups::kThreads; })) {
            return failed("the community lookups did not reach the server");
        }
        const auto ending = Clock::now();
        lookups.reset();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - ending);
        std::printf("figure: community lookups ended with their transfers under way in %lld ms\n",
            static_cast<long long>(took.count()));
        if (took >= 30s) {
            return failed("ending the community lookups waited for their transfers");
        }
        if (threads_named("lume-community") != 0) {
            return failed("a community lookup thread outlived its owner");
        }
    }

    // Name lookups held by the silent name server, on a worker that is left to end with the
    // program, as the device-sync worker is when a peer's lookup outlasts its wait.
    auto resolving = orvo::spawn_worker_thread("exit-check-sync", [] {
        device_sync::transport::HostResolver resolver;
        for (int peer = 0; peer < 4; ++peer) {
            static_cast<void>(
                resolver.resolve("peer-" + std::to_string(peer) + ".silent-name.test", 12315, Clock::now()));
        }
        static_cast<void>(resolver.resolve("last.silent-name.test", 12315, Clock::now() + 120s));
    });
    if (!resolving) {
        return failed("the resolving worker did not start");
    }
    if (!within(30s, [] { return threads_named("lume-resolve") == 5; })) {
        return failed("the name lookups did not start");
    }
    if ((*resolving)->join_within(100ms)) {
        return failed("a name lookup answered from a silent name server");
    }

    // A stream dropped while its server has not answered: the stop thread holds its pipeline.
    {
        auto engine = orvo::media::MediaEngine::create({.audio = orvo::media::AudioOutput::Silent});
        if (!engine) {
            return failed("no media engine");
        }
        if (!engine->open(orvo::media::MediaSource::from_url(server.origin() + "/first.webm"))) {
            return failed("the first stream did not open");
        }
        engine->play();
        const std::size_t before = server.taken.size();
        if (!within(30s, [&] { return server.take() > before; })) {
            return failed("the first stream did not reach the server");
        }
        if (!engine->open(orvo::media::MediaSource::from_url(server.origin() + "/second.webm"))) {
            return failed("the second stream did not open");
        }
        if (!within(30s, [] { return threads_named("orvo-media-stop") == 1; })) {
            return failed("no stop thread took the first stream");
        }
    }
    std::printf("figure: threads at the end: %d resolving names, %d stopping streams\n",
        threads_named("lume-resolve"), threads_named("orvo-media-stop"));
    return 0;
}
