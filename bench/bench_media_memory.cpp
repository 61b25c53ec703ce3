// Memory over many stream switches on the real media engine, against a server on 127.0.0.1:
// 200 switches, each opening a 640 x 360 clip (0.9 MB a decoded picture), playing it until
// `kFramesPerStream` pictures have come and moving on, as a user going from video to video
// does. Reports the resident set (VmRSS) after 20 switches and after 200, and its growth
// between them; a session that keeps what each stream allocated grows with every switch.
//
//     build/bench/bench_media_memory [--benchmark_counters_tabular=true]
#include "media_clip_server.hpp"
#include "orvo/media/media_engine.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using orvo::media::AudioOutput;
using orvo::media::MediaEngine;
using orvo::media::MediaSource;

constexpr int kSwitches = 200;
constexpr int kEarly = 20;
constexpr int kFramesPerStream = 30;

// The process's resident set in MiB, from /proc/self/status.
double resident_mib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

void BM_TwoHundredSwitches(benchmark::State& state)
{
    const orvo::testing::TempFolder folder;
    const std::string clip
        = bench::make_clip(folder, {.width = 640, .height = 360, .seconds = 10, .keyframe_distance = 30});
    if (clip.empty()) {
        state.SkipWithError("gst-launch-1.0 could not make the clip");
        return;
    }
    // Each switch asks for a URL of its own, as each video has its own stream.
    const bench::ClipServer server(clip, R"(/clip/(\d+)\.webm)");
    const std::string base = server.url("/clip/");

    auto engine = MediaEngine::create({.audio = AudioOutput::Silent});
    if (!engine) {
        state.SkipWithError(engine.error().message.c_str());
    } else {
        for (auto _ : state) {
            double early = 0;
            std::int64_t missed = 0;
            const double start = resident_mib();
            for (int switched = 1; switched <= kSwitches; ++switched) {
                if (!engine->open(MediaSource::from_url(base + std::to_string(switched) + ".webm"))) {
                    state.SkipWithError("open failed");
                    break;
                }
                engine->play();
                const auto deadline = std::chrono::steady_clock::now() + 10s;
                std::uint64_t first = 0;
                std::uint64_t newest = 0;
                while (std::chrono::steady_clock::now() < deadline) {
                    benchmark::DoNotOptimize(engine->poll());
                    if (const auto* frame = engine->latest_frame()) {
                        first = first == 0 ? frame->serial : first;
                        newest = frame->serial;
                        if (newest - first + 1 >= kFramesPerStream) {
                            break;
                        }
                    }
                    std::this_thread::sleep_for(2ms);
                }
                missed += newest == 0 ? 1 : 0;
                if (switched == kEarly) {
                    early = resident_mib();
                }
            }
            const double last = resident_mib();
            state.counters["rss_start_mib"] = start;
            state.counters["rss_after_20_mib"] = early;
            state.counters["rss_after_200_mib"] = last;
            state.counters["growth_20_to_200_mib"] = last - early;
            state.counters["missed"] = static_cast<double>(missed);
        }
    }
}
BENCHMARK(BM_TwoHundredSwitches)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
