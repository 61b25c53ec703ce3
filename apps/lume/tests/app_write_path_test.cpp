// The one write path of each document: a change made in this window, single or many, is written,
// mirrored into the library and the mirror's mark moved past it, so the next frame reads nothing
// it already knows; a change made elsewhere (another window, another route into the host) is
// read whole.

#include "actions/dispatch.hpp"
#include "actions/lume_action_operation.hpp"
#include "app/app_state.hpp"
#include "app_test_support.hpp"
#include "history_store/history_mirror.hpp"
#include "history_store/owner_history_store.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace write_path_test {

using actions::LumeAction;
using history_store::OwnerHistoryAction;
using Origin = app::AppState::ChangeOrigin;

model::Library library_of(const std::vector<std::string>& ids)
{
    auto library = app_test::empty_library();
    for (const auto& id : ids) {
        library.videos.push_back(app_test::video(id, "UCchannel"));
    }
    return library;
}

// A change that reaches the document by another route than the state's own (the writer taking in
// another window's change does the same).
void write_elsewhere(app::AppState& state, const LumeAction& action)
{
    ASSERT_TRUE(state.action_host
                    ->dispatch_operation(actions::lume_action_type, actions::LumeActionOperation(action),
                        actions::encode_action_for_dispatch(actions::application_id, "Elsewhere", action))
                    .has_value());
}

bool mark_is_current(const app::AppState& state)
{
    return state.library_mirrored && state.library_mirrored->heads == state.action_host->document().heads();
}

TEST(AppWritePath, LibraryChangesMadeHereLeaveNothingForTheNextFrameToRead)
{
    app::AppState state(library_of({"v1", "v2", "v3"}), history_store::OwnerHistoryStore::in_memory());
    write_elsewhere(state, LumeAction::SetVideoLiked {"v3", true});
    write_elsewhere(state, LumeAction::SetSubscription {"UCfirst", true, 50});
    write_elsewhere(state, LumeAction::AddToQueue {"v3"});
    ASSERT_TRUE(state.read_library_document());
    ASSERT_EQ(state.library.likes, (std::vector<std::string> {"v3"}));

    // One change of the user's: mirrored in library order, and the mark moved past it.
    EXPECT_TRUE(state.change_library(LumeAction::SetVideoLiked {"v1", true}));
    EXPECT_EQ(state.library.likes, (std::vector<std::string> {"v1", "v3"}));
    EXPECT_TRUE(mark_is_current(state));
    EXPECT_FALSE(state.read_library_document());

    // A device's batch: one write, a refusal logged (no notice), the rest mirrored.
    const std::vector<LumeAction> pulled {LumeAction::SetSubscription {"UCpulled", true, 100},
        LumeAction::SetPreferredQuality {"8k"}, LumeAction::AddToQueue {"v2"}};
    const auto writes = state.action_host->writes();
    EXPECT_EQ(state.change_library(pulled, Origin::Device), 2U);
    EXPECT_TRUE(state.library.notices.empty());
    EXPECT_EQ(state.library.subscriptions, (std::vector<std::string> {"UCfirst", "UCpulled"}));
    EXPECT_EQ(state.library.subscription_changes.at("UCpulled"), 100);
    EXPECT_EQ(state.library.queue, (std::vector<std::string> {"v2", "v3"}));
    EXPECT_TRUE(mark_is_current(state));
    EXPECT_FALSE(state.read_library_document());
    EXPECT_EQ(state.action_host->writes(), writes); // in memory: nothing to write

    // The user's refused change says so, and changes nothing.
    EXPECT_FALSE(state.change_library(LumeAction::SetPreferredQuality {"8k"}));
    ASSERT_FALSE(state.library.notices.empty());
    EXPECT_EQ(
        state.library.notices.front(), "That change could not be saved to your library. Please try again.");
    EXPECT_TRUE(mark_is_current(state));

    // A change made elsewhere is read whole.
    write_elsewhere(state, LumeAction::AddToQueue {"v1"});
    EXPECT_TRUE(state.read_library_document());
    EXPECT_EQ(state.library.queue, (std::vector<std::string> {"v1", "v2", "v3"}));

    // A mirror that was not current before a change is not made current by it: what it missed is
    // read whole.
    write_elsewhere(state, LumeAction::SetVideoLiked {"v2", true});
    EXPECT_TRUE(state.change_library(LumeAction::SetVideoLiked {"v3", false}));
    EXPECT_FALSE(mark_is_current(state));
    EXPECT_TRUE(state.read_library_document());
    EXPECT_EQ(state.library.likes, (std::vector<std::string> {"v1", "v2"}));
}

// The first write into a map (the document had no queue) makes the whole read replace what the
// library held without it: the change is mirrored, and the next frame reads the document whole.
TEST(AppWritePath, AWriteThatMakesAMapIsFollowedByAWholeRead)
{
    auto library = library_of({"v1"});
    library.queue = std::vector<std::string> {"not-in-the-document"};
    app::AppState state(std::move(library), history_store::OwnerHistoryStore::in_memory());
    ASSERT_FALSE(state.read_library_document());
    EXPECT_TRUE(state.change_library(LumeAction::AddToQueue {"v1"}));
    EXPECT_FALSE(mark_is_current(state));
    EXPECT_TRUE(state.read_library_document());
    EXPECT_EQ(state.library.queue, (std::vector<std::string> {"v1"}));
    EXPECT_TRUE(state.change_library(LumeAction::AddToQueue {"v2"}));
    EXPECT_TRUE(mark_is_current(state));
}

// What the platform dispatched for the action tree ends in the same mirror: the mark moves when
// the library held the document as it was before the first of them.
TEST(AppWritePath, TreeActionsDispatchedByThePlatformAreMirroredAlike)
{
    app::AppState state(library_of({"v1", "v2"}), history_store::OwnerHistoryStore::in_memory());
    ASSERT_FALSE(state.read_library_document());
    const auto heads_before = state.action_host->document().heads();
    const std::vector<LumeAction> written {
        LumeAction::SetVideoLiked {"v2", true}, LumeAction::AddToQueue {"v1"}};
    for (const auto& action : written) {
        write_elsewhere(state, action);
    }
    EXPECT_TRUE(state.mirror_dispatched(written, heads_before));
    EXPECT_EQ(state.library.likes, (std::vector<std::string> {"v2"}));
    EXPECT_EQ(state.library.queue, (std::vector<std::string> {"v1"}));
    EXPECT_TRUE(mark_is_current(state));
    EXPECT_FALSE(state.read_library_document());
}

// Entries written before the window opened: `count` watches, newest last.
void write_history(const orvo::testing::TempFolder& data, std::size_t count)
{
    auto store = history_store::OwnerHistoryStore::open("user:test", data.path());
    orvo::actions::DispatchHostState host;
    std::vector<OwnerHistoryAction> watched;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string id = "w" + std::to_string(i);
        watched.emplace_back(OwnerHistoryAction::SetEntry {id, 1000 + i, true, "m-" + id});
    }
    ASSERT_EQ(store.apply_all(host, watched), count);
}

// The library's history and every record as a whole read of the document gives them.
void expect_whole_read(const app::AppState& state)
{
    history_store::HistoryMirror whole;
    whole.read(state.history.document());
    EXPECT_EQ(state.library.history, whole.newest(model::history_limit));
    EXPECT_EQ(state.history_mirror.reading().records, whole.reading().records);
    EXPECT_EQ(state.history_mirror.reading().latest_clear, whole.reading().latest_clear);
}

TEST(AppWritePath, HistoryWrittenHereAndByOtherWritersIsFollowedInPlace)
{
    orvo::testing::TempFolder data;
    write_history(data, 60);
    app::AppState state(
        library_of({"known"}), history_store::OwnerHistoryStore::open("user:test", data.path()));
    ASSERT_TRUE(state.history.writes_in_background());
    EXPECT_TRUE(state.sync_history_from_store());
    ASSERT_EQ(state.library.history.size(), model::history_limit);
    EXPECT_EQ(state.library.history.front(), "w59");
    const auto in_place = [&state] {
        return state.history_mirrored && state.history_mirrored->heads == state.history.document().heads();
    };

    const std::vector<std::pair<std::string, OwnerHistoryAction>> steps {
        {"a watch of a known video, with its details",
            OwnerHistoryAction::SetEntry {
                "known", 5000, true, "m-known", app::history_details(state.library.videos[0])}},
        {"a watch of an unknown one", OwnerHistoryAction::SetEntry {"unknown", 5001, true, "m-unknown"}},
        {"a removal: the 51st entry comes into view",
            OwnerHistoryAction::SetEntry {"w59", 5002, false, "m-rm"}},
        {"an entry written again with an older time", OwnerHistoryAction::SetEntry {"w58", 1, true, "m-old"}},
        {"a clear", OwnerHistoryAction::Clear {5001, "clear-1"}},
        {"a watch after the clear", OwnerHistoryAction::SetEntry {"w3", 6000, true, "m-again"}},
    };
    for (const auto& [what, action] : steps) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(state.apply_history_action(action));
        EXPECT_TRUE(in_place());
        EXPECT_FALSE(state.sync_history_from_store());
        expect_whole_read(state);
    }
    EXPECT_EQ(state.library.history, (std::vector<std::string> {"w3"}));
    EXPECT_TRUE(state.library.kept_videos.contains("known"));

    // Another window's watch reaches this one through the writer, which reads the document it
    // brings on its own thread; a watch made here meanwhile is followed on top of it.
    {
        ASSERT_TRUE(state.history.flush());
        auto other = history_store::OwnerHistoryStore::open("user:test", data.path());
        orvo::actions::DispatchHostState host;
        ASSERT_TRUE(other.apply(host, OwnerHistoryAction::SetEntry {"elsewhere", 7000, true, "m-elsewhere"}));
    }
    ASSERT_TRUE(state.apply_history_action(OwnerHistoryAction::SetEntry {"here", 6500, true, "m-here"}));
    const auto replacements = state.history.replacements();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (state.history.replacements() == replacements && std::chrono::steady_clock::now() < deadline) {
        static_cast<void>(state.poll_saving());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(state.history.replacements(), replacements);
    EXPECT_TRUE(in_place());
    EXPECT_FALSE(state.sync_history_from_store());
    EXPECT_EQ(state.library.history, (std::vector<std::string> {"elsewhere", "here", "w3"}));
    expect_whole_read(state);
}

// A history long enough to be compacted while watches keep coming: the writer replaces the
// document with the compacted one, and the window follows it, with the watches not yet written
// on top, without reading it whole.
TEST(AppWritePath, ACompactionWhileWatchesArriveIsFollowedWithoutAWholeRead)
{
    orvo::testing::TempFolder data;
    write_history(data, 60);
    app::AppState state(
        library_of({"known"}), history_store::OwnerHistoryStore::open("user:test", data.path()));
    ASSERT_TRUE(state.history.writes_in_background());
    EXPECT_TRUE(state.sync_history_from_store());
    const auto replacements = state.history.replacements();
    // Titles that do not compress, so that a few hundred watches make the file large.
    std::mt19937 letters(7);
    const auto title = [&letters] {
        std::string text(2000, ' ');
        for (auto& letter : text) {
            letter = static_cast<char>('a' + letters() % 26);
        }
        return text;
    };
    std::size_t next = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (state.history.replacements() == replacements && std::chrono::steady_clock::now() < deadline) {
        std::vector<OwnerHistoryAction> watches;
        for (std::size_t i = 0; i < 20; ++i, ++next) {
            const std::string id = "pulled-video-" + std::to_string(next);
            watches.emplace_back(OwnerHistoryAction::SetEntry {id, 10'000 + next, true, "device-sync:" + id,
                history_store::HistoryVideoDetails {title(), "A channel", "UCchannel", 60, ""}});
        }
        ASSERT_EQ(state.write_history(watches), watches.size());
        static_cast<void>(state.poll_saving());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GT(state.history.replacements(), replacements) << next << " watches and no compaction";
    EXPECT_TRUE(state.history_mirrored && state.history_mirrored->heads == state.history.document().heads());
    EXPECT_FALSE(state.sync_history_from_store());
    expect_whole_read(state);
    EXPECT_EQ(state.library.history.front(), "pulled-video-" + std::to_string(next - 1));
}

} // namespace write_path_test
