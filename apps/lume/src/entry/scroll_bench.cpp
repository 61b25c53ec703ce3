/*
 * Runs the scroll benchmark as two passes over the same setup, one re-solving the whole layout
 * every frame and one laying out only when a scroll asks for a measure, then formats their
 * timings. Each pass builds a fresh application over a generated library, lays it out and draws it
 * once untimed, then feeds one identical wheel event per frame and times sync, layout compute,
 * layout apply and draw separately. The four phase lists line up by frame index, so frame totals
 * are summed index by index. The report gives median, average and maximum per pass and says
 * whether every fast frame skipped the layout compute.
 */
#include "entry/scroll_bench.hpp"

#include "app/lume_app.hpp"
#include "entry/settle_player.hpp"
#include "history_store/owner_history_store.hpp"
#include "orvo/ui/layout/layout_tree.hpp"
#include "orvo/ui/presence/presence_ctx.hpp"
#include "orvo/ui/scene/scene.hpp"
#include "orvo/ui/widget/scrollable.hpp"
#include "sample/catalogue.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace entry {
namespace {

using Clock = std::chrono::steady_clock;

// Home pass pads the catalogue up to this many cards; description() prints the same number.
constexpr std::size_t kHomeCards = 80;
// Target comment count for the watch page, used by bench_watch_library; description() writes the
// same 60 into its text by hand.
constexpr std::size_t kWatchComments = 60;

// Elapsed time since start, truncated to whole microseconds by duration_cast, so 1999 ns counts as
// 1.
std::uint64_t micros_since(Clock::time_point start)
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
}

// Whole microseconds to fractional milliseconds for the report, e.g. 1530 gives 1.53.
double millis(std::uint64_t micros)
{
    return static_cast<double>(micros) / 1000.0;
}

// How far the page has moved up: of the widget and the widgets below it, the largest
// distance by which a scroller's content, as last placed, stands above the scroller's top.
double page_shift(const orvo_ui::widget::Widget& widget)
{
    double shift = 0.0;
    const auto children = widget.children();
    // Only a Scrollable's first child counts as its content; with the scroller's top at y0 100 and
    // its content's top at -250 the shift is 350.
    if (dynamic_cast<const orvo_ui::widget::Scrollable*>(&widget) != nullptr && !children.empty()
        && children[0]) {
        shift = widget.bounds().y0 - children[0]->bounds().y0;
    }
    // Recursion keeps the largest shift found anywhere in the subtree, so with nested scrollers
    // the one moved furthest wins.
    for (const auto& child : children) {
        if (child) {
            shift = std::max(shift, page_shift(*child));
        }
    }
    return shift;
}

std::size_t shortest(const BenchPass& pass)
{
    // Every pass pushes one sample to each phase list per frame, so this bounds the per-frame sum
    // without reading past any list.
    return std::min({pass.sync.size(), pass.compute.size(), pass.apply.size(), pass.draw.size()});
}

BenchSamples frame_totals(const BenchPass& pass)
{
    // A fast-pass frame that skipped layout contributes its recorded 0 for compute.
    BenchSamples totals(shortest(pass));
    for (std::size_t i = 0; i < totals.size(); ++i) {
        totals[i] = pass.sync[i] + pass.compute[i] + pass.apply[i] + pass.draw[i];
    }
    return totals;
}

std::string description(const BenchSettings& settings)
{
    // Header text: the watch page with its comment count, marked when the player was loaded, or
    // else the Home card count.
    if (settings.watch) {
        return fmt::format(
            "watch page (player + 60 comments){}", settings.loaded ? " [loaded+paused player]" : "");
    }
    return fmt::format("{} Home cards", kHomeCards);
}

} // namespace

app::LumeAppOptions bench_app_options()
{
    app::LumeAppOptions options;
    options.owner = "bench";
    // Whatever owner name is asked, history opens an in-memory store, and no player engine is
    // created.
    options.open_history = [](std::string_view) { return history_store::OwnerHistoryStore::in_memory(); };
    options.engine = app::PlayerEngine::None;
    return options;
}

model::Library bench_home_library(std::size_t count)
{
    model::Library library = sample::catalogue();
    const std::vector<model::Video> source = library.videos.items();
    // k starts at 1, so copies are suffixed _1, _2, … and cycle through the original list: with 20
    // sample videos and count 80, copies 1 to 60 take source[0..19] three times. An empty
    // catalogue stops the loop instead of taking a modulo by zero.
    for (std::size_t k = 1; library.videos.size() < count && !source.empty(); ++k) {
        model::Video copy = source[(k - 1) % source.size()];
        copy.id = fmt::format("{}_{}", copy.id, k);
        // The seed is reset to the new id rather than kept from the source video.
        copy.seed = copy.id;
        library.videos.push_back(std::move(copy));
    }
    return library;
}

std::string bench_watch_video(const model::Library& library)
{
    // Prefers the first video with comments so the watch page has comments to repeat; falls back
    // to the first video, and to an empty id when there are no videos.
    auto target
        = std::ranges::find_if(library.videos, [](const model::Video& v) { return !v.comments.empty(); });
    if (target == library.videos.end()) {
        target = library.videos.begin();
    }
    return target == library.videos.end() ? std::string() : target->id;
}

model::Library bench_watch_library()
{
    model::Library library = sample::catalogue();
    library.videos.update(bench_watch_video(library), [](model::Video& video) {
        // Copied first because push_back into video.comments may reallocate it while it is being
        // read.
        const std::vector<model::Comment> own = video.comments;
        // Repeats the video's own comments cyclically until there are 60: with 7 originals the
        // list becomes 7 plus 53 repeats. The empty check ends the loop at once for a video
        // without comments.
        for (std::size_t i = 0; !own.empty() && video.comments.size() < kWatchComments; ++i) {
            video.comments.push_back(own[i % own.size()]);
        }
    });
    return library;
}

std::expected<BenchPass, std::string> bench_scroll(const BenchSettings& settings, bool baseline)
{
    // Theme, presence, text renderer and state live for the whole pass; context() builds a new
    // FrameContext over them each time it is called.
    const auto theme = orvo_ui::theme::Theme::dark();
    const auto presence = orvo_ui::presence::PresenceCtx::empty();
    orvo_ui::text::TextRenderer text(1.0f);
    orvo_ui::state::State state;
    const double width = settings.width;
    const double height = settings.height;
    state.viewport_width = width;
    state.viewport_height = height;
    const auto context = [&] {
        return orvo_ui::widget::FrameContext {theme, text, presence, state, false, nullptr, {}};
    };

    model::Library library = settings.watch ? bench_watch_library() : bench_home_library(kHomeCards);
    // The same search over the same library, so target names the video whose comments were padded.
    const std::string target = settings.watch ? bench_watch_video(library) : "";
    app::LumeApp app(bench_app_options());
    app.with_viewport(width, height).with_library(std::move(library));
    if (settings.watch) {
        app.with_screen(model::Screen::watch(target));
    }
    // The paused player is pumped until it settles before anything is timed, so settling work
    // stays out of the measured frames.
    if (settings.watch && settings.loaded && !target.empty()) {
        app.with_paused_player(target);
        settle_player(app);
    }

    auto first = context();
    // One sync and layout build before the loop; the built node is wrapped in a root of the
    // viewport's exact size so the layout gets definite bounds.
    app.sync(first);
    orvo_ui::layout::LayoutTree tree;
    auto built = app.build_layout(tree, first);
    if (!built) {
        return std::unexpected(built.error().message);
    }
    const orvo_ui::layout::NodeId node = *built;
    orvo_ui::layout::Style viewport;
    viewport.size = {orvo_ui::layout::Dimension::length(static_cast<float>(width)),
        orvo_ui::layout::Dimension::length(static_cast<float>(height))};
    auto root = tree.new_with_children(viewport, std::span<const orvo_ui::layout::NodeId>(&node, 1));
    if (!root) {
        return std::unexpected(root.error().message);
    }
    const orvo_ui::layout::Size2<orvo_ui::layout::AvailableSpace> available {
        orvo_ui::layout::AvailableSpace::definite(static_cast<float>(width)),
        orvo_ui::layout::AvailableSpace::definite(static_cast<float>(height)),
    };
    const auto draw = [&] {
        orvo_ui::scene::Scene scene;
        auto draw_ctx = context();
        app.draw_with_presence(scene, draw_ctx);
        app.mark_drawn();
    };

    // First full layout, apply and draw, untimed, so the loop starts from a page already laid out
    // and drawn.
    if (auto computed = tree.compute_layout(*root, available); !computed) {
        return std::unexpected(computed.error().message);
    }
    app.apply_layout(tree, node, 0.0, 0.0);
    draw();

    BenchPass pass;
    // Reserving the frame count up front keeps vector growth out of the timed spans.
    for (BenchSamples* samples : {&pass.sync, &pass.compute, &pass.apply, &pass.draw}) {
        samples->reserve(settings.frames);
    }
    pass.offsets.reserve(settings.frames);
    // One wheel notch over the middle of the page, the same on every frame.
    const orvo_ui::input::Event scroll
        = orvo_ui::input::Wheel {0.0, 1.0, false, orvo_ui::Point {width / 2.0 + 43.0, height / 2.0 + 33.0}};
    for (std::uint32_t frame = 0; frame < settings.frames; ++frame) {
        auto start = Clock::now();
        auto ctx = context();
        app.sync(ctx);
        pass.sync.push_back(micros_since(start));

        // The wheel event is dispatched against the layout tree; the app then reports whether it
        // changed something that needs measuring or only moved content.
        orvo_ui::widget::EventContext events {tree, text, 1.0};
        app.handle_event(scroll, events, node);
        const bool needs_measure = app.layout_needs_measure();
        // Counted in both passes, although only the fast pass actually skips compute for these
        // frames.
        if (!needs_measure) {
            ++pass.reposition_frames;
        }

        if (baseline || needs_measure) {
            // The baseline solves the whole tree from nothing each frame, not from the cache.
            if (baseline) {
                if (auto marked = tree.mark_subtree_dirty(*root); !marked) {
                    return std::unexpected(marked.error().message);
                }
            }
            // The timer starts after the baseline's dirty marking, so compute time covers only the
            // solve.
            start = Clock::now();
            auto computed = tree.compute_layout(*root, available);
            pass.compute.push_back(micros_since(start));
            if (!computed) {
                return std::unexpected(computed.error().message);
            }
        } else {
            // A zero keeps compute aligned by frame index with the other three lists.
            pass.compute.push_back(0);
        }

        start = Clock::now();
        app.apply_layout(tree, node, 0.0, 0.0);
        pass.apply.push_back(micros_since(start));

        start = Clock::now();
        draw();
        pass.draw.push_back(micros_since(start));
        // Read after apply and draw, so it reflects this frame's placement.
        pass.offsets.push_back(page_shift(app));
        // Advances the frame counter that every later context reads through state.
        ++state.frame;
    }
    return pass;
}

std::uint64_t median(std::span<const std::uint64_t> samples)
{
    if (samples.empty()) {
        return 0;
    }
    // Sorts a copy; the caller's samples stay in frame order.
    BenchSamples sorted(samples.begin(), samples.end());
    std::ranges::sort(sorted);
    return sorted[sorted.size() / 2];
}

std::uint64_t max_sample(std::span<const std::uint64_t> samples)
{
    return samples.empty() ? 0 : *std::ranges::max_element(samples);
}

std::string bench_stats(std::string_view label, const BenchPass& pass)
{
    const BenchSamples totals = frame_totals(pass);
    std::uint64_t sum = 0;
    for (const std::uint64_t total : totals) {
        sum += total;
    }
    // Integer division truncates the average to whole microseconds; an empty pass gives 0.
    const std::uint64_t average = totals.empty() ? 0 : sum / totals.size();
    std::string out
        = fmt::format("  {:<20} frame(total)  median {:>5.2f}ms  avg {:>5.2f}ms  max {:>5.2f}ms\n", label,
            millis(median(totals)), millis(average), millis(max_sample(totals)));
    out += fmt::format(
        "  {:<20}   sync med/max {:>5.2f}/{:>6.2f} | compute med/max {:>5.2f}/{:>6.2f} | apply med/max "
        "{:>5.2f}/{:>6.2f} | draw med/max {:>5.2f}/{:>6.2f} ms\n",
        "", millis(median(pass.sync)), millis(max_sample(pass.sync)), millis(median(pass.compute)),
        millis(max_sample(pass.compute)), millis(median(pass.apply)), millis(max_sample(pass.apply)),
        millis(median(pass.draw)), millis(max_sample(pass.draw)));
    return out;
}

std::string bench_report(const BenchSettings& settings, const BenchPass& baseline, const BenchPass& fast)
{
    std::string out = fmt::format("lume scroll bench: {}, {}x{}, {} scroll frames\n\n", description(settings),
        settings.width, settings.height, settings.frames);
    out += bench_stats("BASELINE (re-solve)", baseline);
    out += bench_stats("FAST (reposition)", fast);
    // Yes only when every scroll frame of the fast pass skipped the layout pass.
    const std::size_t frames = shortest(fast);
    // A fast pass with no frames counts as "NO" rather than as a vacuous yes.
    const bool all = frames > 0 && fast.reposition_frames == frames;
    out += fmt::format("\n  scroll frames took the reposition-only fast path: {} ({} of {})\n",
        all ? "yes (compute_layout skipped)" : "NO — investigate", fast.reposition_frames, frames);
    out += fmt::format("  FAST-path median frame (incl. sync): {:.2f}ms  (sync med {:.2f}ms)\n",
        millis(median(frame_totals(fast))), millis(median(fast.sync)));
    return out;
}

int run_scroll_bench(const BenchSettings& settings)
{
    // The baseline runs first and its failure ends the run before the fast pass; each pass builds
    // its own app and layout tree, so neither reuses the other's cache.
    auto baseline = bench_scroll(settings, true);
    if (!baseline) {
        std::fprintf(stderr, "Error: layout failed: %s\n", baseline.error().c_str());
        return 1;
    }
    auto fast = bench_scroll(settings, false);
    if (!fast) {
        std::fprintf(stderr, "Error: layout failed: %s\n", fast.error().c_str());
        return 1;
    }
    const std::string report = bench_report(settings, *baseline, *fast);
    // Written as raw bytes, so the report text passes through without format interpretation.
    std::fwrite(report.data(), 1, report.size(), stdout);
    return 0;
}

} // namespace entry
