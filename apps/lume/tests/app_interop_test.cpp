// A run of the application with real files: what it likes and watches is in the shared
// library document and the owner-local history file, as the reference Automerge
// implementation under Node reads them.

#include "actions/library_file.hpp"
#include "actions/lume_operation.hpp"
#include "app_test_support.hpp"
#include "grayjay_fake_device.hpp"
#include "history_store/history_reading.hpp"
#include "history_store/owner_history_store.hpp"
#include "history_store_test_support.hpp"
#include "orvo/runtime/channel/channel.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"
#include "orvo/runtime/wall_clock.hpp"
#include "sync/device_exchange.hpp"
#include "sync/device_memory.hpp"
#include "sync/import_plan.hpp"
#include "sync/static_keypair.hpp"
#include "sync/sync_snapshot.hpp"
#include "sync/transport/grayjay_transport.hpp"
#include "sync_handle/device_sync_handle.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using history_store::testing::quote;
using history_store::testing::run_command;

fs::path node_tools()
{
    return fs::path(LUME_SOURCE_DIR) / "tools" / "automerge-node";
}

nlohmann::json node(const std::string& script, const fs::path& file)
{
    const auto ran = run_command(
        "cd " + quote(node_tools().string()) + " && node " + script + " " + quote(file.string()));
    EXPECT_EQ(ran.status, 0) << ran.output;
    return ran.status == 0 ? nlohmann::json::parse(ran.output) : nlohmann::json {};
}

TEST(AppInterop, LikedAndWatchedVideosAreInTheFilesAsTheReferenceReadsThem)
{
    if (!fs::exists(node_tools() / "node_modules" / "@automerge" / "automerge")
        || run_command("node --version").status != 0) {
        LUME_MISSING_TOOL("tools/automerge-node/node_modules is missing (scripts/setup installs it)");
    }
    history_store::testing::TempFolder folder;
    fs::path library_file;
    fs::path history_file;
    {
        app_test::AppHarness harness(
            1280, 800,
            [&](app::LumeApp& app) {
                auto host = std::make_shared<orvo::actions::ActionHost>(
                    actions::open_library_host_in(folder.path()));
                app.with_action_host(host);
            },
            [&](app::LumeAppOptions& options) {
                options.open_history = [&](std::string_view owner) {
                    return history_store::OwnerHistoryStore::open(owner, folder.path());
                };
            });
        auto& app = harness.app();
        ASSERT_TRUE(app.action_host().path());
        library_file = *app.action_host().path();
        history_file = history_store::OwnerHistoryStore::history_path(folder.path(), "user:test");
        harness.frame();
        harness.intent(widgets::UiIntent {widgets::UiIntent::ToggleLike {"vid_teapot"}});
        harness.intent(widgets::UiIntent {widgets::UiIntent::OpenVideo {"vid_render_loop"}});
        harness.intent(widgets::UiIntent {widgets::UiIntent::ToggleSubscription {"ch_hushlane"}});
        harness.frame();
        EXPECT_TRUE(app.library().is_liked("vid_teapot"));
        EXPECT_EQ(app.library().history.front(), "vid_render_loop");
    }
    EXPECT_EQ(library_file, folder.path() / "orvo" / "lume" / "library.automerge");
    EXPECT_EQ(history_store::testing::mode_of(library_file), 0600U);

    const auto library = node("dump.js", library_file);
    const auto& lume = library["root"]["lume"][0]["map"];
    EXPECT_EQ(lume["likes"][0]["map"]["vid_teapot"][0], true) << library.dump();
    EXPECT_EQ(lume["subscriptions"][0]["map"]["ch_hushlane"][0], true) << library.dump();

    const auto history = node("read_history.js", history_file);
    ASSERT_TRUE(history["entries"].contains("vid_render_loop")) << history.dump();
    const auto entry = nlohmann::json::parse(history["entries"]["vid_render_loop"].get<std::string>());
    EXPECT_EQ(entry["present"], true);
    EXPECT_TRUE(entry["mutation_id"].get<std::string>().starts_with("user:test:watch:vid_render_loop:"))
        << entry.dump();
    EXPECT_FALSE(history["entries"].contains("vid_teapot"));
}

// Killing the program at any moment loses at most the last second of changes and never leaves
// a file that does not load. The test runs a burst of likes and watched videos through the
// application in a child process (this test program again, running the disabled case below),
// kills it with SIGKILL at a random moment, opens the files again and starts the next burst on
// top of them.
constexpr const char* kBurstFolder = "LUME_BURST_FOLDER";
constexpr const char* kBurstProgress = "LUME_BURST_PROGRESS";
constexpr const char* kBurstStart = "LUME_BURST_START";

std::int64_t monotonic_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string burst_id(const char* kind, long index)
{
    return std::string(kind) + "-" + std::to_string(index);
}

bool liked_in(const orvo::automerge::Document& doc, const std::string& id)
{
    namespace am = orvo::automerge;
    const auto lume = doc.get(am::ObjId::root(), "lume");
    if (!lume || !lume->is_map()) {
        return false;
    }
    const auto likes = doc.get(lume->object().id, "likes");
    if (!likes || !likes->is_map()) {
        return false;
    }
    return history_store::read_bool(doc.get(likes->object().id, id)).value_or(false);
}

TEST(AppDurability, DISABLED_BurstChild)
{
    const char* folder = std::getenv(kBurstFolder);
    const char* progress_path = std::getenv(kBurstProgress);
    const char* start = std::getenv(kBurstStart);
    if (folder == nullptr || progress_path == nullptr || start == nullptr) {
        GTEST_SKIP() << "run by AppDurability.KillAtRandomMomentsLosesAtMostTheLastSecond";
    }
    const int progress = ::open(progress_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(progress, 0);
    app_test::AppHarness harness(
        1280, 800,
        [&](app::LumeApp& app) {
            app.with_action_host(
                std::make_shared<orvo::actions::ActionHost>(actions::open_library_host_in(folder)));
        },
        [&](app::LumeAppOptions& options) {
            options.open_history = [&](std::string_view owner) {
                return history_store::OwnerHistoryStore::open(owner, fs::path(folder));
            };
        });
    auto& app = harness.app();
    for (long index = std::atol(start);; ++index) {
        ASSERT_TRUE(app.change_library(actions::LumeAction::SetVideoLiked {burst_id("like", index), true}));
        ASSERT_TRUE(
            app.apply_history_action(history_store::OwnerHistoryAction::SetEntry {burst_id("watch", index),
                1000 + static_cast<std::uint64_t>(index), true, burst_id("burst", index)}));
        if (index % 8 == 0) {
            harness.frame();
        }
        // Both changes are made: from now on they are the program's to keep.
        const std::string line = std::to_string(index) + " " + std::to_string(monotonic_ms()) + "\n";
        ASSERT_EQ(::write(progress, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST(AppDurability, KillAtRandomMomentsLosesAtMostTheLastSecond)
{
    history_store::testing::TempFolder data;
    history_store::testing::TempFolder scratch;
    std::array<char, 4096> self {};
    const auto self_length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    ASSERT_GT(self_length, 0);
    std::mt19937 random(std::random_device {}());
    std::uniform_int_distribution<int> wait_ms(1200, 2600);

    long next = 0;
    // The indices found in earlier rounds (what a round lost in its last second is never
    // asked for again).
    std::vector<std::pair<long, long>> confirmed;
    for (int round = 0; round < 4; ++round) {
        const auto progress = scratch.path() / ("progress-" + std::to_string(round));
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            environment.emplace_back(*entry);
        }
        environment.push_back(std::string(kBurstFolder) + "=" + data.path().string());
        environment.push_back(std::string(kBurstProgress) + "=" + progress.string());
        environment.push_back(std::string(kBurstStart) + "=" + std::to_string(next));
        std::vector<char*> envp;
        for (auto& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::string program(self.data(), static_cast<std::size_t>(self_length));
        std::string filter = "--gtest_filter=AppDurability.DISABLED_BurstChild";
        std::string disabled = "--gtest_also_run_disabled_tests";
        std::array<char*, 4> argv {program.data(), filter.data(), disabled.data(), nullptr};
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);

        // The kill comes at a random moment once the burst is under way.
        for (int i = 0; i < 3000 && (!fs::exists(progress) || fs::file_size(progress) == 0); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(fs::exists(progress) && fs::file_size(progress) > 0) << "the burst did not start";
        std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms(random)));
        const auto killed_at = monotonic_ms();
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the burst ended by itself with status " << status;

        // Every file loads: nothing set aside, no history refused.
        auto host = actions::open_library_host_in(data.path());
        EXPECT_FALSE(host.set_aside().has_value()) << "round " << round;
        auto history = history_store::OwnerHistoryStore::open("user:test", data.path());
        ASSERT_FALSE(history.persistence_disabled()) << "round " << round;
        const auto reading = history_store::read_history_maps(
            history.document(), history_store::owner_history_maps(history.document()));

        const long first = next;
        std::ifstream lines(progress);
        long index = 0;
        std::int64_t made_at = 0;
        long old_enough = 0;
        while (lines >> index >> made_at) {
            next = index + 1;
            if (made_at < killed_at - 1000) {
                old_enough = index + 1;
            }
        }
        ASSERT_GT(old_enough, first) << "round " << round << ": no change a second old";
        confirmed.emplace_back(first, old_enough);
        for (const auto& [from, to] : confirmed) {
            for (long i = from; i < to; ++i) {
                EXPECT_TRUE(liked_in(host.document(), burst_id("like", i)))
                    << "round " << round << ": like " << i;
                EXPECT_TRUE(reading.records.contains(burst_id("watch", i)))
                    << "round " << round << ": watch " << i;
            }
        }
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

} // namespace

// Several sync passes against the fake Grayjay device, over the real transport, with the
// application's import and its history file on disk: what a user does here stays done, and
// data the application already holds is never written again.
namespace device_passes {

using namespace std::chrono_literals;
using device_sync::SyncSnapshot;

using grayjay_fake::video_id;

std::string watch(std::string_view id)
{
    return grayjay_fake::watch_url(id);
}

class DevicePasses : public grayjay_fake::StandInTest {
protected:
    void SetUp() override
    {
        StandInTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        state_ = device_file_;
        open_app();
    }
    void TearDown() override
    {
        harness_.reset();
        StandInTest::TearDown();
    }

    // The live application's start: the library over the files in the folder (an empty one at
    // first), and the history file there.
    void open_app()
    {
        auto folder = folder_;
        // The application's device-sync handle talks to this fixture, which runs the passes as
        // the worker does: it hands each pass's import over as the worker's event and hears
        // what the application stored.
        auto [commands_tx, commands_rx] = orvo::channel::bounded<device_sync::SyncCommand>(64);
        auto [events_tx, events_rx] = orvo::channel::unbounded<device_sync::SyncEvent>();
        commands_.emplace(std::move(commands_rx));
        events_.emplace(std::move(events_tx));
        auto handle = std::make_shared<std::optional<device_sync::DeviceSyncHandle>>(
            device_sync::DeviceSyncHandle(std::move(commands_tx), std::move(events_rx), {}));
        harness_.emplace(
            1280, 800, std::function<void(app::LumeApp&)> {}, [folder, handle](app::LumeAppOptions& options) {
                options.open_history = [folder](std::string_view owner) {
                    return history_store::OwnerHistoryStore::open(owner, folder);
                };
                // A window closed while its history cannot be written leaves its copy here.
                options.recovery_folders = {folder / "recovery"};
                options.start_device_sync = [handle](std::string_view) {
                    return handle->has_value() ? std::move(**handle)
                                               : device_sync::DeviceSyncHandle::unavailable();
                };
            });
        app().start_services();
        harness_->frame();
    }

    app::LumeApp& app() { return harness_->app(); }

    // What the device holds for the next pass.
    void device_holds(const std::vector<std::pair<std::string, std::int64_t>>& subscriptions,
        const std::vector<std::string>& history, const std::map<std::string, std::int64_t>& removals = {})
    {
        std::vector<orvo::json::Value> items;
        for (auto const& url : history)
            items.emplace_back(url);
        device_holds_items(subscriptions, items, removals);
    }

    static orvo::json::Value history_item(std::string_view url, std::int64_t date)
    {
        return grayjay_fake::history_item(url, date);
    }

    void device_holds_items(const std::vector<std::pair<std::string, std::int64_t>>& subscriptions,
        const std::vector<orvo::json::Value>& history,
        const std::map<std::string, std::int64_t>& removals = {})
    {
        grayjay_fake::write_device_state(state_, subscriptions, history, removals);
    }

    struct Pass {
        device_sync::PassMerge merge;
        // What the application said it stored of the pass's import; none when the pass handed
        // it nothing.
        std::optional<device_sync::SyncCommand::Stored> stored;
        bool synced = false;
        std::optional<std::string> problem;
        orvo::json::Value pushed; // the package the device received
        // Per device of the pass, in order.
        std::vector<bool> synced_each;
        std::vector<orvo::json::Value> pushed_each;
    };

    // A stand-in device: the file it answers from and its static key.
    struct StandIn {
        std::filesystem::path state;
        const char* private_hex = grayjay_fake::device_private_hex;
    };

    // Passes as the sync worker runs them for one device: capture the library, pull, settle,
    // push, and hand the pulled data to the application's import.
    std::vector<Pass> run_passes(int count, const std::function<void(int)>& between = {})
    {
        return run_passes_with({StandIn {state_}}, count, between);
    }

    // The same with several devices, pulled one after another in the order given.
    std::vector<Pass> run_passes_with(
        const std::vector<StandIn>& stand_ins, int count, const std::function<void(int)>& between = {})
    {
        std::vector<std::unique_ptr<grayjay_fake::FakeGrayjay>> devices;
        auto material = orvo::crypto::hex_decode(grayjay_fake::own_private_hex);
        auto keys = device_sync::device_keypair(*material);
        device_sync::transport::GrayjayTransport transport(std::move(*keys), "Orvo Lume", {5s, 5s, 5s, 5s});
        for (auto const& stand_in : stand_ins) {
            devices.push_back(std::make_unique<grayjay_fake::FakeGrayjay>(
                fmt::format("device-state {} {}", stand_in.state.string(), count * 2), stand_in.private_hex));
            EXPECT_NE(devices.back()->port(), 0);
            EXPECT_TRUE(transport.restore_peer(
                {grayjay_fake::key_text(stand_in.private_hex), {"127.0.0.1"}, devices.back()->port()}));
        }
        std::vector<Pass> passes;
        for (int index = 0; index < count; ++index) {
            Pass pass;
            auto const local = SyncSnapshot::capture(app().library());
            std::vector<device_sync::DeviceExchange> exchanges;
            for (auto const& stand_in : stand_ins) {
                auto const id = grayjay_fake::key_text(stand_in.private_hex);
                exchanges.push_back(device_sync::pull_from_device(transport, id, recollections_[id]));
            }
            std::vector<device_sync::DeviceExchange*> pointers;
            for (auto& exchange : exchanges)
                pointers.push_back(&exchange);
            pass.merge = device_sync::settle_pass(local, pointers);
            for (std::size_t at = 0; at < exchanges.size(); ++at) {
                auto& exchange = exchanges[at];
                if (exchange.pulled)
                    recollections_[exchange.peer_id] = exchange.recollection;
                device_sync::push_to_device(transport, exchange, pass.merge.offer);
                pass.merge.add_push(exchange);
                pass.synced_each.push_back(exchange.synced());
                if (expect_synced_) {
                    EXPECT_TRUE(exchange.synced()) << exchange.problem().value_or("");
                }
                static_cast<void>(devices[at]->summary()); // the pull
                auto const pushed = devices[at]->summary();
                orvo::json::Value package;
                if (auto const* data = pushed.find("data"); data != nullptr && data->items().size() == 1)
                    if (auto parsed = orvo::json::parse(data->items()[0].find("payload")->as_string()))
                        package = std::move(*parsed);
                pass.pushed_each.push_back(std::move(package));
            }
            pass.synced = std::ranges::all_of(pass.synced_each, [](bool synced) { return synced; });
            pass.problem = exchanges.empty() ? std::nullopt : exchanges.front().problem();
            pass.pushed = pass.pushed_each.empty() ? orvo::json::Value() : pass.pushed_each.front();
            // Handed over in batches as the worker hands them; each device remembers what the
            // application stored.
            auto batches = device_sync::split_hand_over(
                pass.merge, pointers, device_sync::pulled_channel_limit, device_sync::pulled_history_limit);
            for (auto& batch : batches) {
                auto const stored = hand_over(batch.batch);
                if (!stored)
                    continue;
                pass.stored = device_sync::SyncCommand::Stored {stored->pass,
                    stored->watches && (!pass.stored || pass.stored->watches),
                    stored->channels && (!pass.stored || pass.stored->channels)};
                for (auto const& share : batch.shares)
                    device_sync::remember_stored(
                        recollections_[share.peer_id], share.taken, {stored->watches, stored->channels});
            }
            harness_->frame();
            passes.push_back(std::move(pass));
            if (between)
                between(index);
        }
        return passes;
    }

    // Hands a pass's import to the application as the worker does, and waits (a bounded
    // while, frame by frame) for its answer: what it stored once its writers have written or
    // failed.
    std::optional<device_sync::SyncCommand::Stored> hand_over(const SyncSnapshot& merged)
    {
        const auto pass = ++passes_sent_;
        EXPECT_TRUE(events_->send(device_sync::SyncEvent {device_sync::SyncEvent::Pulled {merged, pass}}));
        const auto give_up = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < give_up) {
            harness_->frame();
            while (auto command = commands_->try_recv())
                if (auto* stored = std::get_if<device_sync::SyncCommand::Stored>(&command->value);
                    stored != nullptr && stored->pass <= pass
                    && pass <= std::max(stored->pass, stored->through))
                    return *stored;
            std::this_thread::sleep_for(5ms);
        }
        ADD_FAILURE() << "the application never said what it stored of pass " << pass;
        return std::nullopt;
    }

    std::string history_file_bytes()
    {
        // The history file is written on a thread of its own: wait for what was handed to it.
        // The application only lends its store out as const; the store itself is not.
        EXPECT_TRUE(const_cast<history_store::OwnerHistoryStore&>(app().history()).flush());
        std::ifstream file(
            history_store::OwnerHistoryStore::history_path(folder_, "user:test"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    history_store::HistoryReading history_reading()
    {
        const auto& doc = app().history().document();
        return history_store::read_history_maps(doc, history_store::owner_history_maps(doc));
    }

    // What the history file on disk holds.
    history_store::HistoryReading file_reading()
    {
        auto const bytes = history_file_bytes();
        auto doc = orvo::automerge::Document::load(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        EXPECT_TRUE(doc);
        if (!doc)
            return {};
        return history_store::read_history_maps(*doc, history_store::owner_history_maps(*doc));
    }

    std::vector<std::string> visible_history()
    {
        std::vector<std::string> ids;
        auto const reading = history_reading();
        for (auto const& [id, record] : reading.records)
            if (reading.is_visible(record))
                ids.push_back(id);
        return ids;
    }

    static std::vector<std::string> removal_urls(const orvo::json::Value& package)
    {
        std::vector<std::string> urls;
        if (auto const* removals = package.find("subscriptionRemovals");
            removals != nullptr && removals->is_object())
            for (auto const& member : removals->members())
                urls.push_back(member.name);
        return urls;
    }

    std::filesystem::path state_;
    std::optional<app_test::AppHarness> harness_;
    // What each device sent, kept from pass to pass as the sync worker keeps it.
    std::map<std::string, device_sync::DeviceRecollection> recollections_;
    // The worker's ends of the application's device-sync handle.
    std::optional<orvo::channel::Receiver<device_sync::SyncCommand>> commands_;
    std::optional<orvo::channel::Sender<device_sync::SyncEvent>> events_;
    std::uint64_t passes_sent_ = 0;
    bool expect_synced_ = true;
};

TEST_F(DevicePasses, History_AnIdenticalPullWritesNothingAndWhatTheUserDidStays)
{
    // Sixty entries: more than the fifty that the history view holds.
    std::vector<std::string> watched;
    for (int number = 0; number < 60; ++number)
        watched.push_back(watch(video_id(number)));
    device_holds({}, watched);

    std::string after_first;
    std::map<std::string, std::uint64_t> first_times;
    run_passes(3, [&](int index) {
        if (index == 0) {
            after_first = history_file_bytes();
            ASSERT_FALSE(after_first.empty()) << "the history file was not written";
            for (auto const& [id, record] : history_reading().records)
                first_times.emplace(id, record.watched_at_ms);
            EXPECT_EQ(first_times.size(), 60U);
        } else {
            // Nothing re-stamped, nothing written.
            EXPECT_EQ(history_file_bytes(), after_first) << "pass " << index + 1;
        }
    });
    for (auto const& [id, record] : history_reading().records)
        EXPECT_EQ(record.watched_at_ms, first_times.at(id)) << id;

    // The user's own latest watch stays on top.
    app().record_history("vid_teapot");
    harness_->frame();
    // A removed entry, one beyond the history view among them, stays removed.
    for (auto const& id : {video_id(3), video_id(55)})
        ASSERT_TRUE(
            app()
                .execute_operation(1,
                    orvo_ui::widget::OperationRecord {"lume.operation",
                        actions::LumeOperation(actions::LumeOperation::RemoveHistory {id}).serialize_value()})
                .stop);
    harness_->frame();
    auto const after_removal = history_file_bytes();
    run_passes(2);
    EXPECT_EQ(history_file_bytes(), after_removal);
    auto visible = visible_history();
    EXPECT_EQ(std::ranges::count(visible, video_id(3)), 0);
    EXPECT_EQ(std::ranges::count(visible, video_id(55)), 0);
    ASSERT_FALSE(app().library().history.empty());
    EXPECT_EQ(app().library().history.front(), "vid_teapot");

    // A cleared history stays cleared.
    app().carry_out(widgets::UiIntent {widgets::UiIntent::ClearHistory {}});
    app().carry_out(widgets::UiIntent {widgets::UiIntent::ConfirmPending {}});
    harness_->frame();
    ASSERT_TRUE(visible_history().empty());
    auto const after_clear = history_file_bytes();
    run_passes(2);
    EXPECT_TRUE(visible_history().empty());
    EXPECT_TRUE(app().library().history.empty());
    EXPECT_EQ(history_file_bytes(), after_clear);
}

// A device whose clock is wrong: a time later than its arrival counts as the arrival, once. The
// device sends the same times on every pass; the user puts back what the first pass changed.
TEST_F(DevicePasses, WrongClocks_TimesLaterThanTheirArrivalCountAsTheArrivalOnce)
{
    constexpr std::int64_t day = 86'400;
    struct Case {
        const char* clock;
        std::int64_t offset; // added to the real time by the device's clock
        bool zero; // the device's clock started at 0
        // After the first pass: the user's re-subscribe undone, the user's unsubscribe undone,
        // the device's watch above the user's own latest.
        bool resubscribe_undone;
        bool unsubscribe_undone;
        bool device_watch_first;
    };
    const std::vector<Case> cases {
        {"a year ahead", 365 * day, false, true, true, true},
        {"a month ahead", 30 * day, false, true, true, true},
        {"a day behind", -day, false, false, false, false},
        {"zero", 0, true, false, false, false},
    };
    const std::string resubscribed = "https://youtube.com/@resubscribed";
    const std::string unsubscribed = "https://youtube.com/@unsubscribed";
    for (auto const& c : cases) {
        SCOPED_TRACE(c.clock);
        TearDown();
        SetUp();
        recollections_.clear();
        auto const now = orvo::runtime::unix_seconds_now();
        auto device_time = [&](std::int64_t real) { return c.zero ? real - now + 1'000 : real + c.offset; };
        // Here: re-subscribed ten minutes ago, unsubscribed ten minutes ago, watched a minute ago.
        ASSERT_TRUE(
            app().change_library(actions::LumeAction::SetSubscription {resubscribed, true, now - 600}));
        ASSERT_TRUE(
            app().change_library(actions::LumeAction::SetSubscription {unsubscribed, true, now - 9000}));
        ASSERT_TRUE(
            app().change_library(actions::LumeAction::SetSubscription {unsubscribed, false, now - 600}));
        ASSERT_TRUE(app().apply_history_action(history_store::OwnerHistoryAction::SetEntry {
            "vid_mine000", static_cast<std::uint64_t>(now - 60) * 1000, true, "user:test:mine"}));
        harness_->frame();
        // On the device: removed a day ago, subscribed two days ago, watched an hour ago.
        device_holds_items({{"https://www.youtube.com/@unsubscribed", device_time(now - 2 * day)}},
            {history_item(watch("vid_device0"), device_time(now - 3600))},
            {{"https://www.youtube.com/@resubscribed", device_time(now - day)}});

        auto subscribed = [&](const std::string& entry) {
            return std::ranges::count(app().library().subscriptions, entry) == 1;
        };
        run_passes(1);
        EXPECT_EQ(!subscribed(resubscribed), c.resubscribe_undone);
        EXPECT_EQ(subscribed(unsubscribed), c.unsubscribe_undone);
        ASSERT_EQ(app().library().history.size(), 2U);
        EXPECT_EQ(app().library().history.front() == "vid_device0", c.device_watch_first);
        // Whatever the first pass did, the user's own changes after it stand on every later pass,
        // and nothing is stamped again.
        ASSERT_TRUE(app().change_library(actions::LumeAction::SetSubscription {resubscribed, true}));
        ASSERT_TRUE(app().change_library(actions::LumeAction::SetSubscription {unsubscribed, false}));
        harness_->frame();
        auto const history = app().library().history;
        auto const file = history_file_bytes();
        run_passes(2);
        EXPECT_TRUE(subscribed(resubscribed));
        EXPECT_FALSE(subscribed(unsubscribed));
        EXPECT_EQ(app().library().history, history);
        EXPECT_EQ(history_file_bytes(), file);
    }
}

TEST_F(DevicePasses, History_AFirstPairingKeepsTheDevicesTimesBelowTheUsersLatestWatch)
{
    auto const now = orvo::runtime::unix_seconds_now();
    ASSERT_TRUE(app().apply_history_action(history_store::OwnerHistoryAction::SetEntry {
        "vid_mine000", static_cast<std::uint64_t>(now - 3600) * 1000, true, "user:test:mine"}));
    harness_->frame();
    // A phone's hundred videos, newest first, watched over the last hundred days.
    std::vector<orvo::json::Value> items;
    for (int number = 0; number < 100; ++number)
        items.push_back(history_item(watch(video_id(number)), now - (number + 1) * 86'400));
    device_holds_items({}, items);
    run_passes(1);
    auto const& history = app().library().history;
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.front(), "vid_mine000");
    // The device's own order follows (the view holds fifty).
    for (std::size_t index = 1; index < history.size(); ++index)
        EXPECT_EQ(history[index], video_id(static_cast<int>(index - 1)));
}

// A long-time user: the history file passes the size at which it is compacted, and the
// compacted file no longer knows the device's old entries. They must not come back.
TEST_F(DevicePasses, History_PastCompactionNothingTheDeviceSentComesBack)
{
    auto const now = orvo::runtime::unix_seconds_now();
    std::vector<orvo::json::Value> items;
    for (int number = 0; number < 100; ++number)
        items.push_back(history_item(watch(video_id(number)), now - 400 * 86'400 - number));
    device_holds_items({}, items);
    run_passes(1);
    ASSERT_TRUE(history_reading().records.contains(video_id(0)));

    // Twenty thousand of the user's own watches over the last year, all newer than the
    // device's, with video ids and mutation ids as watching makes them: a file past 512 KiB.
    std::mt19937 random(48);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::vector<history_store::OwnerHistoryAction> watches;
    std::uint64_t watched_at = static_cast<std::uint64_t>(now - 365 * 86'400) * 1000;
    std::string latest;
    for (int number = 0; number < 20'000; ++number) {
        std::string id(11, ' ');
        for (auto& c : id)
            c = alphabet[random() % alphabet.size()];
        watched_at += 60'000 + random() % 3'000'000;
        watches.emplace_back(history_store::OwnerHistoryAction::SetEntry {
            id, watched_at, true, fmt::format("user:test:watch:{}:{}", id, watched_at)});
        latest = id;
    }
    ASSERT_TRUE(app().apply_history_actions(watches));
    harness_->frame();
    auto const compacted = history_file_bytes();
    ASSERT_LT(compacted.size(), 512U * 1024U) << "the history file was not compacted";
    // The compacted file has forgotten the device's entries.
    ASSERT_FALSE(file_reading().records.contains(video_id(0)));
    harness_->frame(); // the compacted document comes back to the application
    auto const visible = visible_history();
    ASSERT_EQ(visible.size(), 50U);

    run_passes(3, [&](int index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(visible_history(), visible);
        EXPECT_EQ(history_file_bytes(), compacted);
        EXPECT_FALSE(file_reading().records.contains(video_id(0)));
    });
    ASSERT_FALSE(app().library().history.empty());
    EXPECT_EQ(app().library().history.front(), latest);
}

TEST_F(DevicePasses, History_AnUnreadablePackageMakesThePassPartialAndSaysWhy)
{
    std::ofstream(state_) << R"({"subscriptions": [["https://www.youtube.com/@kept", 1700000000]],)"
                          << R"( "history_text": "[{\"video\": 5}]"})";
    expect_synced_ = false;
    auto passes = run_passes(1);
    ASSERT_EQ(passes.size(), 1U);
    EXPECT_FALSE(passes[0].synced);
    ASSERT_TRUE(passes[0].problem);
    EXPECT_TRUE(passes[0].problem->starts_with(
        "only part of its data arrived (1 channel, 0 watched videos): its watch history could not be read: "))
        << *passes[0].problem;
    EXPECT_EQ(passes[0].merge.summary(1, std::nullopt),
        "1 device operation failed: 1 device sent only part of its data.");
    // What did arrive is taken, and the device still gets this device's subscriptions.
    EXPECT_EQ(app().library().subscriptions, std::vector<std::string> {"https://youtube.com/@kept"});
    EXPECT_TRUE(passes[0].pushed.find("subscriptions") != nullptr);
}

// The history cannot take a pass's watches: the pass says so, the worker does not remember them
// as taken, and once the history is mended the next pass brings them. Either the history file
// could not be opened (a folder stands in its place; the window restarts once it is removed) or
// its folder stops taking writes while the window runs (a file stands in its place; the writer
// keeps trying until it is put back).
TEST_F(DevicePasses, History_WatchesTheHistoryCouldNotStoreComeWithTheNextPass)
{
    // In the folder of the case (each starts afresh).
    auto history_file = [&] { return history_store::OwnerHistoryStore::history_path(folder_, "user:test"); };
    auto history_folder = [&] { return history_file().parent_path(); };
    auto moved = [&] { return folder_ / "history-away"; };
    struct Case {
        std::string name;
        std::function<void()> break_history;
        std::function<void()> mend_history;
    };
    const std::vector<Case> cases {
        {"the file cannot be opened",
            [&] {
                harness_.reset();
                std::filesystem::create_directories(history_file());
                open_app();
            },
            [&] {
                harness_.reset();
                std::filesystem::remove(history_file());
                open_app();
            }},
        {"the folder stops taking writes",
            [&] {
                std::filesystem::create_directories(history_folder());
                std::filesystem::rename(history_folder(), moved());
                history_store::testing::write_bytes(history_folder(), {'x'});
            },
            [&] {
                std::filesystem::remove(history_folder());
                std::filesystem::rename(moved(), history_folder());
            }},
    };
    const auto device = grayjay_fake::key_text(grayjay_fake::device_private_hex);
    for (const auto& broken : cases) {
        SCOPED_TRACE(broken.name);
        TearDown();
        SetUp();
        recollections_.clear();
        device_holds({{"https://www.youtube.com/channel/UCstoredChannel0000000001", 100}},
            {watch(video_id(1)), watch(video_id(2))});
        broken.break_history();
        auto passes = run_passes(1);
        ASSERT_TRUE(passes[0].stored);
        EXPECT_FALSE(passes[0].stored->watches);
        EXPECT_TRUE(passes[0].stored->channels) << "the library document took the channel";
        EXPECT_TRUE(recollections_[device].history.empty()) << "a watch that was not stored is remembered";
        EXPECT_EQ(recollections_[device].subscriptions.size(), 1U);

        broken.mend_history();
        // Once the writer that kept trying has written again, the next pass's watches are on disk.
        static_cast<void>(history_file_bytes());
        harness_->frame();
        passes = run_passes(1);
        ASSERT_TRUE(passes[0].stored);
        EXPECT_TRUE(passes[0].stored->watches);
        auto const reading = file_reading();
        EXPECT_TRUE(reading.records.contains(video_id(1)));
        EXPECT_TRUE(reading.records.contains(video_id(2)));
        EXPECT_EQ(recollections_[device].history.size(), 2U);
        // Stored and remembered: the next pass hands nothing over.
        passes = run_passes(1);
        EXPECT_TRUE(passes[0].merge.merged.history.empty());
    }
}

TEST_F(DevicePasses, History_PulledEntriesKeepWhatTheDeviceSaidOfTheVideo)
{
    auto const now = orvo::runtime::unix_seconds_now();
    // As a phone sends a watched video: its platform record with the title, author, length
    // and thumbnails, and one with only a link.
    auto described = orvo::json::parse(fmt::format(R"({{"video": {{
        "id": {{"platform": "YouTube", "value": "dQw4w9WgXcQ"}},
        "name": "Never Gonna Give You Up",
        "thumbnails": {{"sources": [{{"url": "https://i.ytimg.com/vi/dQw4w9WgXcQ/default.jpg", "quality": 90}},
                                    {{"url": "https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg", "quality": 360}}]}},
        "author": {{"id": {{"platform": "YouTube", "value": "UCuAXFkgsw1L7xaCfnd5JJOw"}}, "name": "Rick Astley",
                   "url": "https://www.youtube.com/channel/UCuAXFkgsw1L7xaCfnd5JJOw", "subscribers": 4000000}},
        "datetime": 1256450400, "url": "https://www.youtube.com/watch?v=dQw4w9WgXcQ",
        "shareUrl": "https://youtu.be/dQw4w9WgXcQ", "duration": 213, "viewCount": 1500000000, "isLive": false}},
        "position": 30, "date": {}}})",
        now - 3600));
    ASSERT_TRUE(described);
    device_holds_items({}, {*described, history_item(watch("vid_bare000"), now - 7200)});
    run_passes(1);
    auto const reading = file_reading();
    ASSERT_TRUE(reading.records.contains("dQw4w9WgXcQ"));
    auto const& video = reading.records.at("dQw4w9WgXcQ").video;
    ASSERT_TRUE(video);
    EXPECT_EQ(video->title, "Never Gonna Give You Up");
    EXPECT_EQ(video->channel_name, "Rick Astley");
    EXPECT_EQ(video->channel_id, "UCuAXFkgsw1L7xaCfnd5JJOw");
    EXPECT_EQ(video->duration_s, 213U);
    EXPECT_EQ(video->thumbnail_url, "https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg");
    EXPECT_EQ(reading.records.at("dQw4w9WgXcQ").watched_at_ms, static_cast<std::uint64_t>(now - 3600) * 1000);
    ASSERT_TRUE(reading.records.contains("vid_bare000"));
    EXPECT_FALSE(reading.records.at("vid_bare000").video);
}

TEST_F(DevicePasses, Subscriptions_AnUnsubscribeSticksAndReachesTheDevice)
{
    const std::string kept = "https://www.youtube.com/@kept";
    const std::string dropped = "https://www.youtube.com/@dropped";
    device_holds({{kept, 1'700'000'000}, {dropped, 1'700'000'000}}, {});
    run_passes(1);
    const std::string dropped_entry = "https://youtube.com/@dropped";
    ASSERT_EQ(app().library().subscriptions.size(), 2U);
    ASSERT_EQ(std::ranges::count(app().library().subscriptions, dropped_entry), 1);

    ASSERT_TRUE(app().change_library(
        actions::LumeAction::SetSubscription {dropped_entry, false, orvo::runtime::unix_seconds_now() - 60}));
    harness_->frame();
    // The device still follows the channel, since before the unsubscribe: it does not come back,
    // and the device is told of the removal on every pass.
    auto passes = run_passes(2);
    EXPECT_EQ(app().library().subscriptions, std::vector<std::string> {"https://youtube.com/@kept"});
    for (auto const& pass : passes) {
        EXPECT_EQ(removal_urls(pass.pushed), std::vector<std::string> {dropped_entry});
        auto const& subs = pass.pushed.find("subscriptions")->items();
        ASSERT_EQ(subs.size(), 1U);
        EXPECT_EQ(subs[0].find("channel")->find("url")->as_string(), "https://youtube.com/@kept");
    }

    // Subscribed again on the device after the unsubscribe here: that is the newer wish.
    device_holds({{kept, 1'700'000'000}, {dropped, orvo::runtime::unix_seconds_now() - 30}}, {});
    run_passes(1);
    EXPECT_EQ(std::ranges::count(app().library().subscriptions, dropped_entry), 1);
}

TEST_F(DevicePasses, Subscriptions_APulledRemovalTakesEffectOnlyWhenNewer)
{
    auto const now = orvo::runtime::unix_seconds_now();
    ASSERT_TRUE(app().change_library(
        actions::LumeAction::SetSubscription {"https://youtube.com/@older", true, now - 1800}));
    ASSERT_TRUE(app().change_library(
        actions::LumeAction::SetSubscription {"https://youtube.com/@newer", true, now - 7200}));
    harness_->frame();
    // Removed on the device before this library subscribed, and after it.
    device_holds({}, {},
        {{"https://www.youtube.com/@older", now - 3600}, {"https://m.youtube.com/@Newer/", now - 60}});
    auto passes = run_passes(2);
    EXPECT_EQ(app().library().subscriptions, std::vector<std::string> {"https://youtube.com/@older"});
    // What the device removed after this library subscribed is not pushed back to it.
    auto const& subs = passes[0].pushed.find("subscriptions")->items();
    ASSERT_EQ(subs.size(), 1U);
    EXPECT_EQ(subs[0].find("channel")->find("url")->as_string(), "https://youtube.com/@older");
    // A peer that sends no removals takes nothing away.
    device_holds({}, {});
    run_passes(1);
    EXPECT_EQ(app().library().subscriptions, std::vector<std::string> {"https://youtube.com/@older"});
}

// A phone with 150 channels and 150 watches: one pass takes them all, handed over in batches of
// at most 100 of each, and the next pass has nothing left to hand over.
TEST_F(DevicePasses, Limits_OnePassTakesTheWholePullInBatches)
{
    auto const now = orvo::runtime::unix_seconds_now();
    std::vector<std::pair<std::string, std::int64_t>> channels;
    for (int number = 0; number < 150; ++number)
        channels.emplace_back(
            fmt::format("https://www.youtube.com/@channel{:03}", number), now - 86'400 - number);
    std::vector<orvo::json::Value> items;
    for (int number = 149; number >= 0; --number)
        items.push_back(history_item(watch(video_id(number)), now - 3600 - number * 60));
    device_holds_items(channels, items);

    auto passes = run_passes(2, [&](int index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(app().library().subscriptions.size(), 150U);
        EXPECT_EQ(history_reading().records.size(), 150U);
    });
    EXPECT_EQ(passes[0].merge.summary(0, std::nullopt), "Device sync is up to date.");
    EXPECT_TRUE(passes[1].merge.merged.is_empty());
    // The device is sent every channel once the library holds them all.
    EXPECT_EQ(passes[1].pushed.find("subscriptions")->items().size(), 150U);
}

// Unsubscribed, subscribed again and unsubscribed again on the phone, a pass after each: the
// second removal is a new one, so the channel leaves here again and is not pushed back.
TEST_F(DevicePasses, Subscriptions_ARemovalAfterAResubscribeIsANewRemoval)
{
    auto const now = orvo::runtime::unix_seconds_now();
    const std::string address = "https://www.youtube.com/@onagain";
    const std::string entry = "https://youtube.com/@onagain";
    auto subscribed = [&] { return std::ranges::count(app().library().subscriptions, entry) == 1; };
    struct Step {
        const char* name;
        std::vector<std::pair<std::string, std::int64_t>> subscriptions;
        std::map<std::string, std::int64_t> removals;
        bool subscribed;
    };
    // The phone keeps its removal's record while it follows the channel again.
    const std::vector<Step> steps {
        {"subscribed", {{address, now - 4000}}, {}, true},
        {"removed", {}, {{address, now - 3000}}, false},
        {"subscribed again", {{address, now - 2000}}, {{address, now - 3000}}, true},
        {"removed again", {}, {{address, now - 1000}}, false},
    };
    for (auto const& step : steps) {
        SCOPED_TRACE(step.name);
        // A change the device did not send at its previous pull counts as made after it, to the
        // second: each step comes a second after the one before.
        std::this_thread::sleep_for(1100ms);
        device_holds(step.subscriptions, {}, step.removals);
        auto passes = run_passes(1);
        EXPECT_EQ(subscribed(), step.subscribed);
        auto const pushed = removal_urls(passes[0].pushed);
        EXPECT_EQ(
            std::ranges::count(pushed, entry) + std::ranges::count(pushed, address) > 0, !step.subscribed);
    }
}

// One channel, the library and two devices that disagree about it. Per pass the newest event
// wins across all three: a device time older than what the library records never overrides it,
// equal times keep the library's state (and a removal beats a subscription between devices), a
// removal sent again with a new time is the same removal. The first pass settles the channel,
// the library and both devices are told the same, and three more passes change nothing.
TEST_F(DevicePasses, Subscriptions_TheNewestEventWinsAcrossTheLibraryAndEveryDevice)
{
    auto const now = orvo::runtime::unix_seconds_now();
    auto const t0 = now - 10 * 86'400;
    const std::string entry = "https://youtube.com/@contested";
    const std::string address = "https://www.youtube.com/@contested";
    enum class Here : std::uint8_t { None, Subscribed, Removed };
    struct Side {
        std::optional<std::int64_t> subscribed; // when the device subscribed, if it holds the channel
        std::optional<std::int64_t> removed; // when it removed it, if it sends a removal
        bool restamped = false; // the removal comes with a new time on every pass
    };
    struct Case {
        const char* name;
        Here here;
        std::int64_t here_at;
        Side a;
        Side b;
        bool subscribed; // after the first pass and every later one
    };
    const std::vector<Case> cases {
        {"the library's old subscription, A's newer one, B's removal between", Here::Subscribed, t0 - 100,
            {t0, {}}, {{}, t0 - 50}, true},
        {"B's removal newest", Here::Subscribed, t0, {t0 - 200, {}}, {{}, t0 + 100}, false},
        {"A subscribed, B removed, both before the library's removal", Here::Removed, t0 + 500, {t0, {}},
            {{}, t0 + 100}, false},
        {"A subscribed after the library's removal and B's", Here::Removed, t0, {t0 + 100, {}}, {{}, t0 + 50},
            true},
        {"A ahead of the library by nothing", Here::Subscribed, t0, {{}, t0}, {}, true},
        {"A and B at the same time", Here::None, 0, {t0 + 10, {}}, {{}, t0 + 10}, false},
        {"B behind the library's re-subscribe", Here::Subscribed, t0 + 1000, {}, {{}, t0}, true},
        {"B's removal sent again with a new time", Here::Subscribed, t0 + 1000, {}, {{}, t0, true}, true},
        {"only the library", Here::Subscribed, t0, {}, {}, true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        recollections_.clear();
        if (c.here != Here::None) {
            ASSERT_TRUE(app().change_library(actions::LumeAction::SetSubscription {
                entry, true, c.here_at - (c.here == Here::Removed ? 1 : 0)}));
        }
        if (c.here == Here::Removed) {
            ASSERT_TRUE(app().change_library(actions::LumeAction::SetSubscription {entry, false, c.here_at}));
        }
        harness_->frame();
        auto const state_b = folder_ / "device-b.json";
        int pass_number = 0;
        auto write = [&](const Side& side, const std::filesystem::path& path) {
            std::vector<std::pair<std::string, std::int64_t>> subscriptions;
            if (side.subscribed)
                subscriptions.emplace_back(address, *side.subscribed);
            std::map<std::string, std::int64_t> removals;
            if (side.removed)
                removals.emplace(
                    address, side.restamped && pass_number > 0 ? now - 100 + pass_number : *side.removed);
            grayjay_fake::write_device_state(path, subscriptions, {}, removals);
        };
        write(c.a, state_);
        write(c.b, state_b);
        auto subscribed = [&] { return app().library().is_subscribed(entry); };
        auto told = [&](const orvo::json::Value& package) {
            bool listed = false;
            for (auto const& item : package.find("subscriptions")->items())
                listed |= item.find("channel")->find("url")->as_string().ends_with("/@contested");
            return listed;
        };
        std::optional<std::int64_t> settled_time;
        run_passes_with(
            {StandIn {state_}, StandIn {state_b, grayjay_fake::other_private_hex}}, 4, [&](int index) {
                SCOPED_TRACE(index);
                EXPECT_EQ(subscribed(), c.subscribed);
                auto const& changes = app().library().subscription_changes;
                auto const time = changes.contains(entry) ? std::optional(changes.at(entry)) : std::nullopt;
                if (index == 0) {
                    settled_time = time;
                } else {
                    EXPECT_EQ(time, settled_time) << "the library's record moved after the first pass";
                }
                ++pass_number;
                write(c.a, state_);
                write(c.b, state_b);
            });
        // Both devices were told what the library holds, on the last pass as on the first.
        auto const last
            = run_passes_with({StandIn {state_}, StandIn {state_b, grayjay_fake::other_private_hex}}, 1);
        ASSERT_EQ(last[0].pushed_each.size(), 2U);
        for (auto const& package : last[0].pushed_each)
            EXPECT_EQ(told(package), c.subscribed);
        EXPECT_EQ(subscribed(), c.subscribed);
    }
}

// A device whose clock reads years behind (or 0, or less) subscribes again to a channel the user
// removed earlier: it happened after the device's previous pull, so it is newer than the removal
// and is taken in, whatever the device's clock says.
TEST_F(DevicePasses, Subscriptions_ADeviceClockYearsBehindCanStillAddAChannelBack)
{
    for (std::int64_t const clock : {std::int64_t {-5}, std::int64_t {0}, std::int64_t {1'000'000'000}}) {
        SCOPED_TRACE(clock);
        TearDown();
        SetUp();
        recollections_.clear();
        auto const now = orvo::runtime::unix_seconds_now();
        const std::string entry = "https://youtube.com/@back";
        ASSERT_TRUE(app().change_library(actions::LumeAction::SetSubscription {entry, true, now - 7200}));
        ASSERT_TRUE(app().change_library(actions::LumeAction::SetSubscription {entry, false, now - 3600}));
        harness_->frame();
        device_holds({}, {});
        run_passes(1);
        EXPECT_FALSE(app().library().is_subscribed(entry));
        device_holds({{"https://www.youtube.com/@back", clock}}, {});
        auto passes = run_passes(3);
        EXPECT_TRUE(app().library().is_subscribed(entry));
        // And this device is not sent the old removal back.
        EXPECT_TRUE(removal_urls(passes[2].pushed).empty());
    }
}

TEST_F(DevicePasses, Subscriptions_FourSpellingsAreOneChannelAndAWatchLinkIsRefused)
{
    auto library = app_test::empty_library();
    model::Channel four;
    four.id = "UCfourfourfourfourfour12";
    four.name = "Four";
    four.handle = "@Four";
    library.channels.push_back(four);
    app().with_library(library);
    harness_->frame();
    device_holds(
        {{"https://www.youtube.com/@four", 1'700'000'000}, {"https://www.youtube.com/@Four/", 1'700'000'000},
            {"https://www.youtube.com/channel/" + four.id, 1'700'000'000}, {four.id, 1'700'000'000},
            {watch("dQw4w9WgXcQ"), 1'700'000'000}},
        {});
    auto passes = run_passes(3);
    EXPECT_EQ(app().library().subscriptions, std::vector<std::string> {"https://youtube.com/@four"});
    // The refused address is told with the pass that brought it; sent again unchanged, it is
    // not new and not told again.
    EXPECT_EQ(passes[0].merge.refused_channels, 1U);
    EXPECT_EQ(passes[0].merge.summary(0, std::nullopt),
        "Device sync is up to date. 1 address that names no channel was refused.");
    for (std::size_t pass = 1; pass < passes.size(); ++pass)
        EXPECT_EQ(passes[pass].merge.summary(0, std::nullopt), "Device sync is up to date.");
    // Pushed back once, not as four channels.
    EXPECT_EQ(passes[2].pushed.find("subscriptions")->items().size(), 1U);
}

} // namespace device_passes
