// What a frame costs the UI thread as the library grows, with the application as the window
// runs it (its shared document in a temporary data folder, the frame driver at 1280 x 800 on
// the home page): the frame after a like, the frame after a queue button's action, and a frame
// when nothing changed, on libraries of 100, 1,000 and 10,000 videos; and opening Queue,
// Subscriptions and History (the navigation and the frame that shows the page) with 10,000
// queued videos, 10,000 subscribed channels and 10,000 watched videos (the history page lists
// the newest 50), beside an idle frame on the opened page; opening Subscriptions again after
// each change of its lists; recording one more watch and opening a video on a history of 100 to
// 10,000 entries; the trending feed's reply to the application's request on such a history;
// and a pulled device snapshot of 100 channels and 100 watched videos on such a library. The
// history is the program's own: a file in the temporary data folder written by its writer
// thread, as the window keeps it, never an in-memory stand-in.
//
// Only the frame is timed (the like or queue action itself is a counter of its own). A queue
// click is the action the queue button's command dispatches into the document,
// `SetQueueMembership`, handed to the host directly. The queue route is the tree's queue action
// as a queue button bound to it, the desktop's search or another outside caller invokes it: the
// invocation checked against the action tree and dispatched by the platform's routing
// (`route_control_invocation`), then the frame; its second argument picks the videos among the
// first 100 (the ones the tree lists) or among all, and the counter "failed" counts the
// invocations that found no action. The navigation action's route (a rail entry's, between Home
// and Queue) is timed the same way.
#include "action_tree/resource_by_id.hpp"
#include "actions/dispatch.hpp"
#include "actions/library_file.hpp"
#include "actions/lume_action_operation.hpp"
#include "app/app_state.hpp"
#include "app/lume_app.hpp"
#include "fetch/fetch_handle.hpp"
#include "history_store/history_reading.hpp"
#include "history_store/owner_history_store.hpp"
#include "model/service_endpoints.hpp"
#include "orvo/runtime/channel/channel.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"
#include "orvo/ui/app/app.hpp"
#include "orvo/ui/launch/control_routing.hpp"
#include "orvo/ui/launch/frame_driver.hpp"
#include "orvo/ui/scene/scene.hpp"
#include "sample/catalogue.hpp"
#include "sync/device_exchange.hpp"
#include "sync/import_plan.hpp"
#include "sync/sync_snapshot.hpp"
#include "sync_handle/device_sync_handle.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>
#include <variant>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define LUME_BENCH_CALLGRIND 1
#else
#define LUME_BENCH_CALLGRIND 0
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using orvo::testing::TempFolder;

double since_ms(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The processor time of the calling thread, in ms: what the UI thread itself spent, whatever
// else the machine runs meanwhile.
double thread_cpu_ms()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The sample catalogue's videos and channels copied under new ids up to `videos` and
// `channels` of each.
model::Library library_of(std::size_t videos, std::size_t channels = 0)
{
    model::Library library = sample::catalogue();
    const std::vector<model::Video> video_source = library.videos.items();
    for (std::size_t k = 1; library.videos.size() < videos; ++k) {
        model::Video copy = video_source[(k - 1) % video_source.size()];
        copy.id = fmt::format("{}_{}", copy.id, k);
        library.videos.push_back(std::move(copy));
    }
    const std::vector<model::Channel> channel_source = library.channels.items();
    for (std::size_t k = 1; library.channels.size() < channels; ++k) {
        model::Channel copy = channel_source[(k - 1) % channel_source.size()];
        copy.id = fmt::format("{}_{}", copy.id, k);
        copy.handle = fmt::format("{}_{}", copy.handle, k);
        library.channels.push_back(std::move(copy));
    }
    return library;
}

orvo::actions::ActionContext ui_context(std::string label)
{
    return orvo::actions::ActionContext {std::move(label), "org.orvo.Lume", "Lume"};
}

// Writes the actions into the document under `data` in one batch.
void write_document(const fs::path& data, const std::vector<actions::LumeActionOperation>& operations)
{
    auto host = actions::open_library_host_in(data);
    std::vector<orvo::actions::ActionHost::BatchItem> items;
    items.reserve(operations.size());
    for (const auto& operation : operations) {
        items.emplace_back(&operation, ui_context("Bench"));
    }
    static_cast<void>(host.dispatch_batch(actions::lume_action_type, items));
    static_cast<void>(host.flush());
}

// The application as the window runs it, on real files in `data`.
struct Running {
    app::LumeApp* app = nullptr;
    std::shared_ptr<orvo::actions::ActionHost> host;
    // The platform's side of the same host, for the routing of control invocations.
    std::unique_ptr<orvo_ui::app::App> platform;
    std::unique_ptr<orvo_ui::launch::FrameDriver> driver;
    orvo_ui::scene::Scene scene;

    // The fetch worker's ends, for the cases that feed the application as a worker does;
    // requests are answered only where a case says so.
    struct WorkerEnds {
        std::optional<orvo::channel::Receiver<api::FetchRequest>> requests;
        std::optional<orvo::channel::Sender<api::FetchReply>> replies;
        // Requests taken so far; the worker numbers them the same way, from 1.
        std::uint64_t taken = 0;

        // Takes every request queued since the last call; answers the number of the last one
        // that asks for the trending feed, if any.
        std::optional<std::uint64_t> take_trending_request()
        {
            std::optional<std::uint64_t> trending;
            while (auto request = requests->try_recv()) {
                ++taken;
                if (std::holds_alternative<api::FetchRequest::Trending>(request->value)) {
                    trending = taken;
                }
            }
            return trending;
        }
    };
    std::shared_ptr<WorkerEnds> worker = std::make_shared<WorkerEnds>();

    Running(const fs::path& data, model::Library library)
    {
        app::LumeAppOptions options;
        options.start_fetch_worker = [worker = worker] {
            auto [request_tx, request_rx] = orvo::channel::bounded<api::FetchRequest>(32);
            auto [reply_tx, reply_rx] = orvo::channel::bounded<api::FetchReply>(128);
            worker->requests.emplace(std::move(request_rx));
            worker->replies.emplace(std::move(reply_tx));
            return api::FetchHandle {std::move(request_tx), std::move(reply_rx)};
        };
        options.owner = "user:bench";
        options.engine = app::PlayerEngine::None;
        options.open_history
            = [data](std::string_view owner) { return history_store::OwnerHistoryStore::open(owner, data); };
        options.start_device_sync
            = [](std::string_view) { return device_sync::DeviceSyncHandle::unavailable(); };
        auto made = std::make_unique<app::LumeApp>(std::move(options));
        made->with_viewport(1280, 800);
        // The library alone: the history stays the file-backed store the options opened.
        made->library_mut() = std::move(library);
        host = std::make_shared<orvo::actions::ActionHost>(actions::open_library_host_in(data));
        made->with_action_host(host);
        platform = std::make_unique<orvo_ui::app::App>(host);
        app = made.get();
        driver = std::make_unique<orvo_ui::launch::FrameDriver>(
            std::move(made), orvo_ui::theme::Theme::dark(), 1.0);
        driver->set_viewport(1280, 800);
        frame();
        frame();
    }
    void frame() { static_cast<void>(driver->frame(scene)); }
    double timed_frame()
    {
        const auto start = Clock::now();
        frame();
        return since_ms(start);
    }
};

// The timed work of the page-opening and queue-route cases, each in a function of its own
// that is never inlined, so that an instruction count can collect exactly it:
// valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*open_and_show*' ...
// An opening also switches callgrind's instrumentation on around itself and writes its count
// as a dump of its own, so that with --instr-atstart=no the long set-up of a large library runs
// at full speed and each opening is counted apart (outside valgrind the requests do nothing).
[[gnu::noinline]] void open_and_show(Running& running, const model::Screen& page)
{
#if LUME_BENCH_CALLGRIND
    CALLGRIND_START_INSTRUMENTATION;
#endif
    running.app->navigate(page);
    running.frame();
#if LUME_BENCH_CALLGRIND
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT("open_and_show");
#endif
}

[[gnu::noinline]] void click_and_show(Running& running, const widgets::UiIntent& click)
{
    running.app->carry_out(click);
    running.frame();
}

[[gnu::noinline]] bool route_and_show(Running& running, const orvo_ui::control::ControlInvocation& click)
{
    const bool routed
        = orvo_ui::launch::route_control_invocation(*running.platform, *running.app, click).has_value();
    running.frame();
    return routed;
}

std::size_t videos_of(const benchmark::State& state)
{
    return static_cast<std::size_t>(state.range(0));
}

// Every video of the library liked in its document, as a long-time user's library is.
void like_all(const fs::path& data, const model::Library& library)
{
    std::vector<actions::LumeActionOperation> operations;
    operations.reserve(library.videos.size());
    for (const auto& video : library.videos) {
        operations.emplace_back(actions::LumeAction::SetVideoLiked {video.id, true});
    }
    write_document(data, operations);
}

// The Like button's click (its intent) and the frame after it, on a document that holds a like
// for each of the 100, 1,000 and 10,000 videos. The click itself is a counter of its own
// (`like_ms`); `frame_cpu_ms` is the UI thread's processor time for the frame.
void BM_FrameAfterLike(benchmark::State& state)
{
    TempFolder data;
    const auto library = library_of(videos_of(state));
    like_all(data.path(), library);
    Running running(data.path(), library);
    state.counters["likes"] = static_cast<double>(running.app->library().likes.size());
    std::size_t index = 0;
    double like_ms = 0;
    double frame_cpu_ms = 0;
    for (auto _ : state) {
        const auto& id = library.videos[(index++ * 7919) % library.videos.size()].id;
        state.PauseTiming();
        const auto start = Clock::now();
        running.app->carry_out(widgets::UiIntent {widgets::UiIntent::ToggleLike {id}});
        like_ms += since_ms(start);
        state.ResumeTiming();
        const double cpu_start = thread_cpu_ms();
        running.frame();
        frame_cpu_ms += thread_cpu_ms() - cpu_start;
    }
    state.counters["like_ms"] = like_ms / static_cast<double>(state.iterations());
    state.counters["frame_cpu_ms"] = frame_cpu_ms / static_cast<double>(state.iterations());
}

void BM_FrameAfterQueueClick(benchmark::State& state)
{
    TempFolder data;
    const auto library = library_of(videos_of(state));
    Running running(data.path(), library);
    std::size_t index = 0;
    double dispatch_ms = 0;
    for (auto _ : state) {
        const std::size_t at = (index * 7919) % library.videos.size();
        // Each video is queued on its first click and taken out again on its second.
        const bool queued = (index++ / library.videos.size()) % 2 == 0;
        state.PauseTiming();
        const auto start = Clock::now();
        running.host->dispatch_with_context(actions::lume_action_type,
            actions::LumeActionOperation(
                actions::LumeAction::SetQueueMembership {library.videos[at].id, queued}),
            ui_context("Queue"));
        dispatch_ms += since_ms(start);
        state.ResumeTiming();
        running.frame();
    }
    state.counters["dispatch_ms"] = dispatch_ms / static_cast<double>(state.iterations());
}

void BM_QueueRouteAndFrame(benchmark::State& state)
{
    TempFolder data;
    const auto library = library_of(videos_of(state));
    const auto among = std::min(static_cast<std::size_t>(state.range(1)), library.videos.size());
    Running running(data.path(), library);
    std::size_t index = 0;
    double failed = 0;
    for (auto _ : state) {
        const auto& id = library.videos[(index++ * 7919) % among].id;
        const orvo_ui::control::ControlInvocation click {
            fmt::format("queue_btn_{}", id), fmt::format("lume.video:{}", id), "queue", "{}"};
        if (!route_and_show(running, click)) {
            ++failed;
        }
    }
    state.counters["failed"] = failed;
}

// The queue command by its intent (the intent, the command, the frame), over all the videos of
// the library: the same change as the tree's route above, which a queue button's press takes,
// without the JSON the platform's routing builds and reads.
void BM_QueueButtonAndFrame(benchmark::State& state)
{
    TempFolder data;
    const auto library = library_of(videos_of(state));
    Running running(data.path(), library);
    std::size_t index = 0;
    for (auto _ : state) {
        const auto& id = library.videos[(index++ * 7919) % library.videos.size()].id;
        click_and_show(running, widgets::UiIntent {widgets::UiIntent::ToggleQueue {id}});
    }
}

// Navigation between Home and Queue by its intent, then the frame (a rail entry's press takes
// the navigation action's route below).
void BM_RailEntryAndFrame(benchmark::State& state)
{
    TempFolder data;
    Running running(data.path(), library_of(videos_of(state)));
    std::size_t index = 0;
    for (auto _ : state) {
        const auto page = index++ % 2 == 0 ? model::Screen::queue() : model::Screen::home();
        click_and_show(running, widgets::UiIntent {widgets::UiIntent::Navigate {page}});
    }
}

// The tree's navigation action as a rail entry bound to it or an outside caller invokes it,
// routed as the window routes it (checked against the navigation resource of the action tree),
// then the frame: between Home and Queue on a 10,000-video library, whose tree is built again
// only when the library changes.
void BM_NavigationRouteAndFrame(benchmark::State& state)
{
    TempFolder data;
    Running running(data.path(), library_of(videos_of(state)));
    std::size_t index = 0;
    double failed = 0;
    for (auto _ : state) {
        const char* const page = index++ % 2 == 0 ? "queue" : "home";
        const orvo_ui::control::ControlInvocation click {
            fmt::format("nav_{}", page), "lume.navigation", page, "{}"};
        if (!route_and_show(running, click)) {
            ++failed;
        }
    }
    state.counters["failed"] = failed;
}

// Finding the navigation resource an invocation of a navigation action names on a 10,000-video
// library,
// as a lookup with a tree of its own builds the whole tree for it (argument 0), and in the tree
// kept while the library stays the same (argument 1).
void BM_NavigationResourceLookup(benchmark::State& state)
{
    const auto library = library_of(10'000);
    const bool kept = state.range(0) != 0;
    action_tree::ActionTreeCache tree;
    const device_sync::SyncStatus sync_status;
    for (auto _ : state) {
        auto found = kept ? action_tree::resource_by_id(
                         tree, library, model::Screen::home(), false, sync_status, "lume.navigation")
                          : action_tree::resource_by_id(
                              library, model::Screen::home(), false, sync_status, "lume.navigation");
        benchmark::DoNotOptimize(found);
    }
}

// A user's document: likes, a queue and a subscription, so a frame that read it would pay for
// that.
void write_user_document(const fs::path& data, const model::Library& library)
{
    std::vector<actions::LumeActionOperation> operations;
    for (std::size_t i = 0; i < library.videos.size(); i += 10) {
        operations.emplace_back(actions::LumeAction::SetVideoLiked {library.videos[i].id, true});
        operations.emplace_back(actions::LumeAction::SetQueueMembership {library.videos[i].id, true});
    }
    operations.emplace_back(actions::LumeAction::SetSubscription {library.channels[0].id, true});
    write_document(data, operations);
}

void BM_IdleFrame(benchmark::State& state)
{
    TempFolder data;
    const auto library = library_of(videos_of(state));
    write_user_document(data.path(), library);
    Running running(data.path(), library);
    for (auto _ : state) {
        running.frame();
    }
}

// A watch of each of the videos, newest last.
std::vector<history_store::OwnerHistoryAction> watches_of(const std::vector<model::Video>& videos)
{
    std::vector<history_store::OwnerHistoryAction> watched;
    watched.reserve(videos.size());
    for (std::size_t i = 0; i < videos.size(); ++i) {
        const std::uint64_t at = 1'700'000'000'000 + i;
        watched.emplace_back(history_store::OwnerHistoryAction::SetEntry {videos[i].id, at, true,
            fmt::format("user:bench:watch:{}:{}", videos[i].id, at), app::history_details(videos[i])});
    }
    return watched;
}

// Writes a watch of each of the first `count` videos into the history in one batch, as a pulled
// history is written (one watch at a time costs minutes at 10,000), then shows the frame.
void watch_all(Running& running, std::size_t count)
{
    const auto& videos = running.app->library().videos.items();
    running.app->apply_history_actions(watches_of(
        std::vector<model::Video>(videos.begin(), videos.begin() + static_cast<std::ptrdiff_t>(count))));
    running.frame();
}

// The history file a user who watched every video of the library has, written by the program's
// own store (which compacts it as it grows) before the window opens it.
void write_history_file(const fs::path& data, const model::Library& library)
{
    auto store = history_store::OwnerHistoryStore::open("user:bench", data);
    orvo::actions::DispatchHostState host;
    static_cast<void>(store.apply_all(host, watches_of(library.videos.items())));
}

// How many entries the history document holds (what its writer compacted included).
double history_entries(const Running& running)
{
    const auto& doc = running.app->history().document();
    return static_cast<double>(
        history_store::read_history_maps(doc, history_store::owner_history_maps(doc)).records.size());
}

// Runs `act` and the frame after it each round and counts the UI thread's processor time for
// both (`ui_cpu_ms`); the history's writer thread writes meanwhile, as in the window.
template<class Act> void time_on_ui_thread(benchmark::State& state, Running& running, Act act)
{
    double cpu_ms = 0;
    std::size_t round = 0;
    for (auto _ : state) {
        const double cpu_start = thread_cpu_ms();
        act(round++);
        running.frame();
        cpu_ms += thread_cpu_ms() - cpu_start;
    }
    state.counters["ui_cpu_ms"] = cpu_ms / static_cast<double>(state.iterations());
}

// One more watch recorded (as opening a video records it) and the frame after it, on a history
// file of 100, 1,000 and 10,000 entries.
void BM_RecordWatchAndFrame(benchmark::State& state)
{
    TempFolder data;
    const auto library = library_of(videos_of(state));
    write_history_file(data.path(), library);
    Running running(data.path(), library);
    state.counters["entries"] = history_entries(running);
    time_on_ui_thread(state, running, [&](std::size_t round) {
        running.app->record_history(library.videos[(round * 7919) % library.videos.size()].id);
    });
}

// Opening a video from its card (the intent a click raises: the Watch page, the watch recorded,
// the requests for the page) and the frame that shows it, on a history file of 100, 1,000 and
// 10,000 entries.
void BM_OpenVideoAndFrame(benchmark::State& state)
{
    TempFolder data;
    const auto library = library_of(videos_of(state));
    write_history_file(data.path(), library);
    Running running(data.path(), library);
    state.counters["entries"] = history_entries(running);
    time_on_ui_thread(state, running, [&](std::size_t round) {
        const auto& id = library.videos[(round * 7919) % library.videos.size()].id;
        running.app->carry_out(widgets::UiIntent {widgets::UiIntent::OpenVideo {id}});
    });
}

// The files of a user who likes and queues every video of `library`, subscribes to every channel
// and has watched every video.
void write_full_library(const fs::path& data, const model::Library& library)
{
    std::vector<actions::LumeActionOperation> operations;
    for (const auto& video : library.videos) {
        operations.emplace_back(actions::LumeAction::SetVideoLiked {video.id, true});
        operations.emplace_back(actions::LumeAction::SetQueueMembership {video.id, true});
    }
    for (const auto& channel : library.channels) {
        operations.emplace_back(actions::LumeAction::SetSubscription {channel.id, true});
    }
    write_document(data, operations);
    write_history_file(data, library);
}

// A device's pulled snapshot of 100 channels and 100 watched videos, all new, applied as the
// window applies one (the plan, the subscriptions into the library document, the entries into
// the history, in one write each) and the frame after it, on a library of 100, 1,000 and 10,000
// videos, likes, queued videos, subscribed channels and history entries. A fixed number of
// rounds, so that what the rounds add (100 subscriptions each) stays small beside the library.
void BM_PulledBatchAndFrame(benchmark::State& state)
{
    TempFolder data;
    const auto library = library_of(videos_of(state), videos_of(state));
    write_full_library(data.path(), library);
    Running running(data.path(), library);
    state.counters["entries"] = history_entries(running);
    state.counters["subscriptions"] = static_cast<double>(running.app->library().subscriptions.size());
    const auto& endpoints = model::ServiceEndpoints::public_default();
    time_on_ui_thread(state, running, [&](std::size_t round) {
        device_sync::SyncSnapshot pulled;
        for (std::size_t i = 0; i < device_sync::pulled_channel_limit; ++i) {
            pulled.channels.push_back(fmt::format("https://{}/@pulled_{}_{}", endpoints.main_host, round, i));
        }
        for (std::size_t i = 0; i < device_sync::pulled_history_limit; ++i) {
            pulled.history.push_back(fmt::format("pulled_{}_{}", round, i));
        }
        running.app->apply_pulled_snapshot(pulled);
    });
}

// A device's whole pull of N new watches and 300 new channels, as the sync worker hands it over
// (in batches, as events on the handle's channel) and the window takes it in: one batch a frame,
// each answered once the writers have it on disk. On a library of 100, 1,000 and 10,000 videos,
// likes, queued videos, subscriptions and history entries. Counted per round: the UI thread's processor time
// of the dearest frame and of the average frame while the import runs, the number of frames, the
// wall time from the hand-over to the last answer, and the dearest click made meanwhile (a like,
// every 50th frame, from the intent to the end of its frame).
void BM_DevicePullImport(benchmark::State& state)
{
    const auto entries = static_cast<std::size_t>(state.range(0));
    const auto watches = static_cast<std::size_t>(state.range(1));
    TempFolder data;
    const auto library = library_of(entries, entries);
    write_full_library(data.path(), library);
    Running running(data.path(), library);
    auto [commands_tx, commands_rx]
        = orvo::channel::bounded<device_sync::SyncCommand>(device_sync::kSyncCommandCapacity);
    auto [events_tx, events_rx] = orvo::channel::unbounded<device_sync::SyncEvent>();
    running.app->with_device_sync(
        device_sync::DeviceSyncHandle(std::move(commands_tx), std::move(events_rx), {}));
    const auto& endpoints = model::ServiceEndpoints::public_default();
    const auto now_s = static_cast<std::int64_t>(std::time(nullptr));
    double dearest_ms = 0;
    double total_ms = 0;
    double wall_ms = 0;
    double dearest_click_ms = 0;
    std::size_t frames = 0;
    std::uint64_t pass = 0;
    std::size_t round = 0;
    for (auto _ : state) {
        device_sync::PassMerge merge;
        for (std::size_t i = 0; i < 300; ++i) {
            merge.merged.channels.push_back(
                fmt::format("https://{}/@pull_{}_{}", endpoints.main_host, round, i));
        }
        for (std::size_t i = 0; i < watches; ++i) {
            auto id = fmt::format("p{}_{:08}", round, i);
            merge.merged.history_times.emplace(id, now_s - 3'600 - static_cast<std::int64_t>(i) * 60);
            merge.merged.history.push_back(std::move(id));
        }
        ++round;
        const auto batches = device_sync::split_hand_over(
            merge, {}, device_sync::pulled_channel_limit, device_sync::pulled_history_limit);
        const auto start = Clock::now();
        for (const auto& batch : batches) {
            static_cast<void>(events_tx.send(
                device_sync::SyncEvent {device_sync::SyncEvent::Pulled {batch.batch, ++pass}}));
        }
        std::uint64_t answered = pass - batches.size();
        while (answered < pass) {
            // Now and then a click, as a user who goes on using the window meanwhile: from the
            // intent to the end of the frame that shows it.
            const bool click = frames % 50 == 0;
            const auto click_start = Clock::now();
            if (click) {
                const auto& id = library.videos[(frames / 50) % library.videos.size()].id;
                running.app->carry_out(widgets::UiIntent {widgets::UiIntent::ToggleLike {id}});
            }
            const double cpu_start = thread_cpu_ms();
            running.frame();
            if (click) {
                dearest_click_ms = std::max(dearest_click_ms, since_ms(click_start));
            }
            const double spent = thread_cpu_ms() - cpu_start;
            dearest_ms = std::max(dearest_ms, spent);
            total_ms += spent;
            ++frames;
            while (auto command = commands_rx.try_recv()) {
                if (const auto* stored = std::get_if<device_sync::SyncCommand::Stored>(&command->value)) {
                    answered = std::max(answered, std::max(stored->pass, stored->through));
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        wall_ms += since_ms(start);
    }
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["dearest_frame_ui_cpu_ms"] = dearest_ms;
    state.counters["mean_frame_ui_cpu_ms"] = total_ms / static_cast<double>(frames);
    state.counters["frames"] = static_cast<double>(frames) / rounds;
    state.counters["import_wall_ms"] = wall_ms / rounds;
    state.counters["dearest_click_ms"] = dearest_click_ms;
}

// The trending feed's reply, as the worker sends it for the application's request (the live
// application on Home asks for it at start and again with "Try again"), and the frame that
// applies and shows it, on a user's document and a history of 100, 1,000 and 10,000 entries.
// The feed is a page of 30 videos, one of which has new figures each time. Only the sending and
// the frame are counted (`ui_cpu_ms`); `applied` is the share of replies the frame took, which
// must be 1: a reply to a request that was never made, or was superseded, is dropped unread.
void BM_FeedReplyAndFrame(benchmark::State& state)
{
    constexpr std::size_t kFeedVideos = 30;
    TempFolder data;
    const auto library = library_of(videos_of(state));
    write_user_document(data.path(), library);
    Running running(data.path(), library);
    watch_all(running, library.videos.size());
    running.app->start_services();
    running.frame();
    std::vector<model::Video> feed(library.videos.begin(),
        library.videos.begin() + static_cast<std::ptrdiff_t>(std::min(kFeedVideos, library.videos.size())));
    std::uint64_t round = 0;
    double cpu_ms = 0;
    double applied = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto asked = running.worker->take_trending_request();
        if (!asked) {
            running.app->carry_out(widgets::UiIntent {widgets::UiIntent::Retry {}});
            running.frame();
            asked = running.worker->take_trending_request();
        }
        model::Video& changed = feed[round % feed.size()];
        changed.views = ++round + 1'000'000;
        api::FetchReply reply(api::FetchReply::Trending {feed, std::nullopt});
        reply.request = asked.value_or(0);
        state.ResumeTiming();
        const double cpu_start = thread_cpu_ms();
        static_cast<void>(running.worker->replies->try_send(std::move(reply)));
        running.frame();
        cpu_ms += thread_cpu_ms() - cpu_start;
        const model::Video* shown = running.app->library().video(changed.id);
        if (shown != nullptr && shown->views == changed.views && !running.app->library().trending_loading) {
            ++applied;
        }
    }
    state.counters["ui_cpu_ms"] = cpu_ms / static_cast<double>(state.iterations());
    state.counters["applied"] = applied / static_cast<double>(state.iterations());
}

// What changes (untimed, with the frame that mirrors it) between two openings of a page.
using ChangeBetween = void (*)(Running&, std::size_t round);

// Opening a page from the home page: the navigation and the frame that shows it. The page is
// left (untimed) before the next round, and `change` (when given) changes the library then.
void open_page(benchmark::State& state, model::Screen page, ChangeBetween change = nullptr)
{
    constexpr std::size_t kEntries = 10'000;
    TempFolder data;
    auto library = library_of(kEntries, kEntries);
    std::vector<actions::LumeActionOperation> operations;
    for (const auto& video : library.videos) {
        operations.emplace_back(actions::LumeAction::SetQueueMembership {video.id, true});
    }
    for (const auto& channel : library.channels) {
        operations.emplace_back(actions::LumeAction::SetSubscription {channel.id, true});
    }
    write_document(data.path(), operations);
    Running running(data.path(), std::move(library));
    if (page.kind == model::Screen::Kind::History) {
        watch_all(running, kEntries);
    }
    state.counters["rows"] = static_cast<double>(page.kind == model::Screen::Kind::Queue
            ? running.app->library().queue.size()
            : page.kind == model::Screen::Kind::Subscriptions ? running.app->library().subscriptions.size()
                                                              : running.app->library().history.size());
    // What a frame costs on this library when nothing changes, on the page and off it: the part
    // of an opening that is not the page's own. The first opening is counted apart, in wall
    // time and in the UI thread's processor time: it is the one that works out what the lists
    // hold since they last changed.
    double idle_ms = 0.0;
    double first_ms = 0.0;
    double later_ms = 0.0;
    double first_cpu_ms = 0.0;
    double later_cpu_ms = 0.0;
    std::size_t round = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double cpu_start = thread_cpu_ms();
        open_and_show(running, page);
        const bool first = first_ms == 0.0;
        (first ? first_cpu_ms : later_cpu_ms) += thread_cpu_ms() - cpu_start;
        (first ? first_ms : later_ms) += since_ms(start);
        state.PauseTiming();
        idle_ms += running.timed_frame();
        running.app->navigate(model::Screen::home());
        running.frame();
        if (change != nullptr) {
            change(running, round++);
            running.frame();
        }
        state.ResumeTiming();
    }
    state.counters["idle_frame_ms"] = idle_ms / static_cast<double>(state.iterations());
    state.counters["first_open_ms"] = first_ms;
    state.counters["first_open_cpu_ms"] = first_cpu_ms;
    if (state.iterations() > 1) {
        const auto later = static_cast<double>(state.iterations() - 1);
        state.counters["later_open_ms"] = later_ms / later;
        state.counters["later_open_cpu_ms"] = later_cpu_ms / later;
    }
}

void BM_OpenQueue(benchmark::State& state)
{
    open_page(state, model::Screen::queue());
}
void BM_OpenSubscriptions(benchmark::State& state)
{
    open_page(state, model::Screen::subscriptions());
}
void BM_OpenHistory(benchmark::State& state)
{
    open_page(state, model::Screen::history());
}
// Every opening after the first follows a change of what the Subscriptions page is worked out
// from: in turn one more subscription (through the document, as a click writes it) and one more
// channel record (as a fetched channel page brings it).
void BM_OpenSubscriptionsAfterChange(benchmark::State& state)
{
    open_page(state, model::Screen::subscriptions(), [](Running& running, std::size_t round) {
        const std::string id = fmt::format("UCbenchChannelAdded_{}", round);
        if (round % 2 == 0) {
            running.host->dispatch_with_context(actions::lume_action_type,
                actions::LumeActionOperation(actions::LumeAction::SetSubscription {id, true}),
                ui_context("Subscribe"));
        } else {
            model::Channel channel = running.app->library().channels.front();
            channel.id = id;
            channel.handle = fmt::format("@bench_added_{}", round);
            running.app->library_mut().upsert_channel(std::move(channel));
        }
    });
}

} // namespace

BENCHMARK(BM_FrameAfterLike)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAfterQueueClick)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueueRouteAndFrame)->Args({10'000, 100})->Args({10'000, 10'000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueueButtonAndFrame)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavigationRouteAndFrame)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RailEntryAndFrame)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavigationResourceLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleFrame)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeedReplyAndFrame)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordWatchAndFrame)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenVideoAndFrame)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PulledBatchAndFrame)
    ->Arg(100)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DevicePullImport)
    ->Args({100, 5'000})
    ->Args({1'000, 5'000})
    ->Args({10'000, 5'000})
    ->Args({10'000, 50'000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenQueue)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenSubscriptions)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenHistory)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenSubscriptionsAfterChange)->Unit(benchmark::kMillisecond)->Iterations(5);
