// The UI thread's share of keeping the library and the history on disk, in a temporary data
// folder: a like on a library of 10,000 videos (whose shared document holds 10,000 likes), and
// the frames that import a pulled device snapshot of 1,000 channels and 1,000 history entries.
//
// Each is measured as the application does it now (the change handed to the writer threads,
// which coalesce and write it off the frame) and as it did before, with the same primitives:
// the whole document saved in place after every change, and each history entry written (with
// its lock, merge check and atomic replace) on its own.
#include "actions/dispatch.hpp"
#include "actions/library_file.hpp"
#include "actions/lume_action_operation.hpp"
#include "app/lume_app.hpp"
#include "history_store/owner_history_store.hpp"
#include "model/service_link.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"
#include "orvo/ui/launch/frame_driver.hpp"
#include "orvo/ui/scene/scene.hpp"
#include "sample/catalogue.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kVideos = 10'000;
constexpr std::size_t kPulled = 1'000;

using orvo::testing::TempFolder;

double since_ms(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

model::Library library_of(std::size_t count)
{
    model::Library library = sample::catalogue();
    const std::vector<model::Video> source = library.videos.items();
    for (std::size_t k = 1; library.videos.size() < count; ++k) {
        model::Video copy = source[(k - 1) % source.size()];
        copy.id = fmt::format("{}_{}", copy.id, k);
        library.videos.push_back(std::move(copy));
    }
    library.screen = model::Screen::home();
    return library;
}

// A shared document file holding a like for each of the library's videos.
void write_liked_document(const fs::path& data, const model::Library& library)
{
    auto host = actions::open_library_host_in(data);
    std::vector<actions::LumeActionOperation> operations;
    operations.reserve(library.videos.size());
    for (const auto& video : library.videos) {
        operations.emplace_back(actions::LumeAction::SetVideoLiked {video.id, true});
    }
    std::vector<orvo::actions::ActionHost::BatchItem> items;
    for (const auto& operation : operations) {
        items.emplace_back(&operation, orvo::actions::ActionContext {"Like", "org.orvo.Lume", "Lume"});
    }
    static_cast<void>(host.dispatch_batch(actions::lume_action_type, items));
    static_cast<void>(host.flush());
}

// The application as the window runs it, on real files in `data`.
struct Running {
    app::LumeApp* app = nullptr;
    std::shared_ptr<orvo::actions::ActionHost> host;
    std::unique_ptr<orvo_ui::launch::FrameDriver> driver;
    orvo_ui::scene::Scene scene;

    Running(const fs::path& data, std::optional<model::Library> library)
    {
        app::LumeAppOptions options;
        options.owner = "user:bench";
        options.engine = app::PlayerEngine::None;
        options.open_history
            = [data](std::string_view owner) { return history_store::OwnerHistoryStore::open(owner, data); };
        options.start_device_sync
            = [](std::string_view) { return device_sync::DeviceSyncHandle::unavailable(); };
        auto made = std::make_unique<app::LumeApp>(std::move(options));
        made->with_viewport(1280, 800);
        if (library) {
            // Installing a library gives an in-memory history; the like needs none.
            made->with_library(std::move(*library));
        }
        host = std::make_shared<orvo::actions::ActionHost>(actions::open_library_host_in(data));
        made->with_action_host(host);
        app = made.get();
        driver = std::make_unique<orvo_ui::launch::FrameDriver>(
            std::move(made), orvo_ui::theme::Theme::dark(), 1.0);
        driver->set_viewport(1280, 800);
        frame();
    }
    void frame() { static_cast<void>(driver->frame(scene)); }
};

// A like from the user interface: what the UI thread spends on it, then the frame after it
// (which mirrors the document into the library).
void like(benchmark::State& state, bool saved_in_place)
{
    TempFolder data;
    const auto library = library_of(kVideos);
    write_liked_document(data.path(), library);
    Running running(data.path(), library);
    std::size_t index = 0;
    double frame_ms = 0;
    for (auto _ : state) {
        const auto& id = library.videos[index++ % library.videos.size()].id;
        running.app->carry_out(widgets::UiIntent {widgets::UiIntent::ToggleLike {id}});
        if (saved_in_place) {
            benchmark::DoNotOptimize(running.host->save());
        }
        state.PauseTiming();
        const auto start = Clock::now();
        running.frame();
        frame_ms += since_ms(start);
        state.ResumeTiming();
    }
    state.counters["frame_after_ms"] = frame_ms / static_cast<double>(state.iterations());
    state.counters["writes"] = static_cast<double>(running.host->writes());
}

void BM_Like_HandedToWriter(benchmark::State& state)
{
    like(state, false);
}
void BM_Like_SavedInPlace(benchmark::State& state)
{
    like(state, true);
}

device_sync::SyncSnapshot pulled_snapshot(std::size_t round)
{
    device_sync::SyncSnapshot snapshot;
    const auto prefix = model::ServiceEndpoints::public_default().channel_prefix();
    for (std::size_t i = 0; i < kPulled; ++i) {
        snapshot.channels.push_back(fmt::format("{}@pulled-{}-{}", prefix, round, i));
        snapshot.history.push_back(fmt::format("pulled-{}-{}", round, i));
    }
    return snapshot;
}

// Importing a pulled snapshot in a frame, and the frames for the next second and a half while
// the writers finish: the longest of them.
void BM_ImportFrames(benchmark::State& state)
{
    double longest_ms = 0;
    double import_ms = 0;
    std::size_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TempFolder data;
        std::optional<Running> running_at;
        running_at.emplace(data.path(), std::nullopt);
        auto& running = *running_at;
        const auto snapshot = pulled_snapshot(round++);
        state.ResumeTiming();
        auto start = Clock::now();
        running.app->apply_pulled_snapshot(snapshot);
        running.frame();
        const double first = since_ms(start);
        import_ms += first;
        double longest = first;
        const auto until = Clock::now() + std::chrono::milliseconds(1500);
        while (Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            start = Clock::now();
            running.frame();
            longest = std::max(longest, since_ms(start));
        }
        longest_ms = std::max(longest_ms, longest);
        state.PauseTiming();
        running_at.reset();
        state.ResumeTiming();
    }
    state.counters["import_frame_ms"] = import_ms / static_cast<double>(state.iterations());
    state.counters["longest_frame_ms"] = longest_ms;
}

// The same import as before: each subscription dispatched and the whole document saved, each
// history entry written on its own (the first 100 of each, as the import takes them).
void BM_ImportSavedPerChange(benchmark::State& state)
{
    std::size_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TempFolder data;
        std::optional<orvo::actions::ActionHost> host_at(actions::open_library_host_in(data.path()));
        auto& host = *host_at;
        auto history = history_store::OwnerHistoryStore::open("user:bench", data.path());
        orvo::actions::DispatchHostState history_host;
        const auto snapshot = pulled_snapshot(round++);
        state.ResumeTiming();
        for (std::size_t i = 0; i < 100; ++i) {
            const actions::LumeAction action
                = actions::LumeAction::SetSubscription {snapshot.channels[i], true};
            static_cast<void>(
                host.dispatch_operation(actions::lume_action_type, actions::LumeActionOperation(action),
                    actions::encode_action_for_dispatch(
                        actions::application_id, actions::device_sync_source, action)));
            benchmark::DoNotOptimize(host.save());
        }
        for (std::size_t i = 0; i < 100; ++i) {
            benchmark::DoNotOptimize(history.apply(history_host,
                history_store::OwnerHistoryAction::SetEntry {
                    snapshot.history[i], 1000 + i, true, fmt::format("bench:{}", i)}));
        }
        state.PauseTiming();
        host_at.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_Like_HandedToWriter)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_Like_SavedInPlace)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_ImportFrames)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportSavedPerChange)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
