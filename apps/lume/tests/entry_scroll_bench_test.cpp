#include "app/lume_app.hpp"
#include "entry/scroll_bench.hpp"
#include "entry/settle_player.hpp"
#include "history_store/owner_history_store.hpp"
#include "sample/catalogue.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ScrollBenchStats, MedianIsTheUpperMiddleAndEmptyListsGiveZero)
{
    struct Case {
        std::vector<std::uint64_t> samples;
        std::uint64_t median;
        std::uint64_t max;
    };
    const Case cases[] = {
        {{}, 0, 0}, {{7}, 7, 7}, {{9, 1, 5}, 5, 9},
        {{40, 10, 30, 20}, 30, 40}, // even: the upper of the two middle values
    };
    for (const Case& c : cases) {
        EXPECT_EQ(entry::median(c.samples), c.median);
        EXPECT_EQ(entry::max_sample(c.samples), c.max);
    }
}

TEST(ScrollBenchLibrary, HomeGrowsByNumberedCopiesOfTheCatalogue)
{
    const model::Library catalogue = sample::catalogue();
    const std::size_t n = catalogue.videos.size();
    ASSERT_LT(n, 80u);
    const model::Library grown = entry::bench_home_library(80);
    ASSERT_EQ(grown.videos.size(), 80u);
    EXPECT_EQ(grown.videos[n].id, catalogue.videos[0].id + "_1");
    EXPECT_EQ(grown.videos[n].title, catalogue.videos[0].title);
    EXPECT_EQ(grown.videos[n].seed, grown.videos[n].id);
    EXPECT_EQ(grown.videos[2 * n].id, catalogue.videos[0].id + "_" + std::to_string(n + 1));

    const model::Library watch = entry::bench_watch_library();
    const model::Video* target = watch.video(entry::bench_watch_video(watch));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->comments.size(), 60u);
}

// A pure scroll of Home lays out nothing: every frame of the fast pass only repositions,
// and the page still moves down on every frame, exactly as far as when each frame is laid
// out afresh.
TEST(ScrollBench, HomeScrollStaysOnTheRepositionPath)
{
    entry::BenchSettings settings;
    settings.frames = 6;
    const auto fast = entry::bench_scroll(settings, false);
    ASSERT_TRUE(fast.has_value()) << fast.error();
    EXPECT_EQ(fast->reposition_frames, 6u);
    EXPECT_EQ(fast->compute, (entry::BenchSamples(6, 0)));
    EXPECT_EQ(fast->draw.size(), 6u);
    // The first notch starts the glide; from the next frame on the page moves every frame.
    ASSERT_EQ(fast->offsets.size(), 6u);
    for (std::size_t frame = 1; frame < fast->offsets.size(); ++frame) {
        EXPECT_GT(fast->offsets[frame], fast->offsets[frame - 1])
            << "the page stood still at frame " << frame;
    }

    const auto baseline = entry::bench_scroll(settings, true);
    ASSERT_TRUE(baseline.has_value()) << baseline.error();
    EXPECT_EQ(baseline->compute.size(), 6u); // a layout pass with nothing to redo may take under 1 us
    EXPECT_EQ(baseline->offsets, fast->offsets);

    const std::string report = entry::bench_report(settings, *baseline, *fast);
    EXPECT_NE(
        report.find("lume scroll bench: 80 Home cards, 1280x900, 6 scroll frames\n\n"), std::string::npos);
    EXPECT_NE(report.find("yes (compute_layout skipped) (6 of 6)"), std::string::npos) << report;
}

TEST(ScrollBench, NoFramesReportZerosAndNoVerdict)
{
    entry::BenchSettings settings;
    settings.frames = 0;
    settings.loaded = true; // without --watch it changes nothing
    const auto pass = entry::bench_scroll(settings, false);
    ASSERT_TRUE(pass.has_value());
    const std::string report = entry::bench_report(settings, *pass, *pass);
    EXPECT_NE(report.find("80 Home cards, 1280x900, 0 scroll frames"), std::string::npos) << report;
    EXPECT_NE(report.find("  BASELINE (re-solve)  frame(total)  median  0.00ms  avg  0.00ms  max  0.00ms\n"),
        std::string::npos)
        << report;
    EXPECT_NE(report.find("sync med/max  0.00/  0.00 | compute med/max  0.00/  0.00"), std::string::npos)
        << report;
    EXPECT_NE(report.find("NO — investigate (0 of 0)"), std::string::npos) << report;
}

// The loaded watch page is timed from a player that has finished loading: its seek done
// and its picture taken, so no frame of the benchmark pays for opening the stream.
TEST(ScrollBench, LoadedPlayerHasSettledBeforeTheFirstFrame)
{
    app::LumeAppOptions options;
    options.open_history = [](std::string_view) { return history_store::OwnerHistoryStore::in_memory(); };
    options.engine = app::PlayerEngine::None;
    app::LumeApp app(options);
    model::Library library = entry::bench_watch_library();
    const std::string target = entry::bench_watch_video(library);
    app.with_library(std::move(library)).with_paused_player(target);
    // The state returns at once; the frames that follow bring the player there.
    EXPECT_TRUE(app.player_settling());
    entry::settle_player(app);
    EXPECT_FALSE(app.player_settling());
    ASSERT_NE(app.player(), nullptr);
    const auto& state = app.player()->state();
    ASSERT_FALSE(state.playback.error.has_value()) << state.playback.error->message;
    EXPECT_TRUE(app.player()->settled());
    EXPECT_EQ(state.frame_width, 640);
    EXPECT_FALSE(state.playback.playing);
    EXPECT_EQ(state.playback.position_ms, 30000);
}

} // namespace
