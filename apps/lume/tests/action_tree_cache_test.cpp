/*
 * Tests ActionTreeCache, which hands out the action tree for a library, a screen and the
 * device-sync state, and rebuilds it only when something the tree reads has changed. tree_lines
 * flattens a tree into comparable text. The tests check that changes the tree does not read keep
 * the same tree object and build count, and that a shared tree held by a caller survives a
 * rebuild. They also check that each listed input change yields a tree that differs from the last
 * and equals one built directly by action_registry.
 */
#include "action_tree/action_tree.hpp"
#include "action_tree/action_tree_cache.hpp"
#include "actions/label.hpp"
#include "library_commands_support.hpp"
#include "model/setting_flag.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using orvo::actions::Resource;

// What the platform can see of a tree: every resource and action with its title, state and
// encoded form, depth first.
std::vector<std::string> tree_lines(const std::vector<Resource>& resources)
{
    // Depth first: each resource line is followed by its actions' lines and then by its children.
    // An unavailable action gets a suffix, so availability changes show as well.
    std::vector<std::string> lines;
    std::function<void(const Resource&)> visit = [&](const Resource& resource) {
        lines.push_back(resource.id + " | " + resource.title);
        for (const auto& action : resource.actions) {
            lines.push_back(resource.id + "/" + action.id + " | " + action.title + " | " + action.encoded.json
                + (action.unavailable ? " | unavailable" : ""));
        }
        for (const auto& child : resource.children)
            visit(child);
    };
    for (const auto& resource : resources)
        visit(resource);
    return lines;
}

model::Video cached_video(std::string id, std::string title)
{
    model::Video v;
    v.id = std::move(id);
    v.title = std::move(title);
    v.channel_id = "UC1";
    return v;
}

// The four arguments the cache takes, kept together so that each change lambda can alter any of
// them.
struct TreeInputs {
    model::Library library;
    model::Screen screen = model::Screen::home();
    bool sync_available = false;
    device_sync::SyncStatus sync_status;
};

// Two videos, with only v1 holding a comment, and one channel UC1 that both videos point to. The
// queue holds "gone", an id that matches no video.
TreeInputs starting_inputs()
{
    TreeInputs in;
    auto first = cached_video("v1", "First video");
    model::Comment comment;
    comment.author = "Ada";
    comment.text = "Hello";
    first.comments.push_back(comment);
    in.library.videos.push_back(first);
    in.library.videos.push_back(cached_video("v2", "Second video"));
    model::Channel channel;
    channel.id = "UC1";
    channel.name = "Creator One";
    in.library.channels.push_back(channel);
    in.library.queue = {"gone"};
    return in;
}

TEST(ActionTreeCache, KeepsTheTreeWhileNothingItIsBuiltFromChanged)
{
    TreeInputs in = starting_inputs();
    const std::map<std::string, std::uint64_t> watched {{"v1", 2000}, {"v2", 1000}};
    // History is set before the first build, so the later re-set of the same map is a read that
    // comes out the same.
    in.library.set_history(watched);
    action_tree::ActionTreeCache cache;
    const auto& first = cache.tree(in.library, in.screen, in.sync_available, in.sync_status);
    const auto first_shown = tree_lines(first);
    // What the tree does not read (the player's position, a notice, which screen other than
    // Watch is shown) keeps it too, and so does a history read again that came out the same (as
    // the owner's history is read whenever its document moved).
    in.library.position = 42.0;
    in.library.push_notice("Saved");
    in.screen = model::Screen::queue();
    in.library.set_history(watched);
    in.library.record_watched("v1");
    const auto& again = cache.tree(in.library, in.screen, in.sync_available, in.sync_status);
    // Address equality proves that the cached object was returned, not merely an equal rebuild.
    EXPECT_EQ(&again, &first);
    // builds() counts tree constructions; one means that the second request reused the first tree.
    EXPECT_EQ(cache.builds(), 1u);
    EXPECT_EQ(tree_lines(again), first_shown);
}

// The tree is handed out shared, not copied: asked again unchanged it is the same tree, and one
// held across a change keeps what it showed while the next is built afresh.
TEST(ActionTreeCache, AHeldTreeOutlivesTheNextBuild)
{
    TreeInputs in = starting_inputs();
    action_tree::ActionTreeCache cache;
    const auto held = cache.shared_tree(in.library, in.screen, in.sync_available, in.sync_status);
    const auto shown = tree_lines(*held);
    // Asked again without a change, shared_tree gives back the very same shared tree.
    EXPECT_EQ(cache.shared_tree(in.library, in.screen, in.sync_available, in.sync_status), held);

    // Watching v2 changes the history, which the tree reads, so the next request must rebuild.
    in.library.record_watched("v2");
    const auto next = cache.shared_tree(in.library, in.screen, in.sync_available, in.sync_status);
    EXPECT_NE(next, held);
    // The held tree is not altered by the rebuild; it still shows the state it was built from.
    EXPECT_EQ(tree_lines(*held), shown);
    EXPECT_NE(tree_lines(*next), shown);
}

// Each change of something the tree is built from shows in the next tree: the tree differs
// from the one before and equals one built afresh.
TEST(ActionTreeCache, EveryInputThatChangesShowsInTheNextTree)
{
    // name labels the failure message when a change does not show in the tree.
    struct Change {
        std::string_view name;
        std::function<void(TreeInputs&)> apply;
    };
    const std::vector<Change> changes {
        {"a video's title",
            [](TreeInputs& in) { in.library.upsert_video(cached_video("v1", "Renamed video")); }},
        {"a kept video", [](TreeInputs& in) { in.library.keep_video(cached_video("gone", "Kept video")); }},
        {"a channel's name",
            [](TreeInputs& in) {
                model::Channel channel;
                channel.id = "UC1";
                channel.name = "Creator Renamed";
                in.library.channels.update("UC1", [&](model::Channel& c) { c = channel; });
            }},
        {"a playlist",
            [](TreeInputs& in) {
                model::Playlist playlist;
                playlist.id = "PL1";
                playlist.title = "Mix";
                in.library.upsert_playlist(playlist);
            }},
        {"a subscription", [](TreeInputs& in) { library_commands_test::press_subscribe(in.library, "UC1"); }},
        {"the queue", [](TreeInputs& in) { in.library.queue.push_back("v2"); }},
        {"a like", [](TreeInputs& in) { library_commands_test::press_like(in.library, "v2"); }},
        {"the history", [](TreeInputs& in) { in.library.record_watched("v2"); }},
        {"a setting",
            [](TreeInputs& in) { in.library.settings.set_flag(model::SettingFlag::Autoplay, false); }},
        {"the screen", [](TreeInputs& in) { in.screen = model::Screen::watch("v1"); }},
        {"a comment's like",
            [](TreeInputs& in) {
                // Comment likes are keyed by the id that comment_id derives from the video id and
                // the comment itself.
                in.library.comment_likes[actions::comment_id("v1", in.library.video("v1")->comments[0])]
                    = true;
            }},
        {"the search query", [](TreeInputs& in) { in.library.search_query = "video"; }},
        {"the held video results",
            [](TreeInputs& in) {
                in.library.results_query = "video";
                in.library.result_videos = {"v2"};
            }},
        {"the held playlist results", [](TreeInputs& in) { in.library.result_playlists = {"PL1"}; }},
        {"the held channel results", [](TreeInputs& in) { in.library.result_channels = {"UC1"}; }},
        {"device sync's availability", [](TreeInputs& in) { in.sync_available = true; }},
        {"device sync's devices",
            [](TreeInputs& in) {
                device_sync::PeerRecord peer;
                peer.id = "key-1";
                peer.name = "Phone";
                in.sync_status.peers.push_back(peer);
            }},
    };
    TreeInputs in = starting_inputs();
    action_tree::ActionTreeCache cache;
    auto before = tree_lines(cache.tree(in.library, in.screen, in.sync_available, in.sync_status));
    // Changes are applied cumulatively, and each is compared with the tree left by the one before.
    for (const auto& change : changes) {
        change.apply(in);
        const auto now = tree_lines(cache.tree(in.library, in.screen, in.sync_available, in.sync_status));
        EXPECT_NE(now, before) << change.name << " did not show";
        // A direct action_registry build is the reference, so the cache can never serve a tree
        // that differs from a fresh one.
        EXPECT_EQ(now,
            tree_lines(
                action_tree::action_registry(in.library, in.screen, in.sync_available, in.sync_status)))
            << change.name;
        before = now;
    }
    // One build for the start plus one per change: no change was missed and none was built twice.
    EXPECT_EQ(cache.builds(), changes.size() + 1);
}

} // namespace
