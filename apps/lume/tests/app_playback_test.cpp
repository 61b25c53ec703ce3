// Playback as the frame cycle runs it: segment skipping and marking, autoplay near the end,
// the player's resolution menu, and positions that do not rebuild the page.

#include "actions/read_library_document.hpp"
#include "app_test_support.hpp"
#include "orvo/ui/launch/shot_frame.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using model::SegmentMode;
using model::SponsorCategory;

// A player without an engine whose playback record says what the test wants: it never
// moves, so each frame reads the same position.
widgets::SharedPlayer player_at(
    std::int64_t position_ms, std::optional<std::int64_t> duration_ms, bool ended = false)
{
    orvo_ui::widget::VideoPlayerState state;
    state.playback.playing = !ended;
    state.playback.position_ms = position_ms;
    state.playback.duration_ms = duration_ms;
    state.playback.ended = ended;
    state.playback.can_seek = true;
    return std::make_shared<orvo_ui::widget::VideoPlayer>(
        orvo_ui::widget::VideoPlayer::with_engine(state, std::nullopt));
}

model::Segment segment(SponsorCategory category, double start, double end)
{
    return model::Segment {category, start, end, 0};
}

// "v" (60 s) with the given segments, related to "next".
model::Library watch_library(std::vector<model::Segment> segments)
{
    auto library = app_test::empty_library();
    auto v = app_test::video("v", "c", 60);
    v.sponsor = std::move(segments);
    library.videos.push_back(v);
    library.videos.push_back(app_test::video("next", "c", 90));
    library.related_for = "v";
    library.related = {"next"};
    return library;
}

struct Frame {
    std::unique_ptr<app_test::AppHarness> harness;
    app::LumeApp& app() { return harness->app(); }
};

Frame run_frame(model::Library library, widgets::SharedPlayer player, std::string stream_of = "v")
{
    Frame frame;
    frame.harness = std::make_unique<app_test::AppHarness>(1280, 800, [&](app::LumeApp& app) {
        app.with_library(std::move(library));
        app.with_player(std::move(player), stream_of);
    });
    frame.harness->frame();
    return frame;
}

TEST(AppSegments, SkipSegmentsFromTheirStartUpToTheirEnd)
{
    struct Case {
        const char* name;
        std::int64_t position_ms;
        std::vector<model::Segment> segments;
        bool skipping_on;
        std::optional<double> position_after;
    };
    const auto sponsor = segment(SponsorCategory::Sponsor, 10, 20);
    const std::vector<Case> cases {
        {"at the start", 10'000, {sponsor}, true, 20.0},
        {"just before the end", 19'999, {sponsor}, true, 20.0},
        {"at the end", 20'000, {sponsor}, true, std::nullopt},
        {"before the start", 9'999, {sponsor}, true, std::nullopt},
        {"skipping off", 10'000, {sponsor}, false, std::nullopt},
        {"overlapping: the first in list order wins", 16'000,
            {segment(SponsorCategory::Sponsor, 15, 30), sponsor}, true, 30.0},
        {"a category in show mode", 10'000, {segment(SponsorCategory::SelfPromo, 10, 20)}, true,
            std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto library = watch_library(c.segments);
        library.settings.sponsorblock = c.skipping_on;
        library.settings.sponsor_categories["selfpromo"] = SegmentMode::Show;
        library.settings.autoplay = false;
        auto frame = run_frame(std::move(library), player_at(c.position_ms, 60'000));
        const auto& lib = frame.app().library();
        if (c.position_after) {
            EXPECT_DOUBLE_EQ(lib.position, *c.position_after);
            ASSERT_FALSE(lib.notices.empty());
            EXPECT_TRUE(lib.notices.front().starts_with("Skipped ")) << lib.notices.front();
        } else {
            EXPECT_DOUBLE_EQ(lib.position, static_cast<double>(c.position_ms) / 1000.0);
            EXPECT_TRUE(lib.notices.empty());
        }
    }
}

// A stream that cannot seek (the engine drops the seek) stays inside the segment: it is
// skipped once, not on every frame with a notice each time.
TEST(AppSegments, SegmentIsSkippedOncePerPassWhenThePlayerStaysInside)
{
    auto library = watch_library({segment(SponsorCategory::Sponsor, 10, 20)});
    library.settings.autoplay = false;
    auto frame = run_frame(std::move(library), player_at(12'000, 60'000));
    for (int i = 0; i < 30; ++i) {
        frame.harness->frame();
    }
    EXPECT_EQ(frame.app().library().notices.size(), 1U);
}

TEST(AppSegments, SkipNoticeNamesTheCategoryAndTheBounds)
{
    auto frame = run_frame(
        watch_library({segment(SponsorCategory::Sponsor, 65, 125.5)}), player_at(70'000, 300'000));
    ASSERT_FALSE(frame.app().library().notices.empty());
    EXPECT_EQ(frame.app().library().notices.front(), "Skipped Sponsor (1:05–2:05)");
}

TEST(AppSegments, ShowModeSegmentIsMarkedWhileThePositionIsInside)
{
    auto library = watch_library({segment(SponsorCategory::SelfPromo, 10, 20)});
    library.settings.sponsor_categories["selfpromo"] = SegmentMode::Show;
    auto inside = run_frame(library, player_at(12'000, 60'000));
    EXPECT_EQ(inside.app().active_segment(), 20.0);
    auto after = run_frame(library, player_at(20'000, 60'000));
    EXPECT_FALSE(after.app().active_segment());
    library.settings.sponsorblock = false;
    auto off = run_frame(library, player_at(12'000, 60'000));
    EXPECT_FALSE(off.app().active_segment());
}

TEST(AppSegments, NothingIsReadOffTheWatchScreenOfTheLoadedStream)
{
    for (const auto& screen : {model::Screen::watch("v"), model::Screen::home()}) {
        // The player holds the stream of "next"; the screen shows something else.
        app_test::AppHarness harness(1280, 800, [&](app::LumeApp& app) {
            app.with_library(watch_library({segment(SponsorCategory::Sponsor, 10, 20)}));
            app.with_player(player_at(12'000, 60'000), "next");
            app.with_screen(screen);
        });
        harness.frame();
        EXPECT_DOUBLE_EQ(harness.app().library().position, 0.0);
        EXPECT_TRUE(harness.app().library().notices.empty());
    }
}

TEST(AppAutoplay, StartsWithin250MillisecondsOfTheEndOrWhenTheStreamEnds)
{
    struct Case {
        const char* name;
        std::int64_t position_ms;
        std::optional<std::int64_t> duration_ms;
        bool ended;
        bool autoplay;
        bool opens_next;
    };
    const std::vector<Case> cases {
        {"at duration - 250 ms", 59'750, 60'000, false, true, true},
        {"a millisecond earlier", 59'749, 60'000, false, true, false},
        {"duration 0", 0, 0, false, true, false},
        {"unknown duration", 59'900, std::nullopt, false, true, false},
        // The stream ends before the duration its metadata gives.
        {"stream ended early", 41'000, 41'000, true, true, true},
        {"ended with no duration", 41'000, std::nullopt, true, true, true},
        {"autoplay off", 59'900, 60'000, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto library = watch_library({});
        library.settings.autoplay = c.autoplay;
        auto frame = run_frame(std::move(library), player_at(c.position_ms, c.duration_ms, c.ended));
        const auto expected = c.opens_next ? model::Screen::watch("next") : model::Screen::watch("v");
        EXPECT_EQ(frame.app().screen(), expected);
        if (c.opens_next) {
            ASSERT_FALSE(frame.app().library().history.empty());
            EXPECT_EQ(frame.app().library().history.front(), "next");
        }
    }
}

TEST(AppAutoplay, FirstRelatedVideoThatIsTheCurrentOneOpensNothing)
{
    auto library = watch_library({});
    library.related = {"v", "next"};
    auto frame = run_frame(std::move(library), player_at(59'900, 60'000));
    EXPECT_EQ(frame.app().screen(), model::Screen::watch("v"));
}

TEST(AppSeek, FractionIsClampedToTheVideo)
{
    struct Case {
        double fraction;
        double position;
    };
    for (const auto& c : {Case {1.5, 60.0}, Case {-0.5, 0.0}, Case {0.5, 30.0}}) {
        auto library = watch_library({});
        library.settings.autoplay = false;
        auto frame = run_frame(std::move(library), player_at(0, 60'000));
        frame.harness->intent(widgets::UiIntent {widgets::UiIntent::Seek {c.fraction}});
        EXPECT_DOUBLE_EQ(frame.app().library().position, c.position) << c.fraction;
    }
}

// The resolution menu of the player keeps its choice in the shared document, so the next
// mirror of the document does not take it back.
TEST(AppPlayerMenu, ResolutionChoiceIsKeptInTheSharedDocument)
{
    auto player = player_at(5'000, 60'000);
    player->set_setting(
        orvo_ui::widget::PlayerSetting {"resolution", "Resolution", {"1080p", "720p", "480p", "auto"}, 0});
    orvo_ui::launch::ShotFrame shot(640, 360, orvo_ui::theme::Theme::dark());
    ASSERT_TRUE(shot.layout(*player).has_value());
    const orvo_ui::layout::LayoutTree tree;
    const auto press = [&](orvo_ui::Point point) {
        orvo_ui::widget::EventContext ctx {tree, shot.text(), 1.0};
        player->handle_event(
            orvo_ui::input::PointerPress {orvo_ui::input::PointerButton::Primary, point}, ctx, {});
        player->handle_event(
            orvo_ui::input::PointerRelease {orvo_ui::input::PointerButton::Primary, point}, ctx, {});
    };
    press(player->settings_button_rect().center());
    ASSERT_TRUE(player->menu_option_rect(0, 2));
    press(player->menu_option_rect(0, 2)->center());
    ASSERT_EQ(player->settings()[0].selected, 2U);

    auto frame = run_frame(watch_library({}), player);
    for (int i = 0; i < 3; ++i) {
        frame.harness->frame();
    }
    EXPECT_EQ(frame.app().library().settings.preferred_quality, "480p");
    model::Library mirrored;
    static_cast<void>(actions::read_library_document(mirrored, frame.app().action_host().document()));
    EXPECT_EQ(mirrored.settings.preferred_quality, "480p");
}

// A stream that plays moves the position every frame; the player draws it, so the page is
// not rebuilt for it.
TEST(AppPlayback, PositionUpdatesDoNotRebuildThePage)
{
    auto engine = orvo::media::MediaEngine::create_synthesized();
    ASSERT_TRUE(engine.has_value()) << engine.error().message;
    auto player = std::make_shared<orvo_ui::widget::VideoPlayer>(
        orvo_ui::widget::VideoPlayer::with_engine({}, std::move(*engine)));
    ASSERT_TRUE(player->open(orvo::media::MediaSource::from_url("https://media.invalid/clip.mp4")));
    player->play();
    auto library = watch_library({});
    library.settings.autoplay = false;
    auto frame = run_frame(std::move(library), player);
    frame.harness->frame();
    const auto rebuilds = frame.harness->driver().rebuilds();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The engine moves on when the player syncs, as the watch page's player does each frame.
    orvo_ui::launch::ShotFrame shot(640, 360, orvo_ui::theme::Theme::dark());
    while (frame.app().library().position < 0.3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        shot.sync(*player);
        frame.harness->frame();
    }
    EXPECT_GE(frame.app().library().position, 0.3);
    EXPECT_EQ(frame.harness->driver().rebuilds(), rebuilds);
}

// The live backend's watch page gives no length: skipping, seeking and the seek bar's
// marks then use the length the stream reports.
TEST(AppPlayback, AVideoWithoutALengthUsesItsStreamsOwn)
{
    auto library = watch_library({segment(SponsorCategory::Sponsor, 65, 125.5)});
    library.videos.update_at(0, [&](auto& r) { r.duration = 0; });
    library.settings.autoplay = false;
    auto player = player_at(12'000, 300'000);
    player->set_now_playing("v", "Video v", "Channel", "");
    auto frame = run_frame(std::move(library), player);
    ASSERT_EQ(player->sponsor_marks().size(), 1U);
    EXPECT_FLOAT_EQ(player->sponsor_marks()[0].start, 65.0f / 300.0f);
    EXPECT_FLOAT_EQ(player->sponsor_marks()[0].end, 125.5f / 300.0f);

    frame.harness->intent(widgets::UiIntent {widgets::UiIntent::SkipSegment {125.5}});
    EXPECT_DOUBLE_EQ(frame.app().library().position, 125.5);
    frame.harness->intent(widgets::UiIntent {widgets::UiIntent::Seek {0.5}});
    EXPECT_DOUBLE_EQ(frame.app().library().position, 150.0);
}

// No stream for the video: the player says so, with the reason, and its "Try again" asks
// for the stream afresh; a stream that fails in the engine shows the engine's reason. The
// rest of the page keeps working meanwhile.
TEST(AppPlayback, APlayerWithoutAStreamSaysWhyAndTryAgainAsksAgain)
{
    auto engine = orvo::media::MediaEngine::create_synthesized();
    ASSERT_TRUE(engine.has_value()) << engine.error().message;
    auto player = std::make_shared<orvo_ui::widget::VideoPlayer>(
        orvo_ui::widget::VideoPlayer::with_engine({}, std::move(*engine)));
    app_test::AppHarness harness(1280, 800, [&](app::LumeApp& app) {
        app.start_services();
        app.with_library(watch_library({}));
        app.with_player(player);
        app.with_screen(model::Screen::watch("v"));
    });
    harness.frame();
    auto& worker = harness.worker();
    const auto asked_for_stream = [&] {
        const auto kinds = app_test::request_kinds(worker.take_requests());
        return std::ranges::count(kinds, std::string("stream:v"));
    };
    EXPECT_EQ(asked_for_stream(), 1);

    // A lookup that ran out of time says so in words, not in the worker's.
    api::FetchReply::Stream late {"v", {}, {}, false, "no answer within 30 s"};
    late.cause = api::FailureCause::TimedOut;
    worker.send(late);
    harness.frame();
    ASSERT_TRUE(player->failure());
    EXPECT_EQ(
        player->failure()->detail, "The video source took too long to find a stream. Try again in a moment.");

    worker.send(api::FetchReply::Stream {"v", {}, {}, false, "No proxy instance served it."});
    harness.frame();
    auto failure = player->failure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->title, "No stream from this source");
    EXPECT_EQ(failure->detail, "No proxy instance served it.");
    EXPECT_FALSE(harness.app().library().playing);
    EXPECT_FALSE(harness.app().stream_video());

    // A click elsewhere on the surface does nothing; "Try again" asks again.
    const auto click = [&](orvo_ui::Point p) {
        harness.dispatch(orvo_ui::input::PointerMove {p});
        harness.dispatch(orvo_ui::input::PointerPress {orvo_ui::input::PointerButton::Primary, p});
        harness.dispatch(orvo_ui::input::PointerRelease {orvo_ui::input::PointerButton::Primary, p});
        harness.frame();
    };
    click({player->bounds().x0 + 10.0, player->bounds().y0 + 10.0});
    EXPECT_TRUE(player->failure());
    EXPECT_EQ(asked_for_stream(), 0);
    click(player->retry_button_rect().center());
    EXPECT_FALSE(player->failure());
    EXPECT_EQ(asked_for_stream(), 1);

    worker.send(api::FetchReply::Stream {"v", "https://media.invalid/v.mp4", "720p", true});
    harness.frame();
    EXPECT_FALSE(player->failure());
    EXPECT_EQ(harness.app().stream_video(), "v");
    EXPECT_TRUE(player->state().playback.playing);

    // The page around the player still answers: the next video opens, and only its stream is
    // asked for.
    harness.intent(widgets::UiIntent {widgets::UiIntent::OpenVideo {"next"}});
    harness.frame();
    EXPECT_EQ(harness.app().screen(), model::Screen::watch("next"));
    const auto kinds = app_test::request_kinds(worker.take_requests());
    EXPECT_EQ(std::ranges::count(kinds, std::string("stream:next")), 1)
        << fmt::format("{}", fmt::join(kinds, " "));
    EXPECT_EQ(std::ranges::count(kinds, std::string("stream:v")), 0)
        << fmt::format("{}", fmt::join(kinds, " "));
}

} // namespace
