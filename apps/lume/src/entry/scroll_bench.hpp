#pragma once

#include "app/lume_app_options.hpp"
#include "model/library.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The headless scroll benchmark ("--bench-scroll"): the application object driven through
// the frame loop's steps, one scroll event per frame, timed phase by phase. Runs on the
// calling thread, without a window or the network.
namespace entry {

struct BenchSettings {
    std::uint32_t width = 1280;
    std::uint32_t height = 900;
    bool watch = false; // scroll a watch page instead of Home
    bool loaded = false; // with a loaded, paused player (watch page only)
    std::uint32_t frames = 90;
};

// Durations in whole microseconds, one per scroll frame in frame order.
using BenchSamples = std::vector<std::uint64_t>;

struct BenchPass {
    BenchSamples sync;
    BenchSamples compute;
    BenchSamples apply;
    BenchSamples draw;
    // Scroll frames whose tree needed no layout pass (compute was skipped in the fast
    // pass).
    std::uint32_t reposition_frames = 0;
    // How far the page's content stood above its scroller's top after each scroll frame,
    // in pixels, as placed by that frame.
    std::vector<double> offsets;
};

// The benchmark's application: none of the user's files, no media engine (except the
// synthesized one of a loaded player) and no worker.
[[nodiscard]] app::LumeAppOptions bench_app_options();
// The Home cards of the benchmark: the sample catalogue's videos followed by copies of them
// (ids "{id}_{k}") until there are `count`.
[[nodiscard]] model::Library bench_home_library(std::size_t count);
// The watch page of the benchmark: the first video with comments (else the first video),
// its comments repeated up to 60. `bench_watch_video` names that video (empty in a library
// without videos).
[[nodiscard]] model::Library bench_watch_library();
[[nodiscard]] std::string bench_watch_video(const model::Library& library);

// One pass; `baseline` lays out every frame, otherwise only frames whose tree asks for it.
// Fails only when the layout engine does.
[[nodiscard]] std::expected<BenchPass, std::string> bench_scroll(
    const BenchSettings& settings, bool baseline);

// 0 for no samples, else the element at half the length of the sorted samples (the upper
// middle one for an even count).
[[nodiscard]] std::uint64_t median(std::span<const std::uint64_t> samples);
[[nodiscard]] std::uint64_t max_sample(std::span<const std::uint64_t> samples);

// The two statistics lines of one pass.
[[nodiscard]] std::string bench_stats(std::string_view label, const BenchPass& pass);

// Runs both passes and prints the report to standard output; answers the process's exit
// status (1 after a layout failure, reported on standard error).
int run_scroll_bench(const BenchSettings& settings);
// The report printed after both passes: the description line, both statistics blocks and
// the fast-path verdict.
[[nodiscard]] std::string bench_report(
    const BenchSettings& settings, const BenchPass& baseline, const BenchPass& fast);

} // namespace entry
