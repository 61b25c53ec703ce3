// The video player on the real engine against stream servers on 127.0.0.1 that fail in
// each way a network does. The frame loop is idle: a frame runs only when something wakes
// it or at the player's own deadline, never on a timer of the test's, and no input comes.
// Whatever the stream does must reach the screen that way.

#include "orvo/runtime/bounded_command.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"
#include "orvo/ui/launch/frame_driver.hpp"
#include "orvo/ui/widget/video_player.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace orvo_ui;
using namespace std::chrono_literals;
using orvo::media::MediaEngine;
using orvo::media::MediaSource;
using orvo::media::StreamFailureKind;
using widget::VideoPlayer;

constexpr auto kBound = 40s; // generous: the machine may be loaded

// A three-second WebM clip of a moving ball, made with gst-launch-1.0.
std::string make_clip(const std::filesystem::path& folder)
{
    const auto path = folder / "clip.webm";
    const std::vector<std::string> arguments = {"-q", "-e", "videotestsrc", "num-buffers=90", "pattern=ball",
        "!", "video/x-raw,width=320,height=240,framerate=30/1", "!", "vp8enc", "deadline=1",
        "keyframe-max-dist=10", "!", "webmmux", "!", "filesink", "location=" + path.string()};
    const auto outcome = orvo::bounded_command::run("gst-launch-1.0", arguments, 60s, 1 << 20);
    EXPECT_TRUE(outcome && outcome->succeeded())
        << (outcome ? outcome->standard_error : outcome.error().message);
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// A plain HTTP/1.1 server on 127.0.0.1 whose paths misbehave as named; each connection has
// a thread of its own. Also holds a port where nothing listens (bound, never listening), so
// a connection there is refused.
class StreamServer {
public:
    explicit StreamServer(std::string clip)
        : clip_(std::move(clip))
    {
        listener_ = bound_socket(port_);
        refusing_ = bound_socket(refused_port_);
        if (listener_ >= 0 && ::listen(listener_, 16) == 0) {
            acceptor_ = std::thread([this] { accept_loop(); });
        }
    }
    ~StreamServer()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        if (acceptor_.joinable()) {
            acceptor_.join();
        }
        for (auto& connection : connections_) {
            connection.join();
        }
        ::close(refusing_);
    }
    StreamServer(const StreamServer&) = delete;
    StreamServer& operator=(const StreamServer&) = delete;

    bool running() const { return acceptor_.joinable(); }
    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::string refused_url() const
    {
        return "http://127.0.0.1:" + std::to_string(refused_port_) + "/clip.webm";
    }

private:
    static int bound_socket(int& port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return -1;
        }
        port = ntohs(address.sin_port);
        return fd;
    }

    void accept_loop()
    {
        while (true) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                return;
            }
            std::lock_guard lock(mutex_);
            if (stopping_) {
                ::close(client);
                return;
            }
            connections_.emplace_back([this, client] {
                serve(client);
                ::close(client);
            });
        }
    }

    // Holds the connection open without sending until the server stops.
    void hold()
    {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return stopping_; });
    }

    static bool send_all(int fd, std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    static std::string head(
        int status, std::string_view reason, std::size_t length, std::string_view extra = "")
    {
        return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason)
            + "\r\nContent-Type: video/webm\r\n" + "Content-Length: " + std::to_string(length)
            + "\r\nConnection: close\r\n" + std::string(extra) + "\r\n";
    }

    void serve(int fd)
    {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
            if (got <= 0) {
                return;
            }
            request.append(buffer, static_cast<std::size_t>(got));
        }
        const std::string path = request.substr(4, request.find(' ', 4) - 4);
        std::size_t from = 0;
        if (const auto range = request.find("\r\nRange: bytes="); range != std::string::npos) {
            from = std::stoul(request.substr(range + 15));
        }
        const std::string_view clip(clip_);
        if (path == "/404") {
            send_all(fd, head(404, "Not Found", 9) + "not found");
        } else if (path == "/500") {
            send_all(fd, head(500, "Internal Server Error", 5) + "oops!");
        } else if (path == "/garbage") {
            send_all(fd, head(200, "OK", 8192) + std::string(8192, 'j'));
        } else if (path == "/stall-after-headers") {
            send_all(fd, head(200, "OK", clip.size()));
            hold();
        } else if (path == "/stall-mid-file") {
            send_all(fd,
                head(200, "OK", clip.size(), "Accept-Ranges: bytes\r\n")
                    + std::string(clip.substr(0, clip.size() / 3)));
            hold();
        } else if (path == "/cut-off") {
            // Every answer is the whole file, cut a third of the way in: a retry from where it
            // broke gets nowhere.
            send_all(fd, head(200, "OK", clip.size()) + std::string(clip.substr(0, clip.size() / 3)));
        } else if (path == "/says-no-ranges") {
            send_all(fd, head(200, "OK", clip.size(), "Accept-Ranges: none\r\n") + std::string(clip));
        } else if (path == "/ignores-ranges") {
            send_all(fd, head(200, "OK", clip.size()) + std::string(clip));
        } else if (path == "/clip.webm" && from > 0 && from < clip.size()) {
            const std::string range = "Content-Range: bytes " + std::to_string(from) + "-"
                + std::to_string(clip.size() - 1) + "/" + std::to_string(clip.size())
                + "\r\nAccept-Ranges: bytes\r\n";
            send_all(
                fd, head(206, "Partial Content", clip.size() - from, range) + std::string(clip.substr(from)));
        } else if (path == "/clip.webm") {
            send_all(fd, head(200, "OK", clip.size(), "Accept-Ranges: bytes\r\n") + std::string(clip));
        } else {
            send_all(fd, head(404, "Not Found", 0));
        }
    }

    std::string clip_;
    int listener_ = -1;
    int refusing_ = -1;
    int port_ = 0;
    int refused_port_ = 0;
    std::thread acceptor_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false; // guarded by mutex_
    std::vector<std::thread> connections_; // guarded by mutex_ while the acceptor runs
};

// The player alone in a 640 x 360 window whose loop sleeps until woken or until the
// player's own deadline, as the window's loop does when nothing animates; no input comes.
class IdleLoop {
public:
    IdleLoop(orvo::media::MediaEngineOptions options)
    {
        auto engine = MediaEngine::create(options);
        EXPECT_TRUE(engine) << (engine ? "" : engine.error().message);
        driver_ = std::make_unique<launch::FrameDriver>(
            std::make_unique<VideoPlayer>(VideoPlayer::with_engine(
                {}, engine ? std::optional<MediaEngine>(std::move(*engine)) : std::nullopt)),
            theme::Theme::dark(), 1.0);
        driver_->set_viewport(640, 360);
        driver_->set_wake([this] {
            {
                std::lock_guard lock(mutex_);
                woken_ = true;
            }
            wake_.notify_one();
        });
        player_ = static_cast<VideoPlayer*>(&driver_->root());
        frame();
    }

    VideoPlayer& player() { return *player_; }

    // Runs the loop until `done` holds after a frame, for at most `limit`; answers whether it
    // held. `drew` tells whether the frame where it first held was drawn.
    bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit = kBound)
    {
        const auto give_up = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            auto until = give_up;
            if (const auto due = driver_->next_wake_deadline(); due && *due < until) {
                until = *due;
            }
            {
                std::unique_lock lock(mutex_);
                wake_.wait_until(lock, until, [this] { return woken_; });
                woken_ = false;
            }
            if (std::chrono::steady_clock::now() >= give_up) {
                return false;
            }
            frame();
        }
        return true;
    }

    bool drew() const { return drew_; }

private:
    void frame()
    {
        scene::Scene scene;
        const auto drawn = driver_->frame(scene);
        ASSERT_TRUE(drawn.has_value());
        drew_ = *drawn;
    }

    std::unique_ptr<launch::FrameDriver> driver_;
    VideoPlayer* player_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false; // guarded by mutex_
    bool drew_ = false;
};

class StreamFailures : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new orvo::testing::TempFolder;
        server_ = new StreamServer(make_clip(folder_->path()));
    }
    static void TearDownTestSuite()
    {
        delete server_;
        delete folder_;
    }

    static orvo::testing::TempFolder* folder_;
    static StreamServer* server_;
};

orvo::testing::TempFolder* StreamFailures::folder_ = nullptr;
StreamServer* StreamFailures::server_ = nullptr;

std::string failure_title(const VideoPlayer& player)
{
    const auto failure = player.failure();
    return failure ? failure->title : "";
}

// Each way a stream server fails ends, with no input and the loop idle, in a failure the
// player says in its own plain words with "Try again"; the engine's text stays in the log.
TEST_F(StreamFailures, EachFailureEndsInItsOwnPlainWords)
{
    ASSERT_TRUE(server_->running());
    struct Case {
        const char* name;
        std::string url;
        StreamFailureKind kind;
        int http_status;
        const char* title;
        std::chrono::milliseconds stall_timeout;
    };
    const Case cases[] = {
        {"404", server_->url("/404"), StreamFailureKind::NotFound, 404,
            "The video server doesn't have this video", 10s},
        {"500", server_->url("/500"), StreamFailureKind::ServerError, 500,
            "The video server ran into a problem", 10s},
        {"refused", server_->refused_url(), StreamFailureKind::Unreachable, 0,
            "Couldn't reach the video server", 10s},
        {"garbage", server_->url("/garbage"), StreamFailureKind::Unplayable, 0, "This video can't be played",
            10s},
        // The answer that ended it: the whole file again for a range asked from where it broke.
        {"cut off", server_->url("/cut-off"), StreamFailureKind::CutOff, 200, "The connection was cut off",
            10s},
        // A short stall time: the server never sends more, however loaded the machine.
        {"stall after headers", server_->url("/stall-after-headers"), StreamFailureKind::Stalled, 0,
            "The video stopped loading", 1500ms},
        {"stall mid-file", server_->url("/stall-mid-file"), StreamFailureKind::Stalled, 0,
            "The video stopped loading", 1500ms},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        IdleLoop loop({.audio = orvo::media::AudioOutput::Silent, .stall_timeout = row.stall_timeout});
        VideoPlayer& player = loop.player();
        ASSERT_TRUE(player.open(MediaSource::from_url(row.url)));
        player.play();
        EXPECT_TRUE(player.accessibility()->busy) << "connecting shows";
        ASSERT_TRUE(loop.run_until([&] { return player.failure().has_value(); }))
            << "no failure; waiting " << static_cast<int>(player.state().playback.wait);
        EXPECT_TRUE(loop.drew()) << "the failure was not drawn in the frame that found it";
        const auto& error = player.state().playback.error;
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, row.kind) << error->message;
        EXPECT_EQ(error->http_status, row.http_status) << error->message;
        EXPECT_EQ(failure_title(player), row.title);
        EXPECT_EQ(player.failure()->detail.find(error->message), std::string::npos)
            << "the engine's own text is on screen: " << player.failure()->detail;
        EXPECT_FALSE(player.state().playback.playing);
        EXPECT_FALSE(player.accessibility()->busy) << "still says it waits";
        EXPECT_FALSE(player.next_wake_deadline()) << "a failed stream has nothing to wait for";
    }
}

// A server that takes no range requests cannot seek: the player knows it before any seek
// (the server says so) or learns it from the first one (the server ignores the range and
// sends the whole file), and either way the stream plays on to its end instead of failing.
TEST_F(StreamFailures, AServerWithoutRangesPlaysOnAndCannotSeek)
{
    ASSERT_TRUE(server_->running());
    struct Case {
        const char* name;
        const char* path;
        bool seekable_at_first;
    };
    for (const Case row : {Case {"says no ranges", "/says-no-ranges", false},
             Case {"ignores ranges", "/ignores-ranges", true}, Case {"takes ranges", "/clip.webm", true}}) {
        SCOPED_TRACE(row.name);
        IdleLoop loop({.audio = orvo::media::AudioOutput::Silent});
        VideoPlayer& player = loop.player();
        ASSERT_TRUE(player.open(MediaSource::from_url(server_->url(row.path))));
        player.play();
        ASSERT_TRUE(loop.run_until([&] {
            return player.state().playback.wait == orvo::media::StreamWait::None
                && player.state().playback.playing;
        })) << (player.failure() ? player.failure()->title : "");
        EXPECT_EQ(player.state().playback.can_seek, row.seekable_at_first);
        const bool takes_ranges = std::string_view(row.path) == "/clip.webm";

        // As the owner would (the seek bar and keys ask for the same).
        player.seek_to_ms(2400);
        ASSERT_TRUE(loop.run_until([&] { return player.state().playback.ended || player.failure(); }))
            << "position " << player.state().playback.position_ms;
        EXPECT_FALSE(player.failure())
            << failure_title(player) << ": " << player.state().playback.error->message;
        EXPECT_EQ(player.state().playback.can_seek, takes_ranges);
    }
}

} // namespace
