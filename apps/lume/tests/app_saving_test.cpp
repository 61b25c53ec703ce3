// Two windows on one data folder, and a disk that refuses writes, through the application:
// nothing one window did is undone by the other, and a failing save is on screen until a
// retry has worked.

#include "actions/dispatch.hpp"
#include "actions/library_file.hpp"
#include "actions/lume_action_operation.hpp"
#include "actions/read_library_document.hpp"
#include "app_test_support.hpp"
#include "history_store_test_support.hpp"
#include "orvo/actions/action_host.hpp"
#include "orvo/runtime/channel/channel.hpp"
#include "sync_handle/device_sync_handle.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

namespace fs = std::filesystem;
using history_store::testing::TempFolder;

// Swaps two paths in one step. Turning the library's folder into a file this way leaves no
// moment without either: the writer, woken the instant the folder goes, would make it again.
// Where the file system cannot swap, it falls back to a move and a write (the moment remains).
void swap_places(const fs::path& folder, const fs::path& file)
{
    if (::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) == 0) {
        return;
    }
    ASSERT_TRUE(errno == EINVAL || errno == ENOSYS) << std::strerror(errno);
    const auto held = file.string() + ".held";
    fs::rename(file, held);
    fs::rename(folder, file);
    fs::rename(held, folder);
}

std::shared_ptr<orvo::actions::ActionHost> host_in(const TempFolder& folder)
{
    auto host = std::make_shared<orvo::actions::ActionHost>(actions::open_library_host_in(folder.path()));
    host->look_interval = std::chrono::milliseconds(0);
    return host;
}

struct Window {
    std::shared_ptr<orvo::actions::ActionHost> host;
    app_test::AppHarness harness;

    explicit Window(const TempFolder& folder, std::vector<fs::path> recovery_folders = {})
        : host(host_in(folder))
        , harness(
              1280, 800, [this](app::LumeApp& app) { app.with_action_host(host); },
              [&folder, &recovery_folders](app::LumeAppOptions& options) {
                  options.open_history = [&folder](std::string_view owner) {
                      return history_store::OwnerHistoryStore::open(owner, folder.path());
                  };
                  if (!recovery_folders.empty()) {
                      options.recovery_folders = recovery_folders;
                  }
              })
    {
        harness.frame();
    }

    // Frames until `done` holds (the writers work on threads of their own).
    template<class Done> bool frames_until(Done done)
    {
        for (int i = 0; i < 200; ++i) {
            harness.frame();
            if (done()) {
                return true;
            }
            static_cast<void>(host->flush());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    const model::Library& library() { return harness.app().library(); }
};

bool has_notice(const model::Library& library, std::string_view start)
{
    for (const auto& notice : library.notices) {
        if (notice.starts_with(start)) {
            return true;
        }
    }
    return false;
}

TEST(AppSaving, TwoWindowsOnOneFolder_TakeTurnsAndKeepEverything)
{
    TempFolder folder;
    {
        Window a(folder);
        a.harness.intent(widgets::UiIntent {widgets::UiIntent::ToggleLike {"vid_teapot"}});
        ASSERT_TRUE(a.host->flush());

        Window b(folder);
        EXPECT_TRUE(b.library().is_liked("vid_teapot"));
        b.harness.intent(widgets::UiIntent {widgets::UiIntent::ToggleSubscription {"ch_hushlane"}});
        ASSERT_TRUE(b.harness.app().change_library(actions::LumeAction::AddToQueue {"vid_render_loop"}));
        ASSERT_TRUE(b.host->flush());

        // A sees B's changes without doing anything, then likes another video.
        EXPECT_TRUE(a.frames_until([&] { return a.library().is_subscribed("ch_hushlane"); }));
        EXPECT_EQ(a.library().queue, std::vector<std::string> {"vid_render_loop"});
        a.harness.intent(widgets::UiIntent {widgets::UiIntent::ToggleLike {"vid_render_loop"}});
        ASSERT_TRUE(a.host->flush());
        EXPECT_TRUE(b.frames_until([&] { return b.library().is_liked("vid_render_loop"); }));
        EXPECT_TRUE(b.library().is_liked("vid_teapot"));
    }
    Window restarted(folder);
    EXPECT_TRUE(restarted.library().is_liked("vid_teapot"));
    EXPECT_TRUE(restarted.library().is_liked("vid_render_loop"));
    EXPECT_TRUE(restarted.library().is_subscribed("ch_hushlane"));
    EXPECT_EQ(restarted.library().queue, std::vector<std::string> {"vid_render_loop"});
}

// The library's mirror reads the shared document only when something changed, so it must
// notice each change: another program's like, a like of a video the library does not know
// (shown at once, and undone by one click), and a change made here that the document lacks.
TEST(AppSaving, MirrorFollowsTheDocumentAndTheVideosThatArrive)
{
    TempFolder folder;
    Window window(folder);
    const auto other = host_in(folder);
    auto like_elsewhere = [&](const std::string& id) {
        const actions::LumeAction like = actions::LumeAction::SetVideoLiked {id, true};
        other->dispatch_with_context(actions::lume_action_type, actions::LumeActionOperation(like),
            actions::encode_action_for_dispatch(actions::application_id, actions::ui_source, like));
        ASSERT_TRUE(other->flush());
    };

    like_elsewhere("vid_teapot");
    EXPECT_TRUE(window.frames_until([&] { return window.library().is_liked("vid_teapot"); }));

    // Liked where the library does not know the video (a search of another run): liked all the
    // same, before and after the video arrives, and one change here unlikes it.
    like_elsewhere("vid_later");
    EXPECT_TRUE(window.frames_until([&] { return window.library().is_liked("vid_later"); }));
    ASSERT_EQ(window.library().video("vid_later"), nullptr);
    window.harness.app().submit_request(api::FetchRequest::Search {"later"});
    window.harness.worker().send(
        api::FetchReply::Search {"later", {app_test::video("vid_later", "UCl")}, {}, {}});
    window.harness.frame();
    ASSERT_NE(window.library().video("vid_later"), nullptr);
    window.harness.frame();
    EXPECT_TRUE(window.library().is_liked("vid_later"));
    EXPECT_TRUE(window.library().is_liked("vid_teapot"));

    // Frames with nothing new keep what the document says.
    for (int i = 0; i < 3; ++i) {
        window.harness.frame();
    }
    EXPECT_EQ(window.library().likes, (std::vector<std::string> {"vid_later", "vid_teapot"}));

    // A change made to the library here and not to the document is taken back by the next
    // frame's mirror.
    window.harness.app().library_mut().likes.erase("vid_teapot");
    window.harness.frame();
    EXPECT_TRUE(window.library().is_liked("vid_teapot"));

    // A like whose video never arrives is undone by one click, in the library and the document.
    like_elsewhere("vid_never_seen");
    EXPECT_TRUE(window.frames_until([&] { return window.library().is_liked("vid_never_seen"); }));
    window.harness.intent(widgets::UiIntent {widgets::UiIntent::ToggleLike {"vid_never_seen"}});
    window.harness.frame();
    EXPECT_FALSE(window.library().is_liked("vid_never_seen"));
    model::Library read_back;
    static_cast<void>(
        actions::read_library_document(read_back, window.harness.app().action_host().document()));
    EXPECT_FALSE(read_back.is_liked("vid_never_seen"));
    EXPECT_TRUE(read_back.is_liked("vid_later"));
}

// Two windows started at once on a fresh folder: each makes its own library before it sees
// the other's file, and after the merge both show what both did, as does a restart.
TEST(AppSaving, TwoWindowsStartedAtOnceOnAFreshFolder_ShowEverything)
{
    TempFolder folder;
    const auto everything = [](const model::Library& library) {
        return library.is_liked("vid_teapot") && library.is_liked("vid_render_loop")
            && library.is_subscribed("ch_hushlane")
            && library.queue == std::vector<std::string> {"vid_render_loop", "vid_teapot"};
    };
    {
        Window a(folder);
        Window b(folder);
        a.harness.intent(widgets::UiIntent {widgets::UiIntent::ToggleLike {"vid_teapot"}});
        ASSERT_TRUE(a.harness.app().change_library(actions::LumeAction::AddToQueue {"vid_teapot"}));
        b.harness.intent(widgets::UiIntent {widgets::UiIntent::ToggleLike {"vid_render_loop"}});
        b.harness.intent(widgets::UiIntent {widgets::UiIntent::ToggleSubscription {"ch_hushlane"}});
        ASSERT_TRUE(b.harness.app().change_library(actions::LumeAction::AddToQueue {"vid_render_loop"}));
        ASSERT_TRUE(a.host->flush());
        ASSERT_TRUE(b.host->flush());

        EXPECT_TRUE(a.frames_until([&] { return everything(a.library()); }));
        EXPECT_TRUE(b.frames_until([&] { return everything(b.library()); }));
        // Undone in the window that did not make the change.
        a.harness.intent(widgets::UiIntent {widgets::UiIntent::ToggleSubscription {"ch_hushlane"}});
        ASSERT_TRUE(a.host->flush());
        EXPECT_TRUE(b.frames_until([&] { return !b.library().is_subscribed("ch_hushlane"); }));
        EXPECT_FALSE(a.library().is_subscribed("ch_hushlane"));
        b.harness.intent(widgets::UiIntent {widgets::UiIntent::ToggleSubscription {"ch_hushlane"}});
        ASSERT_TRUE(b.host->flush());
        EXPECT_TRUE(a.frames_until([&] { return a.library().is_subscribed("ch_hushlane"); }));
    }
    Window restarted(folder);
    EXPECT_TRUE(everything(restarted.library()));
}

TEST(AppSaving, FailingSave_StaysOnScreenUntilARetryWorks)
{
    TempFolder folder;
    Window window(folder);
    window.harness.app().with_notice_lifetime(std::chrono::milliseconds(1));
    window.harness.intent(widgets::UiIntent {widgets::UiIntent::ToggleLike {"vid_teapot"}});
    ASSERT_TRUE(window.host->flush());

    // The library's folder turns into a file: every write fails (permissions would not stop
    // root).
    const auto lume_folder = folder.path() / "orvo" / "lume";
    const auto moved = folder.path() / "lume-away";
    history_store::testing::write_bytes(moved, {'x'});
    swap_places(lume_folder, moved);
    window.harness.intent(widgets::UiIntent {widgets::UiIntent::ToggleLike {"vid_render_loop"}});
    EXPECT_TRUE(window.frames_until(
        [&] { return has_notice(window.library(), "Changes to your library are not being saved"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    window.harness.frame();
    window.harness.frame();
    EXPECT_TRUE(has_notice(window.library(), "Changes to your library are not being saved"))
        << "the notice stays while the write fails";
    // Its lifetime has passed, but a notice that stays wakes nothing: the loop may sleep.
    const auto wake = window.harness.driver().next_wake_deadline();
    EXPECT_TRUE(!wake || *wake > std::chrono::steady_clock::now()) << "a wake-up already past";

    swap_places(moved, lume_folder);
    fs::remove(moved);
    EXPECT_TRUE(
        window.frames_until([&] { return !has_notice(window.library(), "Changes to your library"); }));
    Window restarted(folder);
    EXPECT_TRUE(restarted.library().is_liked("vid_teapot"));
    EXPECT_TRUE(restarted.library().is_liked("vid_render_loop"));
}

// The device list's saves, which the device-sync worker makes, fail and work again in the same
// notice as the library's.
TEST(AppSaving, DeviceListSaveFailure_ShowsInTheSaveNoticeUntilARetryWorks)
{
    auto commands = orvo::channel::bounded<device_sync::SyncCommand>(8);
    auto events = orvo::channel::unbounded<device_sync::SyncEvent>();
    app_test::AppHarness harness(1280, 800, [&](app::LumeApp& app) {
        app.with_device_sync(device_sync::DeviceSyncHandle(
            std::move(commands.first), std::move(events.second), device_sync::SyncStatus {}));
    });
    const auto library = [&]() -> const model::Library& { return harness.app().library(); };
    device_sync::SyncStatus status {
        "peer store error: No space left on device", {}, "key", device_sync::SyncStatusKind::NeedsAttention};
    status.save_failure = status.message;
    ASSERT_TRUE(events.first.send(device_sync::SyncEvent {device_sync::SyncEvent::Status {status}}));
    harness.frame();
    EXPECT_TRUE(has_notice(library(), "Changes to your device list are not being saved"));

    status.save_failure.reset();
    ASSERT_TRUE(events.first.send(device_sync::SyncEvent {device_sync::SyncEvent::Status {status}}));
    harness.frame();
    EXPECT_FALSE(has_notice(library(), "Changes to your device list"));
    EXPECT_TRUE(has_notice(library(), "Your changes are saved again."));
}

// Quitting while the disk refuses writes: the writes are retried for a while, then what was
// not saved is written to a recovery copy, named on standard error, and the run counts as
// failed. The copy holds the change and loads.
TEST(AppSaving, QuitWhileSavesFail_WritesARecoveryCopy)
{
    TempFolder folder;
    TempFolder recovery;
    const auto lume_folder = folder.path() / "orvo" / "lume";
    // The first folder cannot take the copy: a file stands where its parent should be.
    history_store::testing::write_bytes(recovery.path() / "blocked", {'x'});
    {
        Window window(folder, {recovery.path() / "blocked" / "copies", recovery.path()});
        window.harness.intent(widgets::UiIntent {widgets::UiIntent::ToggleLike {"vid_teapot"}});
        ASSERT_TRUE(window.host->flush());
        const auto blocker = folder.path() / "lume-blocker";
        history_store::testing::write_bytes(blocker, {'x'});
        swap_places(lume_folder, blocker);
        fs::remove_all(blocker);
        window.harness.intent(widgets::UiIntent {widgets::UiIntent::ToggleLike {"vid_render_loop"}});
        EXPECT_FALSE(app::LumeApp::left_unsaved_changes());
    }
    EXPECT_TRUE(app::LumeApp::left_unsaved_changes());
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(recovery.path())) {
        if (entry.is_regular_file() && entry.path().filename() != "blocked") {
            copies.push_back(entry.path());
        }
    }
    ASSERT_EQ(copies.size(), 1U);
    EXPECT_TRUE(copies.front().filename().string().starts_with("lume-library-recovery-"));
    // Once the disk takes writes again the copy goes back in place and loads with every like.
    fs::remove(lume_folder);
    fs::create_directories(lume_folder);
    fs::copy_file(copies.front(), lume_folder / "library.automerge");
    Window restarted(folder);
    EXPECT_TRUE(restarted.library().is_liked("vid_teapot"));
    EXPECT_TRUE(restarted.library().is_liked("vid_render_loop"));
}

} // namespace

namespace {

using Watched = history_store::OwnerHistoryAction::SetEntry;

// Writes the test owner's history file in `folder`, as an earlier run or a device left it.
void write_history(const TempFolder& folder, const std::vector<history_store::OwnerHistoryAction>& entries)
{
    auto store = history_store::OwnerHistoryStore::open("user:test", folder.path());
    orvo::actions::DispatchHostState host;
    ASSERT_EQ(store.apply_all(host, entries), entries.size());
}

// After a restart the history lists entries whose videos this run never fetched, from the
// details kept beside each entry; an entry without details gets its video's details in the
// file once the video is known, at the start or from a later feed.
TEST(AppSaving, HistoryAfterARestart_ShowsEntriesFromTheirKeptDetails)
{
    TempFolder folder;
    write_history(folder,
        {
            Watched {"stored-only", 1700000000000, true, "m1",
                history_store::HistoryVideoDetails {
                    "A video from last week", "Some channel", "UCsome", 321, ""}},
            // Pulled from a device without details: listed once the video is known.
            Watched {"vid_teapot", 1700000000001, true, "m2"},
            Watched {"vid_later", 1699999999999, true, "m3"},
        });
    {
        Window window(folder);
        window.harness.intent(widgets::UiIntent {widgets::UiIntent::Navigate {model::Screen::history()}});
        window.harness.frame();
        const auto rows = window.library().history_videos();
        ASSERT_EQ(rows.size(), 2U);
        EXPECT_EQ(rows[1]->id, "stored-only");
        EXPECT_EQ(rows[1]->title, "A video from last week");
        EXPECT_EQ(rows[1]->duration, 321U);
        EXPECT_NE(window.harness.find("history_missing"), nullptr);

        // A feed brings the last one; nothing else of the history changed.
        window.harness.app().start_services();
        window.harness.frame();
        window.harness.worker().send(api::FetchReply::Trending {{app_test::video("vid_later", "UClater")}});
        window.harness.frame();
        window.harness.frame();
        EXPECT_EQ(window.library().history_videos().size(), 3U);
        EXPECT_EQ(window.harness.find("history_missing"), nullptr);
        EXPECT_TRUE(const_cast<history_store::OwnerHistoryStore&>(window.harness.app().history()).flush());
    }
    auto reopened = history_store::OwnerHistoryStore::open("user:test", folder.path());
    const auto reading = history_store::testing::read(reopened.document());
    for (const auto& [id, mutation] : {std::pair {"vid_teapot", "m2"}, std::pair {"vid_later", "m3"}}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(reading.records.at(id).video.has_value());
        EXPECT_FALSE(reading.records.at(id).video->title.empty());
        EXPECT_EQ(reading.records.at(id).mutation_id, mutation);
    }
}

// An entry pulled from a device names only its video. The application asks for the video in
// the background; once it comes the History page lists the entry, and the file keeps its
// details for the next run.
TEST(AppSaving, HistoryEntriesWithoutDetails_AreAskedForAndKept)
{
    TempFolder folder;
    write_history(folder,
        {
            Watched {"from-phone", 1700000000001, true, "m1"},
            Watched {"stored", 1700000000000, true, "m2",
                history_store::HistoryVideoDetails {
                    "Kept beside its entry", "Some channel", "UCsome", 60, ""}},
        });
    {
        Window window(folder);
        auto& harness = window.harness;
        harness.app().start_services();
        harness.frame();
        harness.worker().send(api::FetchReply::Connection {"live (skimmer)", true});
        harness.intent(widgets::UiIntent {widgets::UiIntent::Navigate {model::Screen::history()}});
        std::vector<std::string> asked;
        std::uint64_t asked_for_phone = 0;
        ASSERT_TRUE(window.frames_until([&] {
            for (const auto& request : harness.worker().take_requests()) {
                asked.push_back(app_test::request_kind(request));
                if (asked.back() == "video:from-phone") {
                    asked_for_phone = asked.size();
                }
            }
            return asked_for_phone != 0;
        })) << "asked only for: "
            << testing::PrintToString(asked);
        EXPECT_EQ(std::count(asked.begin(), asked.end(), "video:stored"), 0) << "its details are kept";
        EXPECT_EQ(window.library().history_videos().size(), 1U);
        EXPECT_NE(harness.find("history_missing"), nullptr);

        api::FetchReply answer(api::FetchReply::Video {
            app_test::video("from-phone", "UCphone"), {app_test::video("suggested", "UCother")}});
        answer.request = asked_for_phone;
        harness.worker().send(std::move(answer));
        ASSERT_TRUE(window.frames_until([&] { return window.library().history_videos().size() == 2U; }));
        EXPECT_EQ(harness.find("history_missing"), nullptr);
        // Asked by the application, not the user: Home does not list it nor what came beside it.
        EXPECT_EQ(window.library().videos.find("from-phone"), nullptr);
        EXPECT_EQ(window.library().video("suggested"), nullptr);
        EXPECT_TRUE(window.library().related.empty());
        for (const auto& request : harness.worker().take_requests()) {
            EXPECT_NE(app_test::request_kind(request), "channel:UCphone")
                << "its creator's page was asked for";
        }
        // A new feed does not take the listed entry away.
        harness.worker().send(api::FetchReply::Trending {{app_test::video("other", "UCother")}});
        harness.frame();
        harness.frame();
        EXPECT_EQ(window.library().history_videos().size(), 2U);
        EXPECT_TRUE(const_cast<history_store::OwnerHistoryStore&>(harness.app().history()).flush());
    }
    auto reopened = history_store::OwnerHistoryStore::open("user:test", folder.path());
    const auto reading = history_store::testing::read(reopened.document());
    ASSERT_TRUE(reading.records.at("from-phone").video.has_value());
    EXPECT_EQ(reading.records.at("from-phone").video->channel_id, "UCphone");
    EXPECT_EQ(reading.records.at("from-phone").mutation_id, "m1");
}

} // namespace
