// Operations and control invocations, the commands intents and operations share, refused
// changes, and data pulled from paired devices.

#include "actions/encode.hpp"
#include "actions/lume_operation.hpp"
#include "app/log.hpp"
#include "app_test_support.hpp"
#include "history_store/history_reading.hpp"
#include "history_store_test_support.hpp"
#include "orvo/actions/action_host.hpp"
#include "orvo/runtime/channel/channel.hpp"
#include "orvo/ui/log.hpp"
#include "orvo/ui/search/platform_search.hpp"
#include "sample/catalogue.hpp"
#include "sync/sync_command.hpp"
#include "sync/sync_event.hpp"
#include "sync/sync_snapshot.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <utility>

namespace {

using actions::LumeOperation;
using model::Screen;
using widgets::UiIntent;

orvo_ui::widget::OperationRecord record(const LumeOperation& operation)
{
    return {"lume.operation", operation.serialize_value()};
}

// Counts the messages of one logger that contain a text, while it lives.
class LogCounter {
public:
    LogCounter(std::string logger, std::string text)
        : logger_(spdlog::get(logger))
        , sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256))
        , text_(std::move(text))
    {
        if (logger_) {
            logger_->sinks().push_back(sink_);
        }
    }
    ~LogCounter()
    {
        if (logger_) {
            std::erase(logger_->sinks(), sink_);
        }
    }
    LogCounter(const LogCounter&) = delete;
    LogCounter& operator=(const LogCounter&) = delete;
    [[nodiscard]] std::size_t count() const
    {
        return static_cast<std::size_t>(std::ranges::count_if(sink_->last_raw(), [&](const auto& message) {
            return std::string_view(message.payload).find(text_) != std::string_view::npos;
        }));
    }

private:
    std::shared_ptr<spdlog::logger> logger_;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
    std::string text_;
};

std::size_t drain_invocations(app::LumeApp& app)
{
    std::size_t taken = 0;
    while (app.take_control_invocation()) {
        ++taken;
    }
    return taken;
}

// The ids of the invocations handed to the platform since the last call.
std::vector<std::string> routed_ids(app_test::AppHarness& harness)
{
    std::vector<std::string> ids;
    for (const auto& invocation : harness.routed) {
        ids.push_back(invocation.control_id);
    }
    harness.routed.clear();
    return ids;
}

std::vector<std::string> current_video_binding_ids(const app::LumeApp& app)
{
    std::vector<std::string> ids;
    for (const auto& binding : app.control_action_bindings()) {
        if (binding.id.starts_with("lume.watch.")) {
            ids.push_back(binding.id);
        }
    }
    return ids;
}

// The video on a Watch screen has its play-pause and share bindings while the library knows
// it, listed before the view tree's; the PlayPause and CopyShareLink intents are carried out
// through them (handed to the platform, which hands them back as operations); finding them
// builds no action tree. Leaving the page drops them; a video the library does not know has
// none, and is looked for again each time.
TEST(AppControls, CurrentVideoBindingsFollowTheWatchScreenOfAKnownVideo)
{
    app_test::AppHarness harness;
    auto& app = harness.app();
    app.with_screen(Screen::watch("vid_later"));
    harness.frame();
    harness.intent(UiIntent {UiIntent::PlayPause {}});
    harness.intent(UiIntent {UiIntent::CopyShareLink {"vid_later"}});
    harness.frame();
    EXPECT_FALSE(app.play_pause_binding());
    EXPECT_FALSE(app.share_binding());
    EXPECT_FALSE(app.bindings_video());
    EXPECT_TRUE(current_video_binding_ids(app).empty());
    EXPECT_TRUE(routed_ids(harness).empty());
    // Once the library knows it, the next look finds it.
    auto later = app_test::video("vid_later", "ch_later", 60);
    app.library_mut().videos.push_back(later);
    app.refresh_current_controls();
    EXPECT_EQ(app.bindings_video(), "vid_later");

    // Found without building the whole tree, which lists every collection of the library.
    const auto tree_builds = app.action_tree_builds();
    harness.intent(UiIntent {UiIntent::OpenVideo {"vid_teapot"}});
    harness.frame();
    EXPECT_EQ(app.bindings_video(), "vid_teapot");
    EXPECT_EQ(app.action_tree_builds(), tree_builds);
    const auto bindings = app.control_action_bindings();
    ASSERT_GE(bindings.size(), 3U);
    EXPECT_EQ(bindings[0].id, "lume.watch.play-pause");
    EXPECT_EQ(bindings[0].action, "play-pause");
    ASSERT_TRUE(bindings[0].control);
    EXPECT_EQ(bindings[0].control->resource, "lume.current:vid_teapot");
    EXPECT_EQ(bindings[1].id, "lume.watch.share");
    EXPECT_EQ(bindings[1].action, "share");
    EXPECT_NE(std::ranges::find(
                  bindings, std::string("queue_btn_vid_teapot"), &orvo_ui::widget::ControlActionBinding::id),
        bindings.end());

    // Share of another video than the one on screen does nothing.
    harness.intent(UiIntent {UiIntent::CopyShareLink {"vid_donut"}});
    harness.intent(UiIntent {UiIntent::CopyShareLink {"vid_teapot"}});
    harness.intent(UiIntent {UiIntent::PlayPause {}});
    harness.frame();
    EXPECT_EQ(routed_ids(harness), (std::vector<std::string> {"lume.watch.play-pause", "lume.watch.share"}));
    // The share operation ran: a sample video says it has no link.
    ASSERT_FALSE(app.library().notices.empty());
    EXPECT_EQ(app.library().notices.front(), "This is a sample video: it has no link to share");

    // Presses that come faster than frames wait, at most 64; an action that becomes
    // unavailable drops them.
    static_cast<void>(orvo_ui::logger());
    {
        LogCounter evicted("orvo::ui", "control invocation backlog full; evicting oldest intent");
        for (int i = 0; i < 65; ++i) {
            harness.intent(UiIntent {UiIntent::PlayPause {}});
        }
        ASSERT_TRUE(app.play_pause_binding());
        EXPECT_EQ(app.play_pause_binding()->pending(), 64U);
        EXPECT_EQ(evicted.count(), 1U);
    }
    // The same video on screen: the bindings stay as they are, with what waits in them.
    app.refresh_current_controls();
    EXPECT_EQ(app.play_pause_binding()->pending(), 64U);
    app.refresh_control_action_availability([](const orvo_ui::control::ControlSpec&) { return false; });
    EXPECT_EQ(app.play_pause_binding()->pending(), 0U);
    app.refresh_control_action_availability([](const orvo_ui::control::ControlSpec&) { return true; });
    harness.frame();
    EXPECT_TRUE(routed_ids(harness).empty());

    harness.intent(UiIntent {UiIntent::Navigate {Screen::home()}});
    harness.frame();
    EXPECT_FALSE(app.bindings_video());
    EXPECT_TRUE(current_video_binding_ids(app).empty());
    harness.intent(UiIntent {UiIntent::PlayPause {}});
    harness.frame();
    EXPECT_TRUE(routed_ids(harness).empty());
    harness.intent(UiIntent {UiIntent::OpenVideo {"vid_teapot"}});
    harness.frame();
    EXPECT_EQ(current_video_binding_ids(app),
        (std::vector<std::string> {"lume.watch.play-pause", "lume.watch.share"}));
}

// A sample video has no page of the service to link to: Share copies nothing and says so,
// as information rather than a failure.
TEST(AppControls, ShareOfASampleVideoCopiesNoMadeUpLink)
{
    app_test::AppHarness harness;
    auto& app = harness.app();
    harness.intent(UiIntent {UiIntent::OpenVideo {"vid_teapot"}});
    harness.frame();
    harness.click("share_btn");
    ASSERT_FALSE(app.library().notices.empty());
    const std::string& notice = app.library().notices.front();
    EXPECT_EQ(notice, "This is a sample video: it has no link to share");
    EXPECT_EQ(app.library().notice_tone(notice), model::NoticeTone::Info);
    for (const auto& text : app.library().notices) {
        EXPECT_EQ(text.find("https://"), std::string::npos) << text;
    }
}

// The label the queue button of a video shows now, or "" when the page has none.
std::string queue_button_label(app_test::AppHarness& harness, std::string_view video_id)
{
    auto* button = harness.find(std::string("queue_btn_") + std::string(video_id));
    if (button == nullptr) {
        return "";
    }
    auto node = button->accessibility();
    return node && node->name ? *node->name : "";
}

// The queue buttons change the shared queue themselves (the command of the tree's queue action);
// the change shows on the frame of the click and holds on the frames after it.
TEST(AppControls, QueueButtonAddsAndRemovesThroughTheSharedDocument)
{
    const std::vector<std::string> queued {"vid_teapot"};
    const std::vector<std::string> none;
    app_test::AppHarness harness;
    harness.route_controls();
    harness.app().with_screen(Screen::watch("vid_teapot"));
    harness.frame();
    EXPECT_EQ(queue_button_label(harness, "vid_teapot"), "Add to queue: shared watch queue");

    harness.click("queue_btn_vid_teapot");
    EXPECT_EQ(harness.app().library().queue, queued);
    EXPECT_EQ(queue_button_label(harness, "vid_teapot"), "In queue: shared watch queue");
    for (int i = 0; i < 5; ++i) {
        harness.frame();
    }
    EXPECT_EQ(harness.app().library().queue, queued);

    // The second click takes it out again.
    harness.click("queue_btn_vid_teapot");
    EXPECT_EQ(harness.app().library().queue, none);
    EXPECT_EQ(queue_button_label(harness, "vid_teapot"), "Add to queue: shared watch queue");

    // Two clicks that reach the same frame: the second sees what the first did.
    harness.click("queue_btn_vid_teapot");
    auto* button = harness.find("queue_btn_vid_teapot");
    ASSERT_NE(button, nullptr);
    const auto p = button->bounds().center();
    for (int i = 0; i < 2; ++i) {
        harness.dispatch(orvo_ui::input::PointerPress {orvo_ui::input::PointerButton::Primary, p});
        harness.dispatch(orvo_ui::input::PointerRelease {orvo_ui::input::PointerButton::Primary, p});
    }
    harness.frame();
    EXPECT_EQ(harness.app().library().queue, queued);
    EXPECT_EQ(queue_button_label(harness, "vid_teapot"), "In queue: shared watch queue");

    // The queue page lists it; its button there removes it, and the row goes.
    harness.click("nav_queue");
    ASSERT_EQ(harness.app().screen(), Screen::queue());
    EXPECT_EQ(queue_button_label(harness, "vid_teapot"), "In queue: shared watch queue");
    harness.click("queue_btn_vid_teapot");
    EXPECT_EQ(harness.app().library().queue, none);
    EXPECT_EQ(harness.find("queue_btn_vid_teapot"), nullptr);
}

// From the keyboard the button is reached with Tab and works with Enter and Space, and keeps
// the focus across the rebuild its change causes.
TEST(AppControls, QueueButtonWorksFromTheKeyboard)
{
    using orvo_ui::input::Key;
    using orvo_ui::input::NamedKey;
    app_test::AppHarness harness;
    harness.route_controls();
    harness.app().with_screen(Screen::watch("vid_teapot"));
    harness.frame();
    ASSERT_TRUE(harness.tab_to("queue_btn_vid_teapot"));

    harness.press(Key::named(NamedKey::Enter));
    EXPECT_TRUE(harness.app().library().is_queued("vid_teapot"));
    EXPECT_EQ(harness.focused(), "queue_btn_vid_teapot");
    harness.press(Key::named(NamedKey::Space));
    EXPECT_FALSE(harness.app().library().is_queued("vid_teapot"));
    EXPECT_EQ(queue_button_label(harness, "vid_teapot"), "Add to queue: shared watch queue");
}

// The tree lists the first 100 entries of each collection; the controls of the others and the
// results of the desktop's search still reach their actions: the queue button of the 101st
// and of the 5,000th video, the Subscribe action of the 150th creator, a history result.
TEST(AppControls, EveryVideoAndCreatorIsReachedPastTheListedHundred)
{
    app_test::AppHarness harness(1280, 800, [](app::LumeApp& app) {
        auto library = app_test::empty_library();
        for (int i = 0; i < 5000; ++i) {
            library.videos.push_back(
                app_test::video(fmt::format("v{:04}", i), fmt::format("ch{:03}", i % 150)));
        }
        for (int i = 0; i < 150; ++i) {
            model::Channel channel;
            channel.id = fmt::format("ch{:03}", i);
            channel.name = fmt::format("Creator {}", i);
            channel.handle = fmt::format("@creator{}", i);
            library.channels.push_back(channel);
        }
        app.with_library(std::move(library));
    });
    harness.route_controls();
    auto& app = harness.app();
    const auto tree = app.action_resources();
    const auto* videos = tree->front().find_child("lume.library")->find_child("lume.videos");
    ASSERT_NE(videos, nullptr);
    ASSERT_EQ(videos->children.size(), 100U);

    for (const std::string id : {"v0100", "v4999"}) {
        SCOPED_TRACE(id);
        harness.intent(UiIntent {UiIntent::OpenVideo {id}});
        harness.frame();
        ASSERT_EQ(app.screen(), Screen::watch(id));
        ASSERT_EQ(queue_button_label(harness, id), "Add to queue: shared watch queue");
        harness.click("queue_btn_" + id);
        EXPECT_TRUE(app.library().is_queued(id));
        EXPECT_EQ(queue_button_label(harness, id), "In queue: shared watch queue");
    }

    harness.driver().invoke({"test.palette", "lume.channel:ch149", "subscribe", "{}"});
    harness.frame();
    EXPECT_EQ(app.library().subscriptions, std::vector<std::string> {"ch149"});

    // A watched video found by the desktop's search opens from its history result.
    app.navigate(Screen::home());
    harness.frame();
    auto found = harness.driver().search("Title of v4999", 10);
    ASSERT_FALSE(found.empty());
    const auto result = std::ranges::find_if(
        found.front().results, [](const auto& r) { return r.resource == "lume.history:v4999"; });
    ASSERT_NE(result, found.front().results.end());
    auto invocation = orvo_ui::search::invocation_for(result->action_address(), "desktop-search");
    ASSERT_TRUE(invocation);
    harness.driver().invoke(*invocation);
    harness.frame();
    EXPECT_EQ(app.screen(), Screen::watch("v4999"));
}

TEST(AppOperations, DeclaredKindDecides)
{
    app_test::AppHarness harness;
    auto& app = harness.app();

    // Kind 0, or a record of another application's kind: not handled, no error.
    auto answer = app.execute_operation(0, record(LumeOperation::ToggleSidebar {}));
    EXPECT_FALSE(answer.result);
    EXPECT_FALSE(answer.stop);
    answer = app.execute_operation(2, {"org.other.operation", orvo::json::Value::object()});
    EXPECT_FALSE(answer.result);
    EXPECT_FALSE(answer.stop);

    answer = app.execute_operation(1, record(LumeOperation::Navigate {Screen::settings()}));
    ASSERT_TRUE(answer.result);
    ASSERT_FALSE(*answer.result);
    EXPECT_EQ(answer.result->error(), "Lume operation kind does not match its declared contract");
    EXPECT_EQ(app.screen(), Screen::home());

    answer = app.execute_operation(2, record(LumeOperation::Navigate {Screen::settings()}));
    EXPECT_TRUE(answer.stop);
    EXPECT_FALSE(answer.result);
    EXPECT_EQ(app.screen(), Screen::settings());
}

TEST(AppOperations, GoneContentAndUnavailableServicesShowNotices)
{
    struct Case {
        std::uint8_t kind;
        LumeOperation operation;
        std::string notice;
    };
    const std::vector<Case> cases {
        {2, LumeOperation::OpenVideo {"vid_gone"}, "That video is no longer available"},
        {2, LumeOperation::OpenChannel {"ch_gone"}, "That creator is no longer available"},
        {2, LumeOperation::OpenPlaylist {"pl_gone"}, "That playlist is no longer available"},
        {1, LumeOperation::Download {"vid_teapot"},
            "Downloads are unavailable for vid_teapot: no storage capability"},
        {1, LumeOperation::PairDevice {"invite"}, "Device pairing is busy or unavailable"},
        {1, LumeOperation::SyncDevices {}, "Device sync is busy or unavailable"},
        {1, LumeOperation::ApproveDevice {"peer"}, "Could not queue device approval"},
        {1, LumeOperation::RevokeDevice {"peer"}, "Could not queue device revocation"},
    };
    for (const auto& c : cases) {
        app_test::AppHarness harness;
        auto& app = harness.app();
        app.navigate(Screen::trending());
        const auto answer = app.execute_operation(c.kind, record(c.operation));
        EXPECT_TRUE(answer.stop) << c.notice;
        ASSERT_FALSE(app.library().notices.empty()) << c.notice;
        EXPECT_EQ(app.library().notices.front(), c.notice);
        EXPECT_EQ(app.screen(), Screen::trending());
    }
}

TEST(AppOperations, DeviceIntentsWithoutDeviceSyncShowNotices)
{
    app_test::AppHarness harness;
    auto& app = harness.app();
    // What was pasted stays in the field for when pairing becomes available.
    app.device_sync().invite()->set("grayjay://invite");
    harness.intent(UiIntent {UiIntent::PairDevice {}});
    EXPECT_EQ(
        app.library().notices.front(), "Paste a pairing invite first, or unlock the desktop secret broker");
    EXPECT_EQ(app.device_sync().invite()->get(), "grayjay://invite");
    harness.intent(UiIntent {UiIntent::ApproveDevice {"peer"}});
    EXPECT_EQ(app.library().notices.front(), "Device approval is unavailable");
    EXPECT_EQ(drain_invocations(app), 0U);
}

TEST(AppOperations, HistoryOperationsChangeTheLocalHistory)
{
    app_test::AppHarness harness;
    auto& app = harness.app();
    harness.frame(); // the history comes from the (empty) history document
    ASSERT_TRUE(app.execute_operation(1, record(LumeOperation::RecordHistory {"vid_teapot"})).stop);
    ASSERT_TRUE(app.execute_operation(1, record(LumeOperation::RecordHistory {"vid_donut"})).stop);
    EXPECT_EQ(app.library().history, (std::vector<std::string> {"vid_donut", "vid_teapot"}));
    ASSERT_TRUE(app.execute_operation(1, record(LumeOperation::RemoveHistory {"vid_donut"})).stop);
    harness.frame(); // rebuilt from the history document
    EXPECT_EQ(app.library().history, std::vector<std::string> {"vid_teapot"});
    // An outside caller's clear is done at once (the window asks first: below).
    const auto cleared = app.execute_operation(1, record(LumeOperation::ClearHistory {}));
    EXPECT_TRUE(cleared.stop);
    EXPECT_FALSE(cleared.result);
    EXPECT_FALSE(app.confirmation());
    harness.frame();
    EXPECT_TRUE(app.library().history.empty());
}

// An outside caller's clear against the program's own history file: answered as done only
// once the file holds it; a folder that refuses the write, or a file the store cannot read,
// answers why not, and the file keeps its entries.
TEST(AppHistory, AnOutsideCallersClearIsOnDiskOrAnsweredAsNotDone)
{
    using history_store::testing::read_bytes;
    using history_store::testing::TempFolder;
    using history_store::testing::write_bytes;
    namespace fs = std::filesystem;
    enum class Disk : std::uint8_t { Takes, RefusesWrites, Unreadable };
    struct Case {
        std::string name;
        Disk disk;
        std::optional<std::string_view> error;
    };
    const std::vector<Case> cases {
        {"the file takes it", Disk::Takes, std::nullopt},
        {"the folder refuses writes", Disk::RefusesWrites, app::kHistorySaveErrorText},
        {"a file the store cannot read", Disk::Unreadable, app::kHistoryOpenErrorText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::string owner;
        const auto file_backed = [&](app::LumeAppOptions& options) {
            options.open_history = [&](std::string_view id) {
                owner = std::string(id);
                return history_store::OwnerHistoryStore::open(id, folder.path());
            };
        };
        if (c.disk == Disk::Unreadable) {
            owner = "user:test"; // the test options' owner
            const auto path = history_store::OwnerHistoryStore::history_path(folder.path(), owner);
            fs::create_directories(path.parent_path());
            write_bytes(path, {'n', 'o', 't', ' ', 'h', 'i', 's', 't', 'o', 'r', 'y'});
        } else {
            // Written as this window closes.
            app_test::AppHarness writer(1280, 800, {}, file_backed);
            ASSERT_TRUE(writer.app().record_history("vid_teapot"));
            ASSERT_TRUE(writer.app().record_history("vid_donut"));
        }
        const auto path = history_store::OwnerHistoryStore::history_path(folder.path(), owner);
        const auto before = read_bytes(path);
        {
            app_test::AppHarness harness(1280, 800, {}, file_backed);
            harness.frame();
            if (c.disk != Disk::Unreadable) {
                ASSERT_EQ(harness.app().library().history.size(), 2U);
            }
            const auto history_folder = path.parent_path();
            const auto away = folder.path() / "history-away";
            if (c.disk == Disk::RefusesWrites) {
                // A file where the folder was: every write fails (permissions would not stop
                // root).
                fs::rename(history_folder, away);
                write_bytes(history_folder, {'x'});
            }
            const auto answer = harness.app().execute_operation(1, record(LumeOperation::ClearHistory {}));
            EXPECT_TRUE(answer.stop);
            if (c.error) {
                ASSERT_TRUE(answer.result);
                ASSERT_FALSE(answer.result->has_value());
                EXPECT_EQ(answer.result->error(), *c.error);
            } else {
                EXPECT_FALSE(answer.result);
            }
            // The window says "cleared" only of a clear that is in the file.
            for (int i = 0; i < 3; ++i) {
                harness.frame();
            }
            const auto& notices = harness.app().library().notices;
            EXPECT_EQ(std::ranges::count(notices, std::string("Watch history cleared for this profile")),
                c.error ? 0 : 1);
            if (c.disk == Disk::RefusesWrites) {
                EXPECT_EQ(read_bytes(away / path.filename()), before) << "the entries stay on disk";
                fs::remove(history_folder);
                fs::rename(away, history_folder);
            } else if (c.disk == Disk::Unreadable) {
                EXPECT_EQ(read_bytes(path), before);
            }
        }
        if (c.disk == Disk::Takes) {
            EXPECT_NE(read_bytes(path), before);
            app_test::AppHarness restarted(1280, 800, {}, file_backed);
            restarted.frame();
            EXPECT_TRUE(restarted.app().library().history.empty());
        }
    }
}

TEST(AppHistory, StoreThatCannotBeOpenedGivesTheOpenErrorAndStillOpensVideos)
{
    auto worker = std::make_shared<app_test::HeldWorker>();
    auto options = app_test::test_options(worker);
    const auto folder = std::filesystem::path(::testing::TempDir()) / "lume-app-history-unreadable";
    std::filesystem::remove_all(folder);
    const auto path = history_store::OwnerHistoryStore::history_path(folder, "user:test");
    std::filesystem::create_directories(path); // a folder where the file should be
    options.open_history
        = [&](std::string_view owner) { return history_store::OwnerHistoryStore::open(owner, folder); };
    app::LumeApp app(options);
    EXPECT_EQ(app.library().history_error, app::kHistoryOpenErrorText);
    EXPECT_EQ(app::kHistoryOpenErrorText.size(), 164U);
    app.carry_out(UiIntent {UiIntent::OpenVideo {"vid_render_loop"}});
    EXPECT_EQ(app.screen(), Screen::watch("vid_render_loop"));
    EXPECT_EQ(std::ranges::count(app.library().history, "vid_render_loop"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    std::filesystem::remove_all(folder);
}

// A change the shared document refuses is told to the user, never silently lost.
TEST(AppLibraryActions, RefusedChangeShowsANotice)
{
    app_test::AppHarness harness;
    auto& app = harness.app();
    EXPECT_TRUE(app.change_library(actions::LumeAction::SetVideoLiked {"vid_teapot", true}));
    EXPECT_TRUE(app.library().notices.empty());
    EXPECT_FALSE(app.change_library(actions::LumeAction::SetPreferredQuality {"4k"}));
    ASSERT_FALSE(app.library().notices.empty());
    EXPECT_EQ(
        app.library().notices.front(), "That change could not be saved to your library. Please try again.");
}

device_sync::SyncSnapshot snapshot()
{
    return {};
}

std::string link(std::string_view rest, std::string_view host = "")
{
    return "https://" + std::string(host) + model::ServiceEndpoints::public_default().main_host + "/"
        + std::string(rest);
}

TEST(AppPulledData, ChannelsAreCanonicalNewAndAtMost100)
{
    app_test::AppHarness harness;
    auto& app = harness.app();
    auto library = app_test::empty_library();
    model::Channel subscribed;
    subscribed.id = "ch_known";
    subscribed.name = "Known";
    subscribed.handle = "@known";
    library.channels.push_back(subscribed);
    app.with_library(library);
    ASSERT_TRUE(app.change_library(actions::LumeAction::SetSubscription {"ch_known", true}));
    ASSERT_TRUE(app.change_library(actions::LumeAction::SetSubscription {link("@already"), true}));
    harness.frame();
    ASSERT_EQ(app.library().subscriptions.size(), 2U);

    auto pulled = snapshot();
    pulled.channels = {
        link("@known", "m."), // the mobile form of a subscribed channel's handle
        link("@already", "www."), // already subscribed by its link
        link("@fresh", "m."),
        "https://example.invalid/@elsewhere",
        link(""),
        link("@" + std::string(200, 'a')), // the longest handle
        link(std::string(233, 'b')),
        link("@with\x01"
             "control"),
    };
    for (int i = 0; i < 100; ++i) {
        pulled.channels.push_back(link("@c" + std::to_string(i)));
    }
    app.apply_pulled_snapshot(pulled);
    harness.frame();
    const auto& subs = app.library().subscriptions;
    EXPECT_EQ(std::ranges::count(subs, link("@fresh")), 1);
    EXPECT_EQ(std::ranges::count(subs, link("@" + std::string(200, 'a'))), 1);
    EXPECT_EQ(std::ranges::count(subs, link("@known")), 0);
    EXPECT_EQ(std::ranges::count(subs, link("@already")), 1);
    // At most 100 new channels: refused addresses and channels already held do not count, so
    // 98 of the numbered ones are taken (the sync worker leaves the rest for the next pass).
    EXPECT_EQ(std::ranges::count(subs, link("@c97")), 1);
    EXPECT_EQ(std::ranges::count(subs, link("@c98")), 0);
    EXPECT_EQ(subs.size(), 2U + 2U + 98U);
}

// The visible entries of the owner-local history document.
std::map<std::string, std::uint64_t> stored_history(const app::LumeApp& app)
{
    std::map<std::string, std::uint64_t> out;
    const auto& doc = app.history().document();
    const auto reading = history_store::read_history_maps(doc, history_store::owner_history_maps(doc));
    for (const auto& [id, entry] : reading.records) {
        if (reading.is_visible(entry)) {
            out.emplace(id, entry.watched_at_ms);
        }
    }
    return out;
}

TEST(AppPulledData, HistoryEntriesAreCheckedAndTakenOnce)
{
    app_test::AppHarness harness;
    auto& app = harness.app();
    app.with_library(app_test::empty_library());
    app.record_history("seen");
    harness.frame();
    const auto seen_at = stored_history(app).at("seen");

    auto pulled = snapshot();
    pulled.history = {
        "  first ", "first", "seen", "", std::string(257, 'x'), std::string(256, 'y'), "bad\tid", "second"};
    app.apply_pulled_snapshot(pulled);
    harness.frame();
    const auto stored = stored_history(app);
    EXPECT_EQ(stored.size(), 4U);
    EXPECT_EQ(stored.count(std::string(256, 'y')), 1U);
    EXPECT_EQ(stored.at("seen"), seen_at);
    // Earlier entries of the snapshot are the more recent.
    EXPECT_GT(stored.at("first"), stored.at("second"));
    const auto& history = app.library().history;
    EXPECT_LT(std::ranges::find(history, "first"), std::ranges::find(history, "second"));
}

TEST(AppPulledData, AtMost100HistoryEntriesFromOneSnapshot)
{
    app_test::AppHarness harness;
    auto& app = harness.app();
    auto pulled = snapshot();
    for (int i = 0; i < 150; ++i) {
        pulled.history.push_back("n" + std::to_string(i));
    }
    app.apply_pulled_snapshot(pulled);
    const auto stored = stored_history(app);
    EXPECT_EQ(stored.size(), 100U);
    EXPECT_EQ(stored.count("n99"), 1U);
    EXPECT_EQ(stored.count("n100"), 0U);
}

TEST(AppPulledData, SettingsThatDifferBecomeActions)
{
    app_test::AppHarness harness;
    auto& app = harness.app();
    harness.frame();
    const auto before = app.action_host().document().save();

    auto same = snapshot();
    same.settings = app.library().settings;
    same.settings->preferred_quality = "4k"; // not a quality: ignored
    app.apply_pulled_snapshot(same);
    EXPECT_EQ(app.action_host().document().save(), before);

    auto changed = snapshot();
    changed.settings = app.library().settings;
    changed.settings->autoplay = false;
    changed.settings->preferred_quality = "480p";
    changed.settings->sponsor_categories["intro"] = model::SegmentMode::Show;
    app.apply_pulled_snapshot(changed);
    harness.frame();
    EXPECT_FALSE(app.library().settings.autoplay);
    EXPECT_EQ(app.library().settings.preferred_quality, "480p");
    EXPECT_EQ(app.library().settings.segment_mode(model::SponsorCategory::Intro), model::SegmentMode::Show);
}

} // namespace

namespace {

// A legacy history that cannot move (the local store refuses changes) is said once in the
// log, not on every frame that tries again.
TEST(AppHistory, LegacyMigrationThatCannotCompleteIsReportedOnce)
{
    const auto folder = std::filesystem::path(::testing::TempDir()) / "lume-app-history-migration";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(history_store::OwnerHistoryStore::history_path(folder, "user:test"));
    auto host = std::make_shared<orvo::actions::ActionHost>(orvo::actions::ActionHost::in_memory());
    {
        namespace am = orvo::automerge;
        auto tx = host->document().transaction();
        auto lume = tx.put_object(am::ObjId::root(), "lume", am::ObjType::Map).value();
        auto legacy = tx.put_object(lume, "private_history", am::ObjType::Map).value();
        auto mine = tx.put_object(legacy, "user:test", am::ObjType::Map).value();
        auto entries = tx.put_object(mine, "entries", am::ObjType::Map).value();
        ASSERT_TRUE(tx.put(entries, "v", history_store::HistoryEntryRecord {true, 200, "w"}.to_json()));
        tx.commit();
    }
    static_cast<void>(app::logger());
    LogCounter warnings("lume::app", "legacy watch history could not be moved");
    app_test::AppHarness harness(
        1280, 800, [&](app::LumeApp& app) { app.with_action_host(host); },
        [&](app::LumeAppOptions& options) {
            options.open_history = [&](std::string_view owner) {
                return history_store::OwnerHistoryStore::open(owner, folder);
            };
        });
    for (int i = 0; i < 30; ++i) {
        harness.frame();
    }
    EXPECT_EQ(warnings.count(), 1U);
    std::filesystem::remove_all(folder);
}

} // namespace

// The commands a widget's intent and a control's operation share: each is driven both ways,
// the intent through the intent queue and `handle_event` with the platform routing the
// control invocations it queues, the operation through `execute_operation`, and both must
// leave the application in the same state.
namespace {

using actions::LumeOperation;
using model::Screen;
using widgets::UiIntent;

// What a command can change, read after it ran.
struct Outcome {
    Screen screen;
    std::vector<std::string> notices;
    std::vector<std::string> history;
    bool sidebar_visible = false;
    std::string search_field;
    std::string search_query;
    bool playing = false;
    std::vector<std::string> requests;
    std::vector<std::string> device_commands;
    bool asking = false;

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

void PrintTo(const Outcome& o, std::ostream* out)
{
    *out << "screen " << static_cast<int>(o.screen.kind) << ":" << o.screen.text << ", notices [";
    for (const auto& n : o.notices) {
        *out << n << "; ";
    }
    *out << "], history " << o.history.size() << ", sidebar " << o.sidebar_visible << ", search '"
         << o.search_field << "'/'" << o.search_query << "', playing " << o.playing << ", requests [";
    for (const auto& r : o.requests) {
        *out << r << " ";
    }
    *out << "], device [";
    for (const auto& c : o.device_commands) {
        *out << c << " ";
    }
    *out << "]";
}

std::string command_text(const device_sync::SyncCommand& command)
{
    return std::visit(
        [](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, device_sync::SyncCommand::Pair>) {
                return "pair:" + value.invite;
            } else if constexpr (std::is_same_v<T, device_sync::SyncCommand::Approve>) {
                return "approve:" + value.peer_id;
            } else if constexpr (std::is_same_v<T, device_sync::SyncCommand::Revoke>) {
                return "revoke:" + value.peer_id;
            } else if constexpr (std::is_same_v<T, device_sync::SyncCommand::Sync>) {
                return "sync";
            } else {
                return "other";
            }
        },
        command.value);
}

device_sync::PeerRecord peer(std::string id, bool pending)
{
    device_sync::PeerRecord record;
    record.id = std::move(id);
    record.name = "Device " + record.id;
    record.pending_approval = pending;
    return record;
}

// A live application in a compact window with its rail shown, the sample catalogue and one
// playlist, a watched video, and device sync held by the test: one device waits for
// approval, one is approved.
class CommandBed {
public:
    explicit CommandBed(const Screen& start)
        : harness_(700, 800, [&](app::LumeApp& app) {
            app.start_services();
            auto library = sample::catalogue();
            model::Playlist playlist;
            playlist.id = "pl_tour";
            playlist.title = "Tour";
            playlist.channel_id = "ch_meshmoth";
            playlist.video_ids = {"vid_teapot"};
            library.playlists.push_back(playlist);
            app.with_library(std::move(library));
            auto [command_tx, command_rx] = orvo::channel::bounded<device_sync::SyncCommand>(8);
            auto [event_tx, event_rx] = orvo::channel::bounded<device_sync::SyncEvent>(8);
            commands_.emplace(std::move(command_rx));
            events_.emplace(std::move(event_tx));
            device_sync::SyncStatus status;
            status.kind = device_sync::SyncStatusKind::Ready;
            status.peers = {peer("peer_new", true), peer("peer_old", false)};
            app.with_device_sync(
                device_sync::DeviceSyncHandle(std::move(command_tx), std::move(event_rx), status));
            app.device_sync().invite()->set("grayjay://invite");
            app.with_screen(start);
            app.record_history("vid_dark_matter");
            app.toggle_sidebar();
        })
    {
        harness_.route_controls();
        harness_.frame();
        static_cast<void>(harness_.worker().take_requests());
        static_cast<void>(device_commands());
        harness_.routed.clear();
    }

    app_test::AppHarness& harness() { return harness_; }
    app::LumeApp& app() { return harness_.app(); }

    // Pushed as a widget pushes it, carried out by the input event after it.
    void by_intent(UiIntent intent)
    {
        widgets::push_intent(app().intents(), std::move(intent));
        harness_.dispatch(orvo_ui::input::PointerMove {orvo_ui::Point {5.0, 790.0}});
        settle();
    }
    // Invoked from the action tree by an outside caller (the desktop's search, another
    // program): checked and routed by the platform.
    void by_tree(const orvo_ui::control::ControlInvocation& invocation)
    {
        answering([&] { harness_.driver().invoke(invocation); });
        settle();
    }
    // Invoked from the action tree in the window (a bound control, the palette).
    void by_window_tree(const orvo_ui::control::ControlInvocation& invocation)
    {
        harness_.route_from_window(invocation);
        settle();
    }
    // The ids of the invocations handed to the platform so far.
    std::vector<std::string> routed() const
    {
        std::vector<std::string> ids;
        for (const auto& invocation : harness_.routed) {
            ids.push_back(invocation.control_id);
        }
        return ids;
    }
    // A click on the widget with the id, as the window delivers it.
    void by_button(std::string_view id)
    {
        harness_.click(id);
        settle();
    }
    // Handed to the application as the platform hands back an operation record.
    void by_operation(const LumeOperation& operation)
    {
        orvo_ui::widget::OperationAnswer answer;
        answering([&] {
            answer = app().execute_operation(
                actions::effect_class(operation), {"lume.operation", operation.serialize_value()});
        });
        EXPECT_TRUE(answer.stop);
        EXPECT_FALSE(answer.result);
        settle();
    }

    Outcome outcome()
    {
        const auto& library = app().library();
        return Outcome {
            app().screen(),
            library.notices,
            library.history.items(),
            app().sidebar_visible(),
            orvo_ui::local_state::local_state_text(app().search_cell()),
            library.search_query,
            library.playing,
            app_test::request_kinds(harness_.worker().take_requests()),
            device_commands(),
            app().confirmation().has_value(),
        };
    }

private:
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            harness_.frame();
        }
    }
    // Runs `call` while the worker's part is played as the worker plays it: an outside
    // caller's revoke waits for the worker's answer, here that it was saved.
    void answering(const std::function<void()>& call)
    {
        std::atomic<bool> done {false};
        std::thread worker([&] {
            while (!done) {
                auto command = commands_->recv_timeout(std::chrono::milliseconds(2));
                if (!command) {
                    continue;
                }
                if (const auto* revoke = std::get_if<device_sync::SyncCommand::Revoke>(&command->value);
                    revoke != nullptr && revoke->request != 0) {
                    static_cast<void>(events_->try_send(
                        device_sync::SyncEvent {device_sync::SyncEvent::Answered {revoke->request, {}}}));
                }
                taken_.push_back(command_text(*command));
            }
        });
        call();
        done = true;
        worker.join();
    }
    std::vector<std::string> device_commands()
    {
        std::vector<std::string> out = std::exchange(taken_, {});
        while (auto command = commands_->try_recv()) {
            out.push_back(command_text(*command));
        }
        return out;
    }

    std::optional<orvo::channel::Receiver<device_sync::SyncCommand>> commands_;
    std::optional<orvo::channel::Sender<device_sync::SyncEvent>> events_;
    // What `answering` took from the command channel, in order.
    std::vector<std::string> taken_;
    app_test::AppHarness harness_;
};

// Revoking a device asks first: the first click only asks, keeping withdraws the question,
// and only the confirmation queues the revocation.
TEST(AppCommands, RevokeAsksFirstAndKeepWithdrawsTheQuestion)
{
    using Step = UiIntent::RevokeDevice::Step;
    CommandBed bed(Screen::settings());
    auto& harness = bed.harness();
    ASSERT_NE(harness.find("grayjay_revoke_peer_old"), nullptr);

    bed.by_intent(UiIntent {UiIntent::RevokeDevice {"peer_old"}});
    EXPECT_TRUE(bed.outcome().device_commands.empty());
    EXPECT_EQ(harness.find("grayjay_revoke_peer_old"), nullptr);
    EXPECT_NE(harness.find("grayjay_keep_peer_old"), nullptr);
    EXPECT_NE(harness.find("grayjay_confirm_revoke_peer_old"), nullptr);

    bed.by_intent(UiIntent {UiIntent::RevokeDevice {"peer_old", Step::Keep}});
    EXPECT_TRUE(bed.outcome().device_commands.empty());
    EXPECT_NE(harness.find("grayjay_revoke_peer_old"), nullptr);
    EXPECT_EQ(harness.find("grayjay_confirm_revoke_peer_old"), nullptr);

    bed.by_intent(UiIntent {UiIntent::RevokeDevice {"peer_old"}});
    bed.by_intent(UiIntent {UiIntent::RevokeDevice {"peer_old", Step::Confirm}});
    EXPECT_EQ(bed.outcome().device_commands, std::vector<std::string> {"revoke:peer_old"});
    EXPECT_EQ(harness.find("grayjay_confirm_revoke_peer_old"), nullptr);
}

// Each command by every route it has (its button on screen, its intent, its action in the tree
// invoked in the window; its operation and its action invoked from outside) leaves the same
// state. A button bound to an action goes through the platform and back.
TEST(AppCommands, EveryRouteOfAnAppCommandLeavesTheSameState)
{
    struct Case {
        std::string name;
        Screen start;
        UiIntent intent;
        LumeOperation operation;
        // What the command must have done, checked on the intent's outcome.
        std::function<void(const Outcome&)> expect;
        // The command's action in the tree, when the tree names what it acts on.
        std::optional<orvo_ui::control::ControlInvocation> tree = std::nullopt;
        // The id of the button on the start screen that raises it, when there is one.
        std::optional<std::string> button = std::nullopt;
        // The control the button's press hands to the platform, when it is bound to an action.
        std::optional<std::string> bound = std::nullopt;
        // What an outside caller's request leaves, where it differs from the window's.
        std::function<void(const Outcome&)> outside = nullptr;
        // Whether the tree's action invoked in the window is the intent's route (the clear
        // intent asks first; no control in the window invokes the tree's "clear").
        bool window_tree = true;
    };
    const auto tree = [](std::string resource, std::string action, std::string arguments = "{}") {
        return orvo_ui::control::ControlInvocation {
            "test.tree", std::move(resource), std::move(action), std::move(arguments)};
    };
    const auto notice = [](std::string text) {
        return [text](const Outcome& o) {
            ASSERT_FALSE(o.notices.empty());
            EXPECT_EQ(o.notices.front(), text);
            EXPECT_EQ(o.screen, Screen::trending()); // stayed
        };
    };
    const std::vector<Case> cases {
        {"navigate", Screen::trending(), UiIntent {UiIntent::Navigate {Screen::settings()}},
            LumeOperation::Navigate {Screen::settings()},
            [](const Outcome& o) {
                EXPECT_EQ(o.screen, Screen::settings());
                EXPECT_FALSE(o.sidebar_visible);
            },
            tree("lume.navigation", "settings"), "nav_settings", "nav_settings"},
        {"navigate to a search", Screen::trending(), UiIntent {UiIntent::Navigate {Screen::search("teapot")}},
            LumeOperation::Navigate {Screen::search("teapot")},
            [](const Outcome& o) {
                EXPECT_EQ(o.screen, Screen::search("teapot"));
                EXPECT_EQ(o.search_field, "teapot");
                EXPECT_EQ(o.search_query, "teapot");
            }},
        {"open video", Screen::trending(), UiIntent {UiIntent::OpenVideo {"vid_teapot"}},
            LumeOperation::OpenVideo {"vid_teapot"},
            [](const Outcome& o) {
                EXPECT_EQ(o.screen, Screen::watch("vid_teapot"));
                EXPECT_EQ(o.history.front(), "vid_teapot");
                EXPECT_FALSE(o.sidebar_visible);
                EXPECT_NE(std::ranges::find(o.requests, "video:vid_teapot"), o.requests.end());
            },
            tree("lume.video:vid_teapot", "open")},
        {"open a video that is gone", Screen::trending(), UiIntent {UiIntent::OpenVideo {"vid_gone"}},
            LumeOperation::OpenVideo {"vid_gone"}, notice("That video is no longer available")},
        {"open creator", Screen::trending(), UiIntent {UiIntent::OpenCreator {"ch_meshmoth"}},
            LumeOperation::OpenChannel {"ch_meshmoth"},
            [](const Outcome& o) {
                EXPECT_EQ(o.screen, Screen::channel("ch_meshmoth"));
                EXPECT_FALSE(o.sidebar_visible);
                EXPECT_EQ(o.requests, std::vector<std::string> {"channel:ch_meshmoth"});
            },
            tree("lume.channel:ch_meshmoth", "open")},
        {"open a creator that is gone", Screen::trending(), UiIntent {UiIntent::OpenCreator {"ch_gone"}},
            LumeOperation::OpenChannel {"ch_gone"}, notice("That creator is no longer available")},
        {"open playlist", Screen::trending(), UiIntent {UiIntent::OpenPlaylist {"pl_tour"}},
            LumeOperation::OpenPlaylist {"pl_tour"},
            [](const Outcome& o) {
                EXPECT_EQ(o.screen, Screen::playlist("pl_tour"));
                EXPECT_EQ(o.requests, std::vector<std::string> {"playlist:pl_tour"});
            },
            tree("lume.playlist:pl_tour", "open")},
        {"open a playlist that is gone", Screen::trending(), UiIntent {UiIntent::OpenPlaylist {"pl_gone"}},
            LumeOperation::OpenPlaylist {"pl_gone"}, notice("That playlist is no longer available")},
        // In the window, a history that holds something is cleared only once the user
        // confirms; an outside caller's clear is done at once.
        {"clear history", Screen::trending(), UiIntent {UiIntent::ClearHistory {}},
            LumeOperation::ClearHistory {},
            [](const Outcome& o) {
                EXPECT_EQ(o.history, std::vector<std::string> {"vid_dark_matter"});
                EXPECT_TRUE(o.asking);
                EXPECT_TRUE(o.notices.empty());
            },
            tree("lume.history", "clear"), std::nullopt, std::nullopt,
            [](const Outcome& o) {
                EXPECT_TRUE(o.history.empty());
                EXPECT_FALSE(o.asking);
                ASSERT_FALSE(o.notices.empty());
                EXPECT_EQ(o.notices.front(), "Watch history cleared for this profile");
            },
            false},
        {"toggle sidebar", Screen::trending(), UiIntent {UiIntent::ToggleSidebar {}},
            LumeOperation::ToggleSidebar {}, [](const Outcome& o) { EXPECT_FALSE(o.sidebar_visible); },
            tree("lume.navigation", "toggle-sidebar"), "nav_toggle", "nav_toggle"},
        {"play or pause", Screen::watch("vid_teapot"), UiIntent {UiIntent::PlayPause {}},
            LumeOperation::TogglePlayback {},
            // What a press does to the player: AppCommands.PlayOrPauseTwiceComesBackToPlaying.
            [](const Outcome& o) { EXPECT_EQ(o.screen, Screen::watch("vid_teapot")); },
            tree("lume.current:vid_teapot", "play-pause")},
        // No window system here: the copy fails and says so.
        {"share", Screen::watch("vid_teapot"), UiIntent {UiIntent::CopyShareLink {"vid_teapot"}},
            LumeOperation::Share {"vid_teapot"},
            [](const Outcome& o) {
                ASSERT_FALSE(o.notices.empty());
                EXPECT_EQ(o.notices.front(), "The link could not be copied");
            },
            tree("lume.current:vid_teapot", "share"), "share_btn", "lume.watch.share"},
        {"pair a device", Screen::settings(), UiIntent {UiIntent::PairDevice {}},
            LumeOperation::PairDevice {"grayjay://invite"},
            [](const Outcome& o) {
                EXPECT_EQ(o.device_commands, std::vector<std::string> {"pair:grayjay://invite"});
                EXPECT_TRUE(o.notices.empty());
            },
            tree("lume.device-sync", "pair", R"({"invite":"grayjay://invite"})")},
        {"sync devices", Screen::settings(), UiIntent {UiIntent::SyncDevices {}},
            LumeOperation::SyncDevices {},
            [](const Outcome& o) { EXPECT_EQ(o.device_commands, std::vector<std::string> {"sync"}); },
            tree("lume.device-sync", "sync")},
        {"approve a device", Screen::settings(), UiIntent {UiIntent::ApproveDevice {"peer_new"}},
            LumeOperation::ApproveDevice {"peer_new"},
            [](const Outcome& o) {
                EXPECT_EQ(o.device_commands, std::vector<std::string> {"approve:peer_new"});
            },
            tree("lume.device:peer_new", "approve")},
        {"revoke a device", Screen::settings(),
            UiIntent {UiIntent::RevokeDevice {"peer_old", UiIntent::RevokeDevice::Step::Confirm}},
            LumeOperation::RevokeDevice {"peer_old"},
            [](const Outcome& o) {
                EXPECT_EQ(o.device_commands, std::vector<std::string> {"revoke:peer_old"});
            },
            tree("lume.device:peer_old", "revoke")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandBed by_intent(c.start);
        by_intent.by_intent(c.intent);
        const auto intent_outcome = by_intent.outcome();
        c.expect(intent_outcome);

        CommandBed by_operation(c.start);
        by_operation.by_operation(c.operation);
        const auto outside_outcome = by_operation.outcome();
        if (c.outside) {
            c.outside(outside_outcome);
        } else {
            EXPECT_EQ(outside_outcome, intent_outcome);
        }

        if (c.tree) {
            CommandBed by_tree(c.start);
            by_tree.by_tree(*c.tree);
            EXPECT_EQ(by_tree.outcome(), outside_outcome);
            if (c.window_tree) {
                CommandBed by_window_tree(c.start);
                by_window_tree.by_window_tree(*c.tree);
                EXPECT_EQ(by_window_tree.outcome(), intent_outcome);
            }
        }
        if (c.button) {
            CommandBed by_button(c.start);
            by_button.by_button(*c.button);
            EXPECT_EQ(by_button.outcome(), intent_outcome);
            EXPECT_EQ(by_button.routed(),
                c.bound ? std::vector<std::string> {*c.bound} : std::vector<std::string> {});
        }
    }
}

// Every log line of every logger, at every level, while it lives.
class AllLogs {
public:
    AllLogs()
        : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4096))
    {
        spdlog::apply_all([this](const std::shared_ptr<spdlog::logger>& logger) {
            levels_.emplace_back(logger, logger->level());
            logger->sinks().push_back(sink_);
            logger->set_level(spdlog::level::trace);
        });
    }
    ~AllLogs()
    {
        for (auto& [logger, level] : levels_) {
            std::erase(logger->sinks(), sink_);
            logger->set_level(level);
        }
    }
    AllLogs(const AllLogs&) = delete;
    AllLogs& operator=(const AllLogs&) = delete;
    [[nodiscard]] std::size_t lines_with(std::string_view text) const
    {
        return static_cast<std::size_t>(std::ranges::count_if(sink_->last_raw(), [&](const auto& message) {
            return std::string_view(message.payload).find(text) != std::string_view::npos;
        }));
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
    std::vector<std::pair<std::shared_ptr<spdlog::logger>, spdlog::level::level_enum>> levels_;
};

// The device intents go as their actions' invocations, checked by the platform and handed back
// as operations: pairing carries the pasted invite as its "invite" argument, which no log line
// holds, and a revoke confirmed in its row is carried out without a second question.
TEST(AppCommands, DeviceIntentsGoAsTheirActionsInvocations)
{
    const std::string invite = "grayjay://invite";
    {
        CommandBed bed(Screen::settings());
        const AllLogs logs;
        bed.by_intent(UiIntent {UiIntent::PairDevice {}});
        ASSERT_EQ(bed.routed(), std::vector<std::string> {"lume.device-sync.pair"});
        const auto& pairing = bed.harness().routed.front();
        EXPECT_EQ(pairing.resource, "lume.device-sync");
        EXPECT_EQ(pairing.action, "pair");
        EXPECT_EQ(pairing.arguments_json, R"({"invite":"grayjay://invite"})");
        EXPECT_EQ(bed.outcome().device_commands, std::vector<std::string> {"pair:" + invite});
        EXPECT_EQ(bed.app().device_sync().invite()->get(), "");
        app::logger()->trace("listened to");
        EXPECT_EQ(logs.lines_with("listened to"), 1U);
        EXPECT_EQ(logs.lines_with(invite), 0U);

        // With the field empty again, nothing is queued and the notice says why.
        bed.harness().routed.clear();
        bed.by_intent(UiIntent {UiIntent::PairDevice {}});
        EXPECT_TRUE(bed.routed().empty());
        EXPECT_TRUE(bed.outcome().device_commands.empty());
        EXPECT_EQ(bed.app().library().notices.front(),
            "Paste a pairing invite first, or unlock the desktop secret broker");
    }
    {
        CommandBed bed(Screen::settings());
        bed.by_intent(UiIntent {UiIntent::RevokeDevice {"peer_old", UiIntent::RevokeDevice::Step::Confirm}});
        EXPECT_EQ(bed.routed(), std::vector<std::string> {"lume.device-sync.revoke"});
        EXPECT_FALSE(bed.app().confirmation());
        EXPECT_EQ(bed.outcome().device_commands, std::vector<std::string> {"revoke:peer_old"});
        // A device that is gone is not queued.
        bed.harness().routed.clear();
        bed.by_intent(UiIntent {UiIntent::RevokeDevice {"peer_gone", UiIntent::RevokeDevice::Step::Confirm}});
        EXPECT_TRUE(bed.routed().empty());
        EXPECT_EQ(bed.app().library().notices.front(), "Device revocation is unavailable");
    }
}

// A command asked for again acts again, alike both ways: the rail comes back.
TEST(AppCommands, RepeatedCommandsAgreeBothWays)
{
    CommandBed by_intent(Screen::trending());
    CommandBed by_operation(Screen::trending());
    for (int i = 0; i < 2; ++i) {
        by_intent.by_intent(UiIntent {UiIntent::ToggleSidebar {}});
        by_operation.by_operation(LumeOperation::ToggleSidebar {});
        by_intent.by_intent(UiIntent {UiIntent::ClearHistory {}});
        by_operation.by_operation(LumeOperation::ClearHistory {});
        by_intent.by_intent(UiIntent {UiIntent::ConfirmPending {}});
        by_operation.by_intent(UiIntent {UiIntent::ConfirmPending {}});
        EXPECT_EQ(by_operation.outcome(), by_intent.outcome()) << i;
    }
    EXPECT_TRUE(by_intent.app().sidebar_visible());
}

// What a library command can change, read from the library.
struct LibraryState {
    std::vector<std::string> likes;
    std::vector<std::string> queue;
    std::vector<std::string> subscriptions;
    std::vector<bool> flags;
    std::map<std::string, model::SegmentMode> categories;
    std::string quality;

    friend bool operator==(const LibraryState&, const LibraryState&) = default;
};

void PrintTo(const LibraryState& s, std::ostream* out)
{
    const auto list = [&](std::string_view name, const std::vector<std::string>& items) {
        *out << name << " [";
        for (const auto& item : items) {
            *out << item << " ";
        }
        *out << "] ";
    };
    list("likes", s.likes);
    list("queue", s.queue);
    list("subscriptions", s.subscriptions);
    *out << "flags";
    for (const bool flag : s.flags) {
        *out << " " << flag;
    }
    *out << " categories";
    for (const auto& [key, mode] : s.categories) {
        *out << " " << key << "=" << static_cast<int>(mode);
    }
    *out << " quality " << s.quality;
}

LibraryState library_state(const model::Library& library)
{
    LibraryState state {library.likes.items(), library.queue.items(), library.subscriptions.items(), {},
        library.settings.sponsor_categories, library.settings.preferred_quality};
    for (const auto flag : model::all_setting_flags) {
        state.flags.push_back(library.settings.flag(flag));
    }
    return state;
}

// A command's ways in: the widget on screen, the intent it raises, and the action of the tree
// that the palette and outside callers invoke through the platform's routing.
enum class Route : std::uint8_t { Button, Intent, Tree };

// The sample catalogue in a tall window, with the platform's routing and a shared document
// in which the creator of "vid_teapot" is subscribed by its handle beside another creator.
class LibraryBed {
public:
    explicit LibraryBed(const Screen& start)
        : harness_(1280, 2400, [&](app::LumeApp& app) {
            app.with_library(sample::catalogue());
            app.with_screen(start);
        })
    {
        harness_.route_controls();
        harness_.app().change_library(actions::LumeAction::SetSubscription {"@meshmoth", true});
        harness_.app().change_library(actions::LumeAction::SetSubscription {"ch_gritbyte", true});
        settle();
    }

    app::LumeApp& app() { return harness_.app(); }

    // Carries out the command once the route's way, and answers the state as the route left it
    // before any frame after it could read the document again.
    LibraryState by(Route route, std::string_view button, const std::optional<UiIntent>& intent,
        const orvo_ui::control::ControlInvocation& tree)
    {
        switch (route) {
        case Route::Button:
            harness_.click(button);
            break;
        case Route::Intent:
            widgets::push_intent(app().intents(), *intent);
            harness_.dispatch(orvo_ui::input::PointerMove {orvo_ui::Point {5.0, 5.0}});
            break;
        case Route::Tree:
            // As the palette or the desktop's search hands it over; the platform then asks
            // for the next invocation.
            harness_.driver().invoke(tree);
            static_cast<void>(app().take_control_invocation());
            break;
        }
        return library_state(app().library());
    }

    // The ids of the invocations handed to the platform so far.
    std::vector<std::string> routed() const
    {
        std::vector<std::string> ids;
        for (const auto& invocation : harness_.routed) {
            ids.push_back(invocation.control_id);
        }
        return ids;
    }

    LibraryState settled()
    {
        settle();
        return library_state(app().library());
    }

private:
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            harness_.frame();
        }
    }

    app_test::AppHarness harness_;
};

// Each library command leaves the same library and document by each of its routes, at once
// (what the route mirrored is what the next full read of the document gives) and after the
// frames that follow; a second time takes it back.
TEST(AppCommands, EveryRouteOfALibraryCommandLeavesTheSameState)
{
    struct Case {
        std::string name;
        Screen start;
        std::string button;
        std::optional<UiIntent> intent; // none: the command has no intent of its own
        orvo_ui::control::ControlInvocation tree;
        std::function<void(const LibraryState& before, const LibraryState& after)> expect;
        // What the same command leaves when carried out a second time; none: where it started.
        std::function<void(const LibraryState& before, const LibraryState& again)> expect_again;
        // Whether the button is bound to the tree's action: its press goes through the platform.
        bool bound = false;
    };
    const auto invocation = [](std::string resource, std::string action) {
        return orvo_ui::control::ControlInvocation {
            "test.tree", std::move(resource), std::move(action), "{}"};
    };
    const auto contains = [](const std::vector<std::string>& list, std::string_view item) {
        return std::ranges::find(list, item) != list.end();
    };
    const std::vector<Case> cases {
        {"like", Screen::watch("vid_teapot"), "like_btn", UiIntent {UiIntent::ToggleLike {"vid_teapot"}},
            invocation("lume.video:vid_teapot", "like"),
            [&](const LibraryState& before, const LibraryState& after) {
                EXPECT_FALSE(contains(before.likes, "vid_teapot"));
                EXPECT_TRUE(contains(after.likes, "vid_teapot"));
            }},
        {"queue", Screen::watch("vid_teapot"), "queue_btn_vid_teapot",
            UiIntent {UiIntent::ToggleQueue {"vid_teapot"}}, invocation("lume.video:vid_teapot", "queue"),
            [&](const LibraryState&, const LibraryState& after) {
                EXPECT_EQ(after.queue, std::vector<std::string> {"vid_teapot"});
            },
            nullptr, true},
        // Stored by its handle: every route leaves the handle, not the id it does not hold.
        {"unsubscribe a creator stored by handle", Screen::watch("vid_teapot"), "subscribe_btn",
            UiIntent {UiIntent::ToggleSubscription {"ch_meshmoth"}},
            invocation("lume.channel:ch_meshmoth", "subscribe"),
            [&](const LibraryState& before, const LibraryState& after) {
                EXPECT_EQ(before.subscriptions, (std::vector<std::string> {"@meshmoth", "ch_gritbyte"}));
                EXPECT_EQ(after.subscriptions, std::vector<std::string> {"ch_gritbyte"});
            },
            // Subscribing again stores the channel's id.
            [&](const LibraryState&, const LibraryState& again) {
                EXPECT_EQ(again.subscriptions, (std::vector<std::string> {"ch_gritbyte", "ch_meshmoth"}));
            }},
        {"setting", Screen::settings(), "switch_autoplay",
            UiIntent {UiIntent::ChangeSetting {model::SettingFlag::Autoplay}},
            invocation("lume.settings", "autoplay"),
            [&](const LibraryState& before, const LibraryState& after) {
                EXPECT_NE(before.flags, after.flags);
            }},
        {"segment handling", Screen::settings(), "mode_sponsor",
            UiIntent {UiIntent::ChangeSegmentHandling {model::SponsorCategory::Sponsor}},
            invocation("lume.setting:sponsor-category:sponsor", "cycle"),
            [&](const LibraryState& before, const LibraryState& after) {
                EXPECT_EQ(before.categories.at("sponsor"), model::SegmentMode::Skip);
                EXPECT_EQ(after.categories.at("sponsor"), model::SegmentMode::Show);
            },
            [&](const LibraryState&, const LibraryState& again) {
                EXPECT_EQ(again.categories.at("sponsor"), model::SegmentMode::Disabled);
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<LibraryState> first_outcome;
        for (const auto route : {Route::Button, Route::Intent, Route::Tree}) {
            if (route == Route::Intent && !c.intent) {
                continue;
            }
            SCOPED_TRACE(static_cast<int>(route));
            LibraryBed bed(c.start);
            const auto before = library_state(bed.app().library());
            const auto at_once = bed.by(route, c.button, c.intent, c.tree);
            if (route == Route::Button) {
                EXPECT_EQ(bed.routed(),
                    c.bound ? std::vector<std::string> {c.button} : std::vector<std::string> {});
            }
            const auto after = bed.settled();
            EXPECT_EQ(at_once, after);
            c.expect(before, after);
            if (!first_outcome) {
                first_outcome = after;
            }
            EXPECT_EQ(after, *first_outcome);

            const auto again_at_once = bed.by(route, c.button, c.intent, c.tree);
            const auto again = bed.settled();
            EXPECT_EQ(again_at_once, again);
            if (c.expect_again) {
                c.expect_again(before, again);
            } else {
                EXPECT_EQ(again, before);
            }
        }
    }
}

// Play or pause, by the intent, the operation and the tree's action: each press turns the
// real player over, and two presses bring it back to playing.
TEST(AppCommands, PlayOrPauseTwiceComesBackToPlaying)
{
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        auto engine = orvo::media::MediaEngine::create_synthesized();
        ASSERT_TRUE(engine.has_value()) << engine.error().message;
        auto player = std::make_shared<orvo_ui::widget::VideoPlayer>(
            orvo_ui::widget::VideoPlayer::with_engine({}, std::move(*engine)));
        app_test::AppHarness harness(1280, 800, [&](app::LumeApp& app) {
            app.start_services();
            app.with_library(sample::catalogue());
            app.with_player(player);
            app.with_screen(Screen::watch("vid_teapot"));
        });
        harness.route_controls();
        harness.frame();
        harness.worker().send(
            api::FetchReply::Stream {"vid_teapot", "https://media.invalid/v.mp4", "720p", true});
        harness.frame();
        ASSERT_TRUE(player->state().playback.playing);
        ASSERT_TRUE(harness.app().library().playing);

        const auto press = [&] {
            if (way == 0) {
                widgets::push_intent(harness.app().intents(), UiIntent {UiIntent::PlayPause {}});
                harness.dispatch(orvo_ui::input::PointerMove {orvo_ui::Point {5.0, 5.0}});
            } else if (way == 1) {
                const auto answer = harness.app().execute_operation(
                    2, {"lume.operation", LumeOperation(LumeOperation::TogglePlayback {}).serialize_value()});
                EXPECT_TRUE(answer.stop);
                EXPECT_FALSE(answer.result);
            } else {
                harness.driver().invoke({"test.tree", "lume.current:vid_teapot", "play-pause", "{}"});
            }
            harness.frame();
        };
        press();
        EXPECT_FALSE(player->state().playback.playing);
        EXPECT_FALSE(harness.app().library().playing);
        press();
        EXPECT_TRUE(player->state().playback.playing);
        EXPECT_TRUE(harness.app().library().playing);
    }
}

} // namespace
