// Switching streams on the real media engine against a fast server on 127.0.0.1: the time
// from opening the next stream until its first picture arrives, while the one switched away
// from is stopped behind it, and what `open` itself costs the calling (UI) thread.
#include "media_clip_server.hpp"
#include "orvo/media/media_engine.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using orvo::media::AudioOutput;
using orvo::media::MediaEngine;
using orvo::media::MediaSource;

void BM_SwitchToFastStream(benchmark::State& state)
{
    const orvo::testing::TempFolder folder;
    const std::string clip
        = bench::make_clip(folder, {.width = 320, .height = 240, .seconds = 3, .keyframe_distance = 10});
    if (clip.empty()) {
        state.SkipWithError("gst-launch-1.0 could not make the clip");
        return;
    }
    const bench::ClipServer server(clip, "/clip.webm");
    const std::string url = server.url("/clip.webm");

    auto engine = MediaEngine::create({.audio = AudioOutput::Silent});
    if (!engine) {
        state.SkipWithError(engine.error().message.c_str());
    } else {
        double open_us = 0;
        std::int64_t missed = 0;
        for (auto _ : state) {
            const auto started = std::chrono::steady_clock::now();
            if (!engine->open(MediaSource::from_url(url))) {
                state.SkipWithError("open failed");
                break;
            }
            open_us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started)
                           .count();
            engine->play();
            const auto deadline = started + 10s;
            while (engine->latest_frame() == nullptr && std::chrono::steady_clock::now() < deadline) {
                benchmark::DoNotOptimize(engine->poll());
                std::this_thread::sleep_for(1ms);
            }
            missed += engine->latest_frame() == nullptr ? 1 : 0;
        }
        state.counters["open_us"] = benchmark::Counter(open_us, benchmark::Counter::kAvgIterations);
        state.counters["missed"] = static_cast<double>(missed);
    }
}
BENCHMARK(BM_SwitchToFastStream)->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace
