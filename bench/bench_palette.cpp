// The command palette's keystroke query over a large library: 10,000 videos and 1,000
// creators. Each benchmark answers one query the way a keystroke does (the index is
// already up to date; only the search runs), plus the rebuild the index needs after the
// library changes, and the platform catalogue's query over the application's records.

#include "action_tree/action_tree.hpp"
#include "app/lume_app.hpp"
#include "app/search_catalog.hpp"
#include "orvo/ui/launch/frame_driver.hpp"
#include "orvo/ui/scene/cairo_renderer.hpp"
#include "orvo/ui/scene/render_target.hpp"
#include "sample/catalogue.hpp"
#include "screens/browse.hpp"
#include "screens/palette.hpp"
#include "screens/palette_index.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>

namespace {

constexpr std::array<const char*, 16> kWords {"cats", "music", "live", "guitar", "review", "cooking",
    "travel", "news", "science", "history", "lesson", "game", "build", "tour", "vlog", "talk"};

model::Library large_library()
{
    model::Library library;
    library.videos.reserve(10'000);
    for (int i = 0; i < 10'000; ++i) {
        model::Video video;
        video.id = "video" + std::to_string(i);
        video.title
            = std::string(kWords[i % 16]) + " " + kWords[(i / 16) % 16] + " episode " + std::to_string(i);
        video.channel_id = "channel" + std::to_string(i % 1000);
        video.channel_name = "Creator " + std::to_string(i % 1000);
        video.category = kWords[(i / 7) % 16];
        video.duration = 60 + static_cast<std::uint32_t>(i % 3600);
        library.videos.push_back(std::move(video));
    }
    for (int i = 0; i < 1000; ++i) {
        model::Channel channel;
        channel.id = "channel" + std::to_string(i);
        channel.name = "Creator " + std::to_string(i);
        channel.handle = "@creator" + std::to_string(i);
        library.channels.push_back(std::move(channel));
    }
    return library;
}

const model::Library& library()
{
    static const model::Library value = large_library();
    return value;
}

const screens::PaletteIndex& index()
{
    static const screens::PaletteIndex value = [] {
        screens::PaletteIndex built;
        built.refresh(library());
        return built;
    }();
    return value;
}

// Queries typed one key at a time, some common, some rare, some that match nothing.
const std::array<const char*, 8> kQueries {
    "c", "ca", "cat", "episode 99", "creator 7", "guitar lesson", "zq", "xyzzy"};

void BM_PaletteKeystroke(benchmark::State& state)
{
    const char* query = kQueries[static_cast<std::size_t>(state.range(0))];
    model::Library copy_free = library(); // the palette reads the query from the library
    copy_free.palette_query = query;
    const auto& built = index();
    for (auto _ : state) {
        benchmark::DoNotOptimize(screens::palette_rows(copy_free, built));
    }
    state.SetLabel(query);
}
BENCHMARK(BM_PaletteKeystroke)
    ->DenseRange(0, static_cast<int>(kQueries.size()) - 1)
    ->Unit(benchmark::kMicrosecond);

void BM_PaletteIndexRebuild(benchmark::State& state)
{
    for (auto _ : state) {
        screens::PaletteIndex fresh;
        fresh.refresh(library());
        benchmark::DoNotOptimize(fresh);
    }
}
BENCHMARK(BM_PaletteIndexRebuild)->Unit(benchmark::kMillisecond);

void BM_CatalogQuery(benchmark::State& state)
{
    static const auto catalog = app::build_search_catalog(library());
    const char* query = kQueries[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) {
        benchmark::DoNotOptimize(catalog->query(query, 256));
    }
    state.SetLabel(query);
}
BENCHMARK(BM_CatalogQuery)
    ->DenseRange(0, static_cast<int>(kQueries.size()) - 1)
    ->Unit(benchmark::kMicrosecond);

// Every record at once, uncapped: each video and creator of the large library and every
// action of the registry's tree, in one platform catalogue.
std::shared_ptr<orvo_ui::search::SearchCatalog> full_catalog()
{
    auto catalog = std::make_shared<orvo_ui::search::SearchCatalog>("Bench");
    const auto add = [&](std::string resource, std::string action, std::string title, std::string text) {
        orvo_ui::search::SearchResult record;
        record.id = resource;
        record.resource = std::move(resource);
        record.action = std::move(action);
        record.title = std::move(title);
        record.text = std::move(text);
        catalog->update(std::move(record));
    };
    for (const model::Video& video : library().videos) {
        add("lume.video:" + video.id, "open", video.title,
            video.title + '\0' + video.channel_name + '\0' + video.id);
    }
    for (const model::Channel& channel : library().channels) {
        add("lume.channel:" + channel.id, "open", channel.name,
            channel.name + '\0' + channel.handle + '\0' + channel.id);
    }
    const auto visit = [&](auto& self, const orvo::actions::Resource& resource) -> void {
        for (const orvo::actions::ActionSpec& action : resource.actions) {
            add(resource.id, action.id, action.title, action.title + '\0' + resource.title);
        }
        for (const orvo::actions::Resource& child : resource.children) {
            self(self, child);
        }
    };
    for (const auto& resource : action_tree::action_registry(library(), false, device_sync::SyncStatus {})) {
        visit(visit, resource);
    }
    return catalog;
}

void BM_FullCatalogQuery(benchmark::State& state)
{
    static const auto catalog = full_catalog();
    const char* query = kQueries[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) {
        benchmark::DoNotOptimize(catalog->query(query, 256));
    }
    state.SetLabel(std::string(query) + " (" + std::to_string(catalog->stats().records) + " records)");
}
BENCHMARK(BM_FullCatalogQuery)
    ->DenseRange(0, static_cast<int>(kQueries.size()) - 1)
    ->Unit(benchmark::kMicrosecond);

// A keystroke as the window sees it: the event, then the next frame syncs, rebuilds the
// view when the structure changed (the palette's query does; a search-field letter does
// not), lays it out, records the scene, and Cairo rasterises it into a 1280x800 picture.
// Arg: 0 the sample catalogue, 1 the whole-built Home grid at its largest, 2 the large
// library (10,000 videos and 1,000 creators). Counters: the median whole frame, the median
// frame without rasterising, how many frames rebuilt the tree, and the video cards built.
enum class Field { Palette, Search };

model::Library library_for(std::int64_t arg)
{
    if (arg == 0) {
        return sample::catalogue();
    }
    if (arg == 1) {
        model::Library whole = library();
        std::vector<model::Video> first = whole.videos.items();
        first.resize(std::min(first.size(), screens::kWholeGridCards));
        whole.videos = std::move(first);
        return whole;
    }
    return library();
}

std::size_t cards_in(const orvo_ui::widget::Widget& widget)
{
    std::size_t count = widget.id() && widget.id()->starts_with("video_card_") ? 1 : 0;
    for (const auto& child : widget.children()) {
        count += cards_in(*child);
    }
    return count;
}

void keystroke_frames(benchmark::State& state, Field field)
{
    using Clock = std::chrono::steady_clock;
    app::LumeAppOptions options;
    options.owner = "bench";
    options.open_history = [](std::string_view) { return history_store::OwnerHistoryStore::in_memory(); };
    options.engine = app::PlayerEngine::None;
    auto lume = std::make_unique<app::LumeApp>(options);
    model::Library shown = library_for(state.range(0));
    shown.screen = model::Screen::home();
    lume->with_library(std::move(shown));
    if (field == Field::Palette) {
        lume->with_palette("c");
    }
    orvo_ui::launch::FrameDriver driver(std::move(lume), orvo_ui::theme::Theme::dark(), 1.0);
    driver.set_viewport(1280, 800);
    orvo_ui::scene::Scene scene;
    orvo_ui::text::TextRenderer text(1.0f);
    orvo_ui::scene::CairoRenderer renderer(text);
    auto target = orvo_ui::scene::RenderTarget::offscreen(1280, 800).value();
    // Settle: the first frames build, measure and re-plan.
    for (int i = 0; i < 8; ++i) {
        static_cast<void>(driver.frame(scene, true));
    }
    if (field == Field::Search) {
        for (int i = 0; i < 40; ++i) {
            driver.dispatch(orvo_ui::input::KeyPress {
                orvo_ui::input::Key::named(orvo_ui::input::NamedKey::Tab), {}, false});
            static_cast<void>(driver.frame(scene, true));
            if (driver.focused() != nullptr && driver.focused()->id() == "search_input") {
                break;
            }
        }
    }
    const std::size_t rebuilds_before = driver.rebuilds();
    std::vector<double> whole_us;
    std::vector<double> unrastered_us;
    bool forward = true;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (forward) {
            driver.dispatch(orvo_ui::input::TextCommit {"a"});
        } else {
            driver.dispatch(orvo_ui::input::KeyPress {
                orvo_ui::input::Key::named(orvo_ui::input::NamedKey::Backspace), {}, false});
        }
        forward = !forward;
        const bool drawn = driver.frame(scene).value_or(false);
        const auto recorded = Clock::now();
        if (drawn) {
            target.clear(orvo_ui::theme::Theme::dark().background);
            renderer.render(scene, target.context());
        }
        const auto done = Clock::now();
        whole_us.push_back(std::chrono::duration<double, std::micro>(done - start).count());
        unrastered_us.push_back(std::chrono::duration<double, std::micro>(recorded - start).count());
    }
    const auto median_ms = [](std::vector<double> samples) {
        std::ranges::sort(samples);
        return samples.empty() ? 0.0 : samples[samples.size() / 2] / 1000.0;
    };
    state.counters["frame_median_ms"] = median_ms(whole_us);
    state.counters["unrastered_median_ms"] = median_ms(unrastered_us);
    state.counters["rebuilds"] = static_cast<double>(driver.rebuilds() - rebuilds_before);
    state.counters["cards_built"] = static_cast<double>(cards_in(driver.root()));
}

void BM_PaletteKeystrokeFrame(benchmark::State& state)
{
    keystroke_frames(state, Field::Palette);
}
BENCHMARK(BM_PaletteKeystrokeFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_SearchFieldKeystrokeFrame(benchmark::State& state)
{
    keystroke_frames(state, Field::Search);
}
BENCHMARK(BM_SearchFieldKeystrokeFrame)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
