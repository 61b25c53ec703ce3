#include "orvo/media/media_engine.hpp"
#include "orvo/runtime/bounded_command.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using orvo::media::AudioOutput;
using orvo::media::MediaEngine;
using orvo::media::MediaEvent;
using orvo::media::MediaSource;

constexpr std::int64_t kClipMs = 3000;

// Makes a three-second WebM clip (a moving ball at 320x240, 30 frames a
// second, and a quiet tone) with gst-launch-1.0 in a fresh folder.
std::filesystem::path make_clip(const std::filesystem::path& folder)
{
    const auto path = folder / "clip.webm";
    const std::vector<std::string> arguments = {"-q", "-e", "videotestsrc", "num-buffers=90", "pattern=ball",
        "!", "video/x-raw,width=320,height=240,framerate=30/1", "!", "vp8enc", "deadline=1",
        "keyframe-max-dist=10", "!", "webmmux", "name=mux", "!", "filesink", "location=" + path.string(),
        "audiotestsrc", "num-buffers=130", "samplesperbuffer=1024", "volume=0.05", "!",
        "audio/x-raw,rate=44100", "!", "audioconvert", "!", "vorbisenc", "!", "mux."};
    const auto outcome = orvo::bounded_command::run("gst-launch-1.0", arguments, 30s, 1 << 20);
    if (!outcome || !outcome->succeeded()) {
        ADD_FAILURE() << "gst-launch-1.0 failed: "
                      << (outcome ? outcome->standard_error : outcome.error().message);
    }
    return path;
}

// Serves the clip (with range requests, which seeking uses), a 404 and a body
// that is no video, from 127.0.0.1.
class MediaEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder_.path().empty());
        std::ifstream file(make_clip(folder_.path()), std::ios::binary);
        std::stringstream contents;
        contents << file.rdbuf();
        clip_ = contents.str();
        ASSERT_GT(clip_.size(), 1000u);

        server_.Get("/clip.webm", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(clip_, "video/webm");
        });
        // Sends the first quarter of the clip, then holds the rest back until
        // released, as a stalled network would.
        server_.Get("/stalled.webm", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider(
                "video/webm", [this, sent = std::size_t {0}](std::size_t, httplib::DataSink& sink) mutable {
                    if (sent >= clip_.size()) {
                        sink.done();
                        return true;
                    }
                    if (sent >= clip_.size() / 4) {
                        std::unique_lock lock(mutex_);
                        if (!released_.wait_for(lock, 10s, [this] { return release_; })) {
                            return false;
                        }
                    }
                    const std::size_t piece = std::min<std::size_t>(clip_.size() / 4, clip_.size() - sent);
                    if (!sink.write(clip_.data() + sent, piece)) {
                        return false;
                    }
                    sent += piece;
                    return true;
                });
        });
        // Sends the clip in small pieces with pauses between them, as a slow
        // network would, so that a stop lands while the stream still downloads.
        // Sends the clip (or the range asked for) in small pieces with pauses between
        // them, as a slow network would, so that a stop lands while it still downloads.
        server_.Get("/throttled.webm", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(clip_.size(), "video/webm",
                [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(2ms);
                    const std::size_t piece = std::min<std::size_t>({2048, length, clip_.size() - offset});
                    return sink.is_writable() && sink.write(clip_.data() + offset, piece);
                });
        });
        // Answers each request (the first and every seek's) only after a while, as a
        // distant server would, so that a stop lands while a request is under way.
        server_.Get("/delayed.webm", [this](const httplib::Request&, httplib::Response& response) {
            std::this_thread::sleep_for(30ms);
            response.set_content(clip_, "video/webm");
        });
        // Sends the first part of the clip (or of the range asked for), then stops sending for
        // longer than a stop used to wait for a request to finish, then sends the rest, as a
        // stalled network that recovers would.
        server_.Get("/stalling.webm", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(clip_.size(), "video/webm",
                [this, sent = std::size_t {0}, stalled = false](
                    std::size_t offset, std::size_t length, httplib::DataSink& sink) mutable {
                    if (!stalled && sent >= 16384) {
                        std::unique_lock lock(mutex_);
                        released_.wait_for(lock, 2500ms, [this] { return release_; });
                        stalled = true;
                    }
                    const std::size_t piece = std::min<std::size_t>({4096, length, clip_.size() - offset});
                    sent += piece;
                    return sink.is_writable() && sink.write(clip_.data() + offset, piece);
                });
        });
        server_.Get("/junk.webm", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(4096, 'j'), "video/webm");
        });
        // Enough threads that streams left stalling while they are stopped do not keep the
        // next ones waiting, as a real server's would not.
        server_.new_task_queue = [] { return new httplib::ThreadPool(64); };
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 500 && !server_.is_running(); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_TRUE(server_.is_running());
    }

    void TearDown() override
    {
        release();
        server_.stop();
        thread_.join();
    }

    void release()
    {
        {
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
    }

    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Polls `engine` every 10 ms, collecting events and distinct pictures, until
    // `done` holds or `limit` passes; returns whether `done` held.
    bool poll_until(
        MediaEngine& engine, const std::function<bool()>& done, std::chrono::milliseconds limit = 30s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            for (auto& event : engine.poll()) {
                events_.push_back(std::move(event));
            }
            if (const auto* frame = engine.latest_frame()) {
                const std::string_view pixels(
                    reinterpret_cast<const char*>(frame->pixels.data()), frame->pixels.size());
                distinct_.insert(std::hash<std::string_view> {}(pixels));
                last_pts_ms_ = frame->pts_ms;
            }
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    template<typename Event> int count() const
    {
        return static_cast<int>(std::count_if(events_.begin(), events_.end(),
            [](const MediaEvent& event) { return std::holds_alternative<Event>(event); }));
    }

    std::string error_text() const
    {
        std::string text;
        for (const auto& event : events_) {
            if (const auto* error = std::get_if<orvo::media::ErrorEvent>(&event)) {
                text += error->message + "; ";
            }
        }
        return text;
    }

    orvo::testing::TempFolder folder_;
    std::string clip_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false; // guarded by mutex_
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::vector<MediaEvent> events_;
    std::set<std::size_t> distinct_;
    std::int64_t last_pts_ms_ = -1;
};

TEST_F(MediaEngineTest, Play_ReportsDurationAndHandsOverMovingFrames)
{
    auto engine = MediaEngine::create({.audio = AudioOutput::Silent});
    ASSERT_TRUE(engine) << engine.error().message;
    EXPECT_TRUE(engine->real_decode());
    ASSERT_TRUE(engine->open(MediaSource::from_url(url("/clip.webm"))));
    engine->play();
    EXPECT_TRUE(engine->is_playing());

    ASSERT_TRUE(poll_until(*engine, [&] { return engine->duration_ms() && distinct_.size() >= 3; }))
        << "errors: " << error_text() << " distinct frames: " << distinct_.size();
    EXPECT_NEAR(static_cast<double>(*engine->duration_ms()), kClipMs, 100);
    EXPECT_GE(count<orvo::media::DurationEvent>(), 1);
    EXPECT_EQ(count<orvo::media::FirstFrameEvent>(), 1);
    // An HTTP stream fills its buffer before it plays.
    EXPECT_GE(count<orvo::media::BufferingEvent>(), 1);
    EXPECT_EQ(count<orvo::media::ErrorEvent>(), 0);
    const auto* frame = engine->latest_frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 320);
    EXPECT_EQ(frame->height, 240);
    EXPECT_EQ(frame->pixels.size(), 320u * 240 * 4);
    EXPECT_EQ(frame->pixels[3], 255) << "alpha of an opaque video";
    EXPECT_GT(engine->position_ms(), 0);
    EXPECT_EQ(engine->buffering_percent(), 100);
}

TEST_F(MediaEngineTest, SeekAndPause_MoveAndHoldThePicture)
{
    // The default audio output, which plays silently on a machine without one.
    auto engine = MediaEngine::create();
    ASSERT_TRUE(engine) << engine.error().message;
    ASSERT_TRUE(engine->open(MediaSource::from_url(url("/clip.webm"))));
    // Asked before the stream is ready: kept until it is.
    engine->seek_to_ms(1500);
    EXPECT_EQ(engine->position_ms(), 1500);
    engine->play();
    ASSERT_TRUE(poll_until(*engine, [&] { return last_pts_ms_ >= 1500 && distinct_.size() >= 2; }))
        << "errors: " << error_text() << " last pts " << last_pts_ms_;
    EXPECT_GE(engine->position_ms(), 1500);

    engine->seek_to_ms(300);
    ASSERT_TRUE(poll_until(*engine, [&] { return last_pts_ms_ >= 300 && last_pts_ms_ < 1000; }))
        << "last pts " << last_pts_ms_;

    engine->pause();
    EXPECT_FALSE(engine->is_playing());
    // The pause settles once GStreamer has finished the seek's preroll, which
    // takes longer on a loaded machine: wait for a still picture, then it and
    // the position must hold.
    std::uint64_t still_serial = engine->latest_frame()->serial;
    auto still_since = std::chrono::steady_clock::now();
    ASSERT_TRUE(poll_until(
        *engine,
        [&] {
            const auto now = std::chrono::steady_clock::now();
            if (engine->latest_frame()->serial != still_serial) {
                still_serial = engine->latest_frame()->serial;
                still_since = now;
            }
            return now - still_since >= 200ms;
        },
        5s))
        << "the picture kept moving after the pause";
    const std::uint64_t serial = engine->latest_frame()->serial;
    const std::int64_t position = engine->position_ms();
    poll_until(
        *engine, [] { return false; }, 300ms);
    EXPECT_EQ(engine->latest_frame()->serial, serial);
    EXPECT_EQ(engine->position_ms(), position);

    // A seek while paused shows the picture there.
    engine->seek_to_ms(2500);
    ASSERT_TRUE(poll_until(*engine, [&] { return last_pts_ms_ >= 2400; })) << "last pts " << last_pts_ms_;
    EXPECT_FALSE(engine->is_playing());
}

TEST_F(MediaEngineTest, StalledStream_WaitsWhileBufferingThenPlays)
{
    auto engine = MediaEngine::create({.audio = AudioOutput::Silent});
    ASSERT_TRUE(engine);
    ASSERT_TRUE(engine->open(MediaSource::from_url(url("/stalled.webm"))));
    engine->play();
    ASSERT_TRUE(poll_until(
        *engine, [&] { return engine->buffering_percent() < 100; }, 5s))
        << "errors: " << error_text();
    EXPECT_TRUE(engine->is_playing()) << "buffering is not a pause the user asked for";
    // Held while the buffer fills: at most the first picture shows.
    poll_until(
        *engine, [] { return false; }, 300ms);
    EXPECT_LE(distinct_.size(), 1u);
    EXPECT_LT(engine->buffering_percent(), 100);

    release();
    ASSERT_TRUE(
        poll_until(*engine, [&] { return engine->buffering_percent() == 100 && distinct_.size() >= 3; }))
        << "errors: " << error_text() << " buffering " << engine->buffering_percent();
    EXPECT_TRUE(engine->is_playing());
}

TEST_F(MediaEngineTest, EndOfStream_StopsAtTheDuration)
{
    auto engine = MediaEngine::create({.audio = AudioOutput::Silent});
    ASSERT_TRUE(engine);
    ASSERT_TRUE(engine->open(MediaSource::from_url(url("/clip.webm"))));
    engine->seek_to_ms(2700);
    engine->play();
    ASSERT_TRUE(poll_until(*engine, [&] { return count<orvo::media::EndOfStreamEvent>() == 1; }))
        << "errors: " << error_text();
    EXPECT_FALSE(engine->is_playing());
    ASSERT_TRUE(engine->duration_ms());
    EXPECT_EQ(engine->position_ms(), *engine->duration_ms());

    // Playing again starts from the beginning.
    engine->play();
    ASSERT_TRUE(poll_until(*engine, [&] { return last_pts_ms_ < 1000; })) << "last pts " << last_pts_ms_;
    EXPECT_TRUE(engine->is_playing());
}

TEST_F(MediaEngineTest, BadSources_AreErrorsNotCrashes)
{
    auto engine = MediaEngine::create({.audio = AudioOutput::Silent});
    ASSERT_TRUE(engine);
    for (const char* refused : {"file:///etc/passwd", "fd://0", "", "appsrc://"}) {
        EXPECT_FALSE(engine->open(MediaSource::from_url(refused))) << refused;
    }
    for (const char* path : {"/missing.webm", "/junk.webm"}) {
        events_.clear();
        ASSERT_TRUE(engine->open(MediaSource::from_url(url(path))));
        engine->play();
        EXPECT_TRUE(poll_until(*engine, [&] { return count<orvo::media::ErrorEvent>() > 0; })) << path;
        EXPECT_FALSE(engine->is_playing()) << path;
        EXPECT_EQ(engine->latest_frame(), nullptr) << path;
        EXPECT_FALSE(engine->settled()) << path;
    }
    // The engine still plays a good stream afterwards.
    events_.clear();
    ASSERT_TRUE(engine->open(MediaSource::from_url(url("/clip.webm"))));
    engine->play();
    EXPECT_TRUE(poll_until(*engine, [&] { return distinct_.size() >= 2; })) << "errors: " << error_text();
}

TEST_F(MediaEngineTest, Synthesized_HandsOverMovingFrames)
{
    auto engine = MediaEngine::create_synthesized();
    ASSERT_TRUE(engine) << engine.error().message;
    EXPECT_FALSE(engine->real_decode());
    ASSERT_TRUE(engine->open(MediaSource::from_url("https://demo.invalid/clip.mp4")));
    engine->seek_to_ms(45000);
    engine->play();
    ASSERT_TRUE(poll_until(*engine, [&] { return distinct_.size() >= 3; })) << "errors: " << error_text();
    EXPECT_GE(engine->position_ms(), 45000);
    EXPECT_GE(last_pts_ms_, 45000);
    EXPECT_EQ(engine->latest_frame()->width, 640);
    EXPECT_EQ(engine->latest_frame()->height, 360);
}

// A stream opened paused with a seek kept for it settles only once it shows the
// picture there; from then on it holds still. Every new request unsettles it.
TEST_F(MediaEngineTest, Settled_ComesWithThePictureAskedFor)
{
    auto engine = MediaEngine::create_synthesized();
    ASSERT_TRUE(engine) << engine.error().message;
    EXPECT_FALSE(engine->settled()) << "nothing open";
    ASSERT_TRUE(engine->open(MediaSource::from_url("https://demo.invalid/clip.mp4")));
    engine->seek_to_ms(30000);
    engine->pause();
    EXPECT_FALSE(engine->settled());
    ASSERT_TRUE(poll_until(
        *engine, [&] { return engine->settled(); }, 10s))
        << "errors: " << error_text();
    ASSERT_NE(engine->latest_frame(), nullptr);
    EXPECT_EQ(engine->latest_frame()->pts_ms, 30000);
    const std::uint64_t serial = engine->latest_frame()->serial;
    poll_until(
        *engine, [] { return false; }, 300ms);
    EXPECT_TRUE(engine->settled());
    EXPECT_EQ(engine->latest_frame()->serial, serial);
    EXPECT_EQ(engine->position_ms(), 30000);

    engine->seek_to_ms(5000);
    EXPECT_FALSE(engine->settled());
    ASSERT_TRUE(poll_until(
        *engine, [&] { return engine->settled(); }, 10s))
        << "errors: " << error_text();
    EXPECT_EQ(engine->latest_frame()->pts_ms, 5000);

    engine->play();
    EXPECT_FALSE(engine->settled());
    ASSERT_TRUE(poll_until(
        *engine, [&] { return engine->settled(); }, 10s))
        << "errors: " << error_text();
    EXPECT_TRUE(engine->is_playing());
}

// Opening another stream and dropping the engine stop a pipeline whose HTTP
// source may still be downloading. Each cycle opens a fast, a throttled, a
// slow-to-answer or a stalling stream, plays, seeks, then switches to the next stream or drops the engine,
// at random moments. LUME_MEDIA_SOAK_CYCLES sets the number of cycles (a soak
// runs thousands); the default keeps the suite quick.
TEST_F(MediaEngineTest, SwitchAndStop_WhileDownloadingNeverCrash)
{
    int cycles = 12;
    if (const char* text = std::getenv("LUME_MEDIA_SOAK_CYCLES"); text != nullptr && std::atoi(text) > 0) {
        cycles = std::atoi(text);
    }
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> wait_ms(0, 40);
    std::uniform_int_distribution<int> seek_ms(0, static_cast<int>(kClipMs));
    std::optional<MediaEngine> engine;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        if (!engine) {
            auto created = MediaEngine::create({.audio = AudioOutput::Silent});
            ASSERT_TRUE(created) << created.error().message;
            engine.emplace(std::move(*created));
        }
        const char* const paths[] = {"/clip.webm", "/throttled.webm", "/delayed.webm", "/stalling.webm"};
        const char* path = paths[cycle % 4];
        ASSERT_TRUE(engine->open(MediaSource::from_url(url(path)))) << "cycle " << cycle;
        engine->play();
        poll_until(
            *engine, [] { return false; }, std::chrono::milliseconds(wait_ms(random)));
        engine->seek_to_ms(seek_ms(random));
        poll_until(
            *engine, [] { return false; }, std::chrono::milliseconds(wait_ms(random)));
        if (cycle % 5 == 4) {
            engine.reset(); // stopped while downloading, as closing the window does
        }
    }
    EXPECT_EQ(count<orvo::media::ErrorEvent>(), 0) << error_text();
    // After all that the engine still plays a stream.
    if (!engine) {
        auto created = MediaEngine::create({.audio = AudioOutput::Silent});
        ASSERT_TRUE(created) << created.error().message;
        engine.emplace(std::move(*created));
    }
    ASSERT_TRUE(engine->open(MediaSource::from_url(url("/clip.webm"))));
    engine->play();
    EXPECT_TRUE(poll_until(*engine, [&] { return engine->latest_frame() != nullptr; })) << error_text();
}

// Set in a child made by fork(): the leak checker of a sanitizer build would take what only the
// parent's threads still point at for leaks there.
bool in_forked_child = false;

} // namespace

// The leak checker asks this before it checks (a sanitizer build's hook; unused elsewhere).
extern "C" __attribute__((used, visibility("default"))) int __lsan_is_turned_off()
{
    return in_forked_child ? 1 : 0;
}

namespace {

// A child made by fork() without exec inherits the handle of the thread that stops dropped
// pipelines but not the thread: its exit must not wait for it.
TEST(MediaEngineFork, AChildWithoutExecEndsThoughTheStopThreadRunsInTheParent)
{
    auto engine = MediaEngine::create_synthesized();
    ASSERT_TRUE(engine) << engine.error().message;
    ASSERT_TRUE(engine->open(MediaSource::from_url("https://demo.invalid/clip.mp4")));
    engine->play();
    // Opening the next stream hands the first one's pipeline to the stop thread.
    ASSERT_TRUE(engine->open(MediaSource::from_url("https://demo.invalid/next.mp4")));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        in_forked_child = true;
        std::exit(0); // runs the exit hooks, the stop thread's among them
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    pid_t ended = 0;
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the child hung at its exit";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
