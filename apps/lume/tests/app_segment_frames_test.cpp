// Segment skipping and autoplay on a real player, frame after frame as the window runs
// them: on the synthesized test picture and on a short clip that GStreamer decodes from a
// loopback HTTP server. The cases of a table play side by side, each in its own
// application, so the table takes about as long as its longest case.

#include "app/log.hpp"
#include "app_test_support.hpp"
#include "loopback_server.hpp"
#include "orvo/media/media_engine.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"
#include "screens_test_support.hpp"
#include "test_clip.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <thread>

// A namespace of its own: these helpers share a unity file with other tests' helpers.
namespace segment_frames_test {
namespace {

using model::Segment;
using model::SponsorCategory;
using namespace std::chrono_literals;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

Segment sponsor(double start, double end)
{
    return Segment {SponsorCategory::Sponsor, start, end, 0};
}

Segment outro(double start, double end)
{
    return Segment {SponsorCategory::Outro, start, end, 0};
}

// Counts the application's log lines about skips, per video.
class SkipLog {
public:
    SkipLog()
        : logger_(app::logger())
        , sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8192))
    {
        logger_->sinks().push_back(sink_);
    }
    ~SkipLog() { std::erase(logger_->sinks(), sink_); }
    SkipLog(const SkipLog&) = delete;
    SkipLog& operator=(const SkipLog&) = delete;

    [[nodiscard]] int skips_of(std::string_view video_id) const
    {
        const std::string tail = " of " + std::string(video_id);
        return static_cast<int>(std::ranges::count_if(sink_->last_raw(), [&](const auto& message) {
            const std::string_view payload(message.payload.data(), message.payload.size());
            return payload.starts_with("skipped the ") && payload.ends_with(tail);
        }));
    }

private:
    std::shared_ptr<spdlog::logger> logger_;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

// How a case ends.
enum class Ending {
    Reached, // still on the video, the position at `until` or past it
    StreamEnd, // still on the video, the stream at its end
    NextVideo, // autoplay opened the next video, once
};

struct Case {
    const char* name;
    std::vector<Segment> segments; // as the segment service answered them
    double from; // seconds: playback starts here
    double until; // seconds: the case ends once the position reaches it
    Ending ending;
    int skips;
    std::uint64_t duration = 3; // the metadata's, in whole seconds
    bool autoplay = false;
    // After reaching `until`, the user moves the player back here once and plays to `until`
    // again.
    std::optional<double> seek_back_to {};
    // The first skip's notice, when the case checks its text.
    const char* notice = nullptr;
};

// One case playing: its application, its player and what the frames saw.
struct CaseRun {
    const Case* c = nullptr;
    std::string id;
    std::unique_ptr<app_test::AppHarness> harness;
    widgets::SharedPlayer player;
    bool sought_back = false;
    int frames = 0;
    int frames_left = -1; // counts down once the case has ended
    // Frames after which the player still reported a position inside the segment in skip
    // mode it was inside after the frame before: the application had a frame to leave it.
    int stuck_inside = 0;
    // The library's notice pushes after the last frame, the skip notices ever pushed (they
    // expire after a few seconds, which a slow run can outlast, and the same text twice is
    // one notice on screen), and where the player was right after the last skip.
    std::uint64_t notice_pushes = 0;
    std::ptrdiff_t skip_notices_shown = 0;
    std::optional<std::int64_t> landed_ms;
    std::optional<std::size_t> inside_before;

    [[nodiscard]] bool done() const { return frames_left == 0; }
};

model::Library case_library(const Case& c, const std::string& id)
{
    auto library = app_test::empty_library();
    library.videos.push_back(app_test::video(id, "c", c.duration));
    library.videos.push_back(app_test::video("next", "c", 90));
    library.related_for = id;
    library.related = {"next"};
    library.settings.autoplay = c.autoplay;
    return library;
}

CaseRun start_run(const Case& c, std::size_t index, orvo::media::MediaEngine engine, const std::string& url)
{
    CaseRun run;
    run.c = &c;
    run.id = "case" + std::to_string(index);
    run.player = std::make_shared<orvo_ui::widget::VideoPlayer>(
        orvo_ui::widget::VideoPlayer::with_engine({}, std::move(engine)));
    EXPECT_TRUE(run.player->open(orvo::media::MediaSource::from_url(url)));
    run.harness = std::make_unique<app_test::AppHarness>(800, 600, [&](app::LumeApp& app) {
        app.with_library(case_library(c, run.id));
        app.with_player(run.player, run.id);
    });
    std::vector<std::string> avatars;
    run.harness->app().apply_fetch_reply(
        api::FetchReply {api::FetchReply::Segments {run.id, c.segments}}, avatars);
    // Paused until every case is ready: a case that played while the others were made could
    // pass a segment between two of its frames.
    run.player->seek_to_ms(std::llround(c.from * 1000.0));
    run.harness->frame();
    return run;
}

// One frame of a case, and what it shows.
void step(CaseRun& run)
{
    run.harness->frame();
    ++run.frames;
    const auto& library = run.harness->app().library();
    const auto& playback = run.player->state().playback;
    const double position = static_cast<double>(playback.position_ms) / 1000.0;
    // A frame skips at most once, so a push with a skip notice in front is one skip.
    if (library.notice_pushes != run.notice_pushes && !library.notices.empty()
        && library.notices.front().starts_with("Skipped ")) {
        run.landed_ms = playback.position_ms;
        ++run.skip_notices_shown;
    }
    run.notice_pushes = library.notice_pushes;
    bool ended = run.harness->app().screen() != model::Screen::watch(run.id);
    if (!ended) {
        std::optional<std::size_t> inside;
        if (const auto* video = library.video(run.id)) {
            for (std::size_t index = 0; index < video->sponsor.size() && !inside; ++index) {
                const auto& segment = video->sponsor[index];
                if (library.settings.segment_mode(segment.category) == model::SegmentMode::Skip
                    && segment.start <= position && position < segment.end) {
                    inside = index;
                }
            }
        }
        if (inside && inside == run.inside_before) {
            ++run.stuck_inside;
        }
        run.inside_before = inside;
        if (run.c->seek_back_to && !run.sought_back && position >= run.c->until) {
            // As the player's seek bar does it: the application learns it from the position.
            run.player->seek_to_ms(std::llround(*run.c->seek_back_to * 1000.0));
            run.sought_back = true;
            return;
        }
        ended = position >= run.c->until || playback.ended;
    }
    if (run.frames_left > 0) {
        --run.frames_left;
    } else if (ended && run.frames_left < 0) {
        // Some frames more, to see that nothing is skipped or opened again.
        run.frames_left = 25;
    }
}

void check(const CaseRun& run, const SkipLog& log)
{
    const Case& c = *run.c;
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(run.done()) << "did not end in time; frames: " << run.frames;
    const auto& library = run.harness->app().library();
    EXPECT_EQ(log.skips_of(run.id), c.skips);
    EXPECT_EQ(run.skip_notices_shown, c.skips);
    if (c.notice != nullptr && !library.notices.empty()) {
        EXPECT_EQ(library.notices.back(), c.notice);
    }
    if (c.skips > 0) {
        // The last skip lands on the furthest end, rounded up to the engine's step: the player
        // reports the position it went to at once.
        const auto* video = library.video(run.id);
        ASSERT_NE(video, nullptr);
        double furthest = 0.0;
        for (const auto& segment : video->sponsor) {
            furthest = std::max(furthest, segment.end);
        }
        EXPECT_EQ(run.landed_ms, app::ms_at_or_after(furthest));
    }
    EXPECT_EQ(run.stuck_inside, 0) << "frames that left the player inside a segment it was already in";
    const auto& playback = run.player->state().playback;
    switch (c.ending) {
    case Ending::Reached:
        EXPECT_EQ(run.harness->app().screen(), model::Screen::watch(run.id));
        EXPECT_GE(library.position, c.until);
        break;
    case Ending::StreamEnd:
        EXPECT_EQ(run.harness->app().screen(), model::Screen::watch(run.id));
        EXPECT_TRUE(playback.ended);
        ASSERT_TRUE(playback.duration_ms);
        EXPECT_EQ(playback.position_ms, *playback.duration_ms);
        break;
    case Ending::NextVideo:
        EXPECT_EQ(run.harness->app().screen(), model::Screen::watch("next"));
        EXPECT_EQ(std::ranges::count(library.history, std::string("next")), 1);
        break;
    }
}

// How many cases play side by side: a frame of each comes in turn, so more of them would
// leave each case too long between its frames on a slow (sanitizer) build.
constexpr std::size_t kCasesAtOnce = 3;

// Plays the cases side by side, a frame of each in turn, until all have ended.
void play_batch(const std::vector<Case>& cases, std::size_t first, std::size_t end,
    const std::function<orvo::media::MediaEngine()>& engine, const std::string& url, const SkipLog& log)
{
    std::vector<CaseRun> runs;
    for (std::size_t index = first; index < end; ++index) {
        runs.push_back(start_run(cases[index], index, engine(), url));
    }
    // The first frames of a page cost the most, and a stream takes a while to load and seek:
    // that happens paused, so that no case plays on while the others get ready.
    const auto ready_by = std::chrono::steady_clock::now() + 30s;
    for (int frame = 0; std::chrono::steady_clock::now() < ready_by; ++frame) {
        for (CaseRun& run : runs) {
            run.harness->frame();
        }
        if (frame >= 5
            && std::ranges::all_of(runs, [](const CaseRun& run) { return run.player->settled(); })) {
            break;
        }
        std::this_thread::sleep_for(4ms);
    }
    for (CaseRun& run : runs) {
        run.player->play();
    }
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    while (std::chrono::steady_clock::now() < deadline
        && !std::ranges::all_of(runs, [](const CaseRun& run) { return run.done(); })) {
        for (CaseRun& run : runs) {
            if (!run.done()) {
                step(run);
            }
        }
        std::this_thread::sleep_for(4ms);
    }
    for (const CaseRun& run : runs) {
        check(run, log);
    }
}

void play_table(const std::vector<Case>& cases, const std::function<orvo::media::MediaEngine()>& engine,
    const std::string& url)
{
    const SkipLog log;
    for (std::size_t first = 0; first < cases.size(); first += kCasesAtOnce) {
        play_batch(cases, first, std::min(cases.size(), first + kCasesAtOnce), engine, url, log);
    }
}

// The synthesized engine plays a test picture that never ends and reports positions in
// whole milliseconds; the video's metadata gives 6 seconds.
TEST(SegmentFrames, SkipsEachSegmentOncePerPassOnTheSynthesizedEngine)
{
    // Segments last at least half a second and playback starts just before them, so that a
    // frame falls inside each even on a busy machine.
    const std::vector<Case> cases {
        {"end a fraction below the millisecond step", {sponsor(1.0, 1.7004)}, 0.95, 2.0, Ending::Reached, 1,
            6},
        {"end a fraction above the millisecond step", {sponsor(1.0, 1.7006)}, 0.95, 2.0, Ending::Reached, 1,
            6},
        {"end past the duration: fitted to it", {outro(5.3, 40.0)}, 5.25, 6.3, Ending::Reached, 1, 6},
        {"end equal to the duration", {outro(5.3, 6.0)}, 5.25, 6.3, Ending::Reached, 1, 6},
        {"overlapping segments", {sponsor(1.0, 1.6), sponsor(1.3, 3.6)}, 0.95, 3.8, Ending::Reached, 2, 6},
        {"adjacent segments", {sponsor(1.0, 1.6), sponsor(1.6, 3.6)}, 0.95, 3.8, Ending::Reached, 2, 6},
        {"zero length: refused", {sponsor(1.0, 1.0)}, 0.95, 1.3, Ending::Reached, 0, 6},
        {"negative start: refused", {sponsor(-1.0, 1.2)}, 0.95, 1.3, Ending::Reached, 0, 6},
        {"NaN bounds: refused", {sponsor(kNaN, 1.2), sponsor(1.0, kNaN)}, 0.95, 1.3, Ending::Reached, 0, 6},
        {"infinite end: refused", {sponsor(1.0, kInfinity)}, 0.95, 1.3, Ending::Reached, 0, 6},
        {"end 1e20: fitted to the duration", {sponsor(1.0, 1e20)}, 0.95, 6.3, Ending::Reached, 1, 6, false,
            std::nullopt, "Skipped Sponsor (0:01–0:06)"},
        {"start past the duration: refused", {sponsor(6.2, 6.9)}, 6.15, 7.0, Ending::Reached, 0, 6},
        {"seeking back before a skipped segment skips it again", {sponsor(1.0, 1.7004)}, 0.95, 2.0,
            Ending::Reached, 2, 6, false, 0.95},
    };
    play_table(
        cases,
        [] {
            auto engine = orvo::media::MediaEngine::create_synthesized();
            EXPECT_TRUE(engine) << engine.error().message;
            return std::move(*engine);
        },
        "https://media.invalid/clip.mp4");
}

// The real engine decodes a three-second clip from a loopback HTTP server; its positions
// follow the clip's pictures, and seeks past its end stop at its end.
TEST(SegmentFrames, SkipsEachSegmentOncePerPassOnAClipFromALoopbackServer)
{
    const std::string clip = [] {
        const orvo::testing::TempFolder folder;
        return lume_test::make_clip(folder.path());
    }();
    ASSERT_GT(clip.size(), 1000U);
    lume_test::LoopbackServer server;
    // Every case's player holds a connection of its own.
    server.http().new_task_queue = [] { return new httplib::ThreadPool(32); };
    server.http().Get("/clip.webm", [&clip](const httplib::Request&, httplib::Response& response) {
        response.set_content(clip, "video/webm");
    });
    server.start();

    const std::vector<Case> cases {
        {"end a fraction below the millisecond step", {sponsor(1.0, 1.7004)}, 0.95, 2.0, Ending::Reached, 1},
        {"end a fraction above the millisecond step", {sponsor(1.0, 1.7006)}, 0.95, 2.0, Ending::Reached, 1},
        {"end past the duration", {outro(2.2, 40.0)}, 2.15, 9.0, Ending::StreamEnd, 1, 3, false, std::nullopt,
            "Skipped Endcards / outro (0:02–0:03)"},
        {"end past the stream, which ends before the metadata says", {outro(2.2, 4.5)}, 2.15, 9.0,
            Ending::StreamEnd, 1, 5},
        {"end past the stream, autoplay on", {outro(2.2, 4.5)}, 2.15, 9.0, Ending::NextVideo, 1, 5, true},
        {"end equal to the duration, autoplay on", {outro(2.2, 3.0)}, 2.15, 9.0, Ending::NextVideo, 1, 3,
            true},
        {"end equal to the duration, autoplay off", {outro(2.2, 3.0)}, 2.15, 9.0, Ending::StreamEnd, 1},
        {"overlapping segments", {sponsor(1.0, 1.6), sponsor(1.3, 2.4)}, 0.95, 2.6, Ending::Reached, 2},
        {"adjacent segments", {sponsor(1.0, 1.6), sponsor(1.6, 2.4)}, 0.95, 2.6, Ending::Reached, 2},
        {"zero length, negative, NaN and infinite bounds: refused",
            {sponsor(1.0, 1.0), sponsor(-1.0, 1.2), sponsor(kNaN, 1.2), sponsor(1.0, kNaN),
                sponsor(1.0, kInfinity)},
            0.95, 1.3, Ending::Reached, 0},
        {"end 1e20: fitted to the duration", {sponsor(1.0, 1e20)}, 0.95, 9.0, Ending::StreamEnd, 1, 3, false,
            std::nullopt, "Skipped Sponsor (0:01–0:03)"},
        {"start past the stream's end: refused once the stream tells", {sponsor(3.5, 4.2)}, 2.5, 9.0,
            Ending::StreamEnd, 0, 5},
        {"autoplay when the stream ends before the metadata says", {}, 2.5, 9.0, Ending::NextVideo, 0, 5,
            true},
        {"autoplay off", {}, 2.5, 9.0, Ending::StreamEnd, 0, 5},
        {"seeking back before a skipped segment skips it again", {sponsor(1.0, 1.7004)}, 0.95, 2.0,
            Ending::Reached, 2, 3, false, 0.95},
    };
    play_table(
        cases,
        [] {
            auto engine = orvo::media::MediaEngine::create({orvo::media::AudioOutput::Silent});
            EXPECT_TRUE(engine) << engine.error().message;
            return std::move(*engine);
        },
        server.base() + "/clip.webm");
}

// The skip button of a segment in show mode, pressed twice before the page is rebuilt (a
// double click): one skip past the end, one notice, and the button goes away.
TEST(SegmentFrames, SkipButtonActsOnceOnADoubleClick)
{
    const Case c {"show mode", {Segment {SponsorCategory::SelfPromo, 1.0, 1.7004, 0}}, 0.95, 2.0,
        Ending::Reached, 0, 6};
    auto engine = orvo::media::MediaEngine::create_synthesized();
    ASSERT_TRUE(engine) << engine.error().message;
    CaseRun run = start_run(c, 0, std::move(*engine), "https://media.invalid/clip.mp4");
    run.player->play();
    auto& app = run.harness->app();
    app.library_mut().settings.sponsor_categories["selfpromo"] = model::SegmentMode::Show;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    orvo_ui::widget::Widget* button = nullptr;
    while (button == nullptr && std::chrono::steady_clock::now() < deadline) {
        run.harness->frame();
        button = screens_test::find(run.harness->driver().root(), "sb_skip_btn");
        std::this_thread::sleep_for(4ms);
    }
    ASSERT_NE(button, nullptr) << "the skip button never showed";
    EXPECT_EQ(app.active_segment(), 1.7004);
    const orvo_ui::Point middle = button->bounds().center();
    run.harness->dispatch(orvo_ui::input::PointerMove {middle});
    for (int press = 0; press < 2; ++press) {
        run.harness->dispatch(orvo_ui::input::PointerPress {orvo_ui::input::PointerButton::Primary, middle});
        run.harness->dispatch(
            orvo_ui::input::PointerRelease {orvo_ui::input::PointerButton::Primary, middle});
    }
    for (int frame = 0; frame < 25; ++frame) {
        run.harness->frame();
        std::this_thread::sleep_for(4ms);
        // Past the end from the first frame on: the player reports the position it went to.
        EXPECT_GE(static_cast<double>(run.player->state().playback.position_ms) / 1000.0, 1.7004);
    }
    EXPECT_EQ(std::ranges::count_if(app.library().notices,
                  [](const std::string& notice) { return notice.starts_with("Skipped to "); }),
        1);
    EXPECT_FALSE(app.active_segment());
    EXPECT_EQ(screens_test::find(run.harness->driver().root(), "sb_skip_btn"), nullptr);
}

} // namespace
} // namespace segment_frames_test
