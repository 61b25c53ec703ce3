// Switching streams on the real media engine against a fast server on 127.0.0.1: the time
// from opening the next stream until its first picture arrives, while the one switched away
// from is stopped behind it, and what `open` itself costs the calling (UI) thread.
#include "orvo/media/media_engine.hpp"
#include "orvo/runtime/bounded_command.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using orvo::media::AudioOutput;
using orvo::media::MediaEngine;
using orvo::media::MediaSource;

std::string make_clip(const orvo::testing::TempFolder& folder)
{
    const auto path = folder.path() / "clip.webm";
    const std::vector<std::string> arguments = {"-q", "-e", "videotestsrc", "num-buffers=90", "pattern=ball",
        "!", "video/x-raw,width=320,height=240,framerate=30/1", "!", "vp8enc", "deadline=1",
        "keyframe-max-dist=10", "!", "webmmux", "name=mux", "!", "filesink", "location=" + path.string(),
        "audiotestsrc", "num-buffers=130", "samplesperbuffer=1024", "volume=0.05", "!",
        "audio/x-raw,rate=44100", "!", "audioconvert", "!", "vorbisenc", "!", "mux."};
    const auto outcome = orvo::bounded_command::run("gst-launch-1.0", arguments, 30s, 1 << 20);
    if (!outcome || !outcome->succeeded()) {
        return {};
    }
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

void BM_SwitchToFastStream(benchmark::State& state)
{
    const orvo::testing::TempFolder folder;
    const std::string clip = make_clip(folder);
    if (clip.empty()) {
        state.SkipWithError("gst-launch-1.0 could not make the clip");
        return;
    }
    httplib::Server server;
    server.Get("/clip.webm", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(clip, "video/webm");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    for (int i = 0; i < 500 && !server.is_running(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/clip.webm";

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
    server.stop();
    serving.join();
}
BENCHMARK(BM_SwitchToFastStream)->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace
