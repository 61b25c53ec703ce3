// What the accessibility bridge costs a frame while no screen reader listens: the real Home
// screen (the sample catalogue repeated to 80 cards, 1280 x 800) scrolled one wheel step per
// frame through the frame driver, as the window's loop drives it, with and without the bridge.
// With it, each frame is followed by what the loop adds: the bridge's look after the frame and
// its turn of GLib's context. Run it on a session with an accessibility bus (bench/access_bridge.sh
// starts one); without one the bridge does not start and the program says so.
#include "app/lume_app.hpp"
#include "entry/scroll_bench.hpp"
#include "orvo/ui/access/atk_bridge.hpp"
#include "orvo/ui/launch/frame_driver.hpp"
#include "orvo/ui/scene/scene.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace orvo_ui;
using Clock = std::chrono::steady_clock;

constexpr double kWidth = 1280;
constexpr double kHeight = 800;
constexpr std::size_t kCards = 80;
constexpr double kStep = 40;

class DriverAccess final : public access::AccessSubject {
public:
    explicit DriverAccess(launch::FrameDriver& driver)
        : driver_(driver)
    { }
    widget::Widget& root() override { return driver_.root(); }
    widget::Widget* focused() const override { return driver_.focused(); }
    std::uint64_t rebuilds() const override { return driver_.rebuilds(); }
    void focus(widget::Widget& widget) override { driver_.focus_as_keyboard(widget); }
    Rect to_device(const Rect& rect, bool) const override { return rect; }

private:
    launch::FrameDriver& driver_;
};

// One window for the whole program: the bridge starts once per process.
struct Window {
    Window()
        : driver(make_app(), theme::Theme::dark(), 1.0)
        , subject(driver)
    {
        driver.set_viewport(kWidth, kHeight);
        first_frame = driver.frame(scene, true).has_value();
    }
    static std::unique_ptr<app::LumeApp> make_app()
    {
        auto made = std::make_unique<app::LumeApp>(entry::bench_app_options());
        made->with_viewport(kWidth, kHeight).with_library(entry::bench_home_library(kCards));
        return made;
    }

    launch::FrameDriver driver;
    DriverAccess subject;
    scene::Scene scene;
    bool first_frame = false;
    std::unique_ptr<access::AtkBridge> bridge;
    bool bridge_tried = false;
};

Window& window()
{
    static Window shared;
    return shared;
}

void BM_ScrollFrame(benchmark::State& state)
{
    Window& w = window();
    if (!w.first_frame) {
        state.SkipWithError("the first frame failed");
        return;
    }
    if (!w.bridge_tried) {
        w.bridge_tried = true;
        w.bridge = access::AtkBridge::start(w.subject, "bench_access_bridge", [] {});
    }
    access::AtkBridge* bridge = state.range(0) != 0 ? w.bridge.get() : nullptr;
    if (state.range(0) != 0 && bridge == nullptr) {
        state.SkipWithError("no accessibility bridge: run on a session with an accessibility bus");
        return;
    }
    launch::FrameDriver& driver = w.driver;
    scene::Scene& scene = w.scene;
    std::vector<double> samples;
    double direction = 1.0;
    int step = 0;
    for (auto _ : state) {
        // Down the page and back up again.
        if (++step % 40 == 0) {
            direction = -direction;
        }
        const auto start = Clock::now();
        driver.dispatch(input::Wheel {0, direction * kStep, true, {700, 500}});
        benchmark::DoNotOptimize(driver.frame(scene));
        if (bridge) {
            bridge->after_frame();
            bridge->dispatch();
        }
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::ranges::sort(samples);
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p90_us"] = samples[samples.size() * 9 / 10];
    state.counters["listening"] = bridge && bridge->listening() ? 1 : 0;
}

BENCHMARK(BM_ScrollFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("bridge")
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(3.0);

} // namespace
