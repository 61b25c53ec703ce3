// Scrolling the real Home screen: the application object with the sample catalogue
// repeated to 80 cards (built whole), or to 10,000 (built lazily around the view), in a
// 1280x900 frame, driven frame by frame the way the window's
// frame loop drives it (sync, one wheel step, layout only when the tree asks for it,
// reposition, draw). Reports how many scroll frames needed a layout pass (none should for
// the whole grid; the lazy grid lays out after each rebuild around the view), the median
// and the longest application frame, and the median time of rasterising it with Cairo.
#include "app/lume_app.hpp"
#include "history_store/owner_history_store.hpp"
#include "orvo/ui/layout/layout_tree.hpp"
#include "orvo/ui/presence/presence_ctx.hpp"
#include "orvo/ui/scene/cairo_renderer.hpp"
#include "orvo/ui/scene/render_target.hpp"
#include "orvo/ui/widget/scrollable.hpp"
#include "sample/catalogue.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace orvo_ui;
using Clock = std::chrono::steady_clock;

constexpr double kWidth = 1280;
constexpr double kHeight = 900;
constexpr std::size_t kCards = 80;
constexpr std::size_t kManyCards = 10'000;
// One precise wheel step per frame, in layout pixels.
constexpr double kStep = 40;

model::Library home_library(std::size_t cards)
{
    model::Library library = sample::catalogue();
    const std::vector<model::Video> source = library.videos.items();
    library.videos.reserve(cards);
    for (std::size_t k = 1; library.videos.size() < cards && !source.empty(); ++k) {
        model::Video copy = source[(k - 1) % source.size()];
        copy.id = fmt::format("{}_{}", copy.id, k);
        copy.seed = copy.id;
        library.videos.push_back(std::move(copy));
    }
    library.screen = model::Screen::home();
    return library;
}

app::LumeAppOptions bench_options()
{
    app::LumeAppOptions options;
    options.owner = "bench";
    options.open_history = [](std::string_view) { return history_store::OwnerHistoryStore::in_memory(); };
    options.engine = app::PlayerEngine::None;
    return options;
}

widget::Scrollable* find_scroller(widget::Widget& widget)
{
    if (widget.widget_name() == "Scrollable") {
        return static_cast<widget::Scrollable*>(&widget);
    }
    for (const auto& child : widget.children()) {
        if (auto* found = find_scroller(*child)) {
            return found;
        }
    }
    return nullptr;
}

double median_us(std::vector<double> samples)
{
    if (samples.empty()) {
        return 0.0;
    }
    std::ranges::sort(samples);
    return samples[samples.size() / 2];
}

double since_us(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

class HomeScroll {
public:
    explicit HomeScroll(std::size_t cards = kCards)
        : theme_(theme::Theme::dark())
        , text_(1.0f)
        , presence_(presence::PresenceCtx::with_visible(Rect {0, 0, kWidth, kHeight}))
        , app_(bench_options())
    {
        state_.viewport_width = kWidth;
        state_.viewport_height = kHeight;
        app_.with_viewport(kWidth, kHeight).with_library(home_library(cards));
        auto ctx = context();
        app_.sync(ctx);
        static_cast<void>(app_.take_structure_dirty());
        rebuild();
        layout();
        record();
    }

    // One frame of a pure scroll; the scroll turns round at either end of the page.
    void frame()
    {
        auto ctx = context();
        app_.sync(ctx);
        if (app_.take_structure_dirty()) {
            // A fresh tree is laid out before the wheel event, as the window's frame does,
            // so that the new scroller knows its range.
            ++rebuilds_;
            ++layouts_;
            rebuild();
            layout();
        }
        if (scroller_ != nullptr
            && (scroller_->offset() + direction_ * kStep > scroller_->max_offset()
                || scroller_->offset() + direction_ * kStep < 0.0)) {
            direction_ = -direction_;
        }
        widget::EventContext events {tree_, text_, 1.0};
        app_.handle_event(input::Wheel {0, direction_ * kStep, true, {700, 500}}, events, node_);
        if (app_.layout_needs_measure()) {
            ++layouts_;
            compute();
        }
        app_.apply_layout(tree_, node_, 0, 0);
        record();
        ++frames_;
    }

    void rasterise()
    {
        target_.clear(theme_.background);
        renderer_.render(scene_, target_.context());
    }

    int layouts() const { return layouts_; }
    int rebuilds() const { return rebuilds_; }
    int frames() const { return frames_; }
    double offset() const { return scroller_ != nullptr ? scroller_->offset() : 0.0; }

private:
    widget::FrameContext context()
    {
        return widget::FrameContext {theme_, text_, presence_, state_, false, nullptr, {}};
    }
    void rebuild()
    {
        tree_.clear();
        auto ctx = context();
        node_ = app_.build_layout(tree_, ctx).value();
        layout::Style viewport;
        viewport.size = {layout::Dimension::length(static_cast<float>(kWidth)),
            layout::Dimension::length(static_cast<float>(kHeight))};
        root_ = tree_.new_with_children(viewport, std::span<const layout::NodeId>(&node_, 1)).value();
        scroller_ = find_scroller(app_);
    }
    void compute()
    {
        const layout::Size2<layout::AvailableSpace> available {
            layout::AvailableSpace::definite(static_cast<float>(kWidth)),
            layout::AvailableSpace::definite(static_cast<float>(kHeight)),
        };
        if (!tree_.compute_layout(root_, available)) {
            throw std::runtime_error("layout failed");
        }
    }
    void layout()
    {
        compute();
        app_.apply_layout(tree_, node_, 0, 0);
    }
    void record()
    {
        scene_.clear();
        auto ctx = context();
        app_.draw_with_presence(scene_, ctx);
        app_.mark_drawn();
        ++state_.frame;
    }

    theme::Theme theme_;
    text::TextRenderer text_;
    presence::PresenceCtx presence_;
    state::State state_;
    app::LumeApp app_;
    layout::LayoutTree tree_;
    layout::NodeId node_ {};
    layout::NodeId root_ {};
    widget::Scrollable* scroller_ = nullptr;
    scene::Scene scene_;
    scene::RenderTarget target_
        = scene::RenderTarget::offscreen(static_cast<int>(kWidth), static_cast<int>(kHeight)).value();
    scene::CairoRenderer renderer_ {text_};
    double direction_ = 1.0;
    int layouts_ = 0;
    int rebuilds_ = 0;
    int frames_ = 0;
};

void report(benchmark::State& state, const HomeScroll& scroll, const std::vector<double>& frame_us,
    const std::vector<double>& raster_us)
{
    state.counters["scroll_frames"] = scroll.frames();
    state.counters["frames_with_layout"] = scroll.layouts();
    state.counters["rebuilds"] = scroll.rebuilds();
    state.counters["offset_px"] = scroll.offset();
    state.counters["frame_median_ms"] = median_us(frame_us) / 1000.0;
    state.counters["frame_max_ms"] = frame_us.empty() ? 0.0 : std::ranges::max(frame_us) / 1000.0;
    if (!raster_us.empty()) {
        state.counters["raster_median_ms"] = median_us(raster_us) / 1000.0;
    }
}

// The application's part of a frame: sync, the wheel event, reposition and recording the
// scene.
void BM_HomeScrollFrame(benchmark::State& state)
{
    HomeScroll scroll;
    std::vector<double> frame_us;
    frame_us.reserve(100000);
    for (auto _ : state) {
        const auto start = Clock::now();
        scroll.frame();
        frame_us.push_back(since_us(start));
    }
    report(state, scroll, frame_us, {});
}

// The same frame followed by rasterising it into a 1280x900 picture, as the window does.
void BM_HomeScrollFrameDrawn(benchmark::State& state)
{
    HomeScroll scroll;
    std::vector<double> frame_us;
    std::vector<double> raster_us;
    frame_us.reserve(100000);
    raster_us.reserve(100000);
    for (auto _ : state) {
        auto start = Clock::now();
        scroll.frame();
        frame_us.push_back(since_us(start));
        start = Clock::now();
        scroll.rasterise();
        raster_us.push_back(since_us(start));
    }
    report(state, scroll, frame_us, raster_us);
}

// The application's frame over a grid of 10,000 cards: most frames only reposition; every
// half view of scrolling one rebuilds the rows around the view and lays them out.
void BM_HomeScrollFrameManyCards(benchmark::State& state)
{
    HomeScroll scroll(kManyCards);
    std::vector<double> frame_us;
    frame_us.reserve(100000);
    for (auto _ : state) {
        const auto start = Clock::now();
        scroll.frame();
        frame_us.push_back(since_us(start));
    }
    report(state, scroll, frame_us, {});
}

} // namespace

BENCHMARK(BM_HomeScrollFrameManyCards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeScrollFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeScrollFrameDrawn)->Unit(benchmark::kMillisecond);
