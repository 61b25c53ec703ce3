/*
 * Tests the resource tree Lume exposes as platform actions: the root and its children, the current
 * video on the watch screen with its comments, per-video actions with their effect classes and
 * contracts, library collections and their hundred-entry cap, settings cycles, device sync, the
 * pairing action, labels and encoding faults. resource_by_id is checked to find each listed
 * resource exactly as listed, and to find entries past the cap as well. The helpers build a fixed
 * sample library and look up children and actions by id; a missing id records a test failure
 * instead of crashing. A final test checks that widget intents and registry actions share their
 * titles.
 */
#include "action_tree/action_tree.hpp"
#include "action_tree/resource_by_id.hpp"
#include "actions/encode.hpp"
#include "actions/label.hpp"
#include "actions/lume_action.hpp"
#include "actions/lume_operation.hpp"
#include "widgets/intent_title.hpp"
#include "widgets/ui_intent.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

using actions::LumeAction;
using actions::LumeOperation;
using orvo::actions::ActionSpec;
using orvo::actions::Resource;

// Only the id and the title are set; everything else keeps its default.
model::Video tree_video(std::string id, std::string title)
{
    model::Video v;
    v.id = std::move(id);
    v.title = std::move(title);
    return v;
}

// Initials and age are fixed, so only author and text differ between the comments built here.
model::Comment comment(std::string author, std::string text)
{
    model::Comment c;
    c.author = std::move(author);
    c.initials = "A";
    c.text = std::move(text);
    c.time_ago = "2 days ago";
    return c;
}

// Several ids have no record behind them: "gone" in the queue, UCX in the subscriptions, and "old"
// in the history. These exercise the fallback titles and the reduced action lists. v2 is liked and
// v1 is queued.
model::Library sample_library()
{
    model::Library library;
    auto v1 = tree_video("v1", "First video");
    v1.comments.push_back(comment("Ada", "Hello"));
    library.videos.push_back(v1);
    library.videos.push_back(tree_video("v2", "Second video"));
    model::Channel channel;
    channel.id = "UC1";
    channel.name = "Creator One";
    library.channels.push_back(channel);
    library.likes = {"v2"};
    library.queue = {"v1", "gone"};
    library.subscriptions = {"UC1", "UCX"};
    library.history = {"v2", "old"};
    return library;
}

std::vector<std::string> ids(const std::vector<Resource>& resources)
{
    std::vector<std::string> out;
    for (auto const& r : resources)
        out.push_back(r.id);
    return out;
}

std::vector<std::string> action_ids(const Resource& resource)
{
    std::vector<std::string> out;
    for (auto const& a : resource.actions)
        out.push_back(a.id);
    return out;
}

// A missing child records a failure and returns a static empty resource, so chained lookups
// continue without dereferencing null.
const Resource& child(const Resource& parent, std::string_view id)
{
    const Resource* found = parent.find_child(id);
    EXPECT_NE(found, nullptr) << "no child " << id << " in " << parent.id;
    static const Resource none;
    return found != nullptr ? *found : none;
}

// As child, but for actions: a missing action gives a static default spec after recording the
// failure.
const ActionSpec& action_of(const Resource& resource, std::string_view id)
{
    const ActionSpec* found = resource.find_action(id);
    EXPECT_NE(found, nullptr) << "no action " << id << " in " << resource.id;
    static const ActionSpec none;
    return found != nullptr ? *found : none;
}

// Both overloads produce the compact text that spec.encoded.json is compared against; actions and
// operations each use their own value-tree call.
std::string json_of(const LumeAction& action)
{
    return action.serialize().dump();
}

std::string json_of(const LumeOperation& operation)
{
    return operation.serialize_value().dump();
}

// Outside the watch screen there is one root with four children in a fixed order.
TEST(RegistryTree, RootOutsideTheWatchScreen)
{
    auto const library = sample_library();
    auto const registry = action_tree::action_registry(library, model::Screen::home(), false, {});
    ASSERT_EQ(registry.size(), 1U);
    auto const& root = registry[0];
    EXPECT_EQ(root.id, "lume.app");
    EXPECT_EQ(root.kind, "lume.application");
    EXPECT_EQ(root.title, "Lume");
    EXPECT_EQ(ids(root.children),
        (std::vector<std::string> {"lume.navigation", "lume.library", "lume.settings", "lume.device-sync"}));
    // The first video listed has no comment children off the watch screen.
    EXPECT_EQ(child(child(root, "lume.library"), "lume.videos").children[0].children.size(), 0U)
        << "no video lists comments off the watch screen";
}

TEST(RegistryTree, CurrentVideoOnTheWatchScreen)
{
    auto library = sample_library();
    // This is the id comment_id gives v1's Ada/Hello comment (pinned in Labels), so marking it
    // liked makes the comment's like action offer Unlike.
    library.comment_likes[std::string("v1#e6e4860c83108c92")] = true;
    auto const root = action_tree::application_resource(library, model::Screen::watch("v1"));
    // On the watch screen the current video's resource comes first.
    ASSERT_EQ(root.children.size(), 4U);
    auto const& current = root.children[0];
    EXPECT_EQ(current.id, "lume.current:v1");
    EXPECT_EQ(current.kind, "lume.video");
    EXPECT_EQ(current.title, "First video");
    EXPECT_EQ(action_ids(current),
        (std::vector<std::string> {
            "open", "like", "queue", "mark-watched", "download", "share", "play-pause"}));
    // play-pause encodes the bare TogglePlayback operation.
    EXPECT_EQ(action_of(current, "play-pause").encoded.json, R"("TogglePlayback")");

    ASSERT_EQ(current.children.size(), 1U);
    auto const& comment_resource = current.children[0];
    EXPECT_EQ(comment_resource.id, "lume.comment:v1#e6e4860c83108c92");
    EXPECT_EQ(comment_resource.kind, "lume.comment");
    EXPECT_EQ(comment_resource.title, "Ada: Hello");
    auto const& like = action_of(comment_resource, "like");
    EXPECT_EQ(like.title, "Unlike comment");
    EXPECT_EQ(like.encoded.json, json_of(LumeAction::SetCommentLiked {"v1#e6e4860c83108c92", false}));

    auto const& reply = action_of(comment_resource, "reply");
    EXPECT_EQ(reply.title, "Reply to comment");
    ASSERT_EQ(reply.params.size(), 1U);
    EXPECT_EQ(reply.params[0].name, "value");
    EXPECT_EQ(reply.params[0].title, "Reply");
    EXPECT_EQ(reply.params[0].hint, "your reply…");
    // Without the "value" argument, the reply action builds nothing.
    auto const invocation = reply.build_json(orvo::actions::ActionArgs(orvo::json::Value::object()));
    EXPECT_FALSE(invocation.has_value());
    orvo::json::Value args = orvo::json::Value::object();
    args.push_member("value", orvo::json::Value("hi"));
    auto const built = reply.build_json(orvo::actions::ActionArgs(args));
    ASSERT_TRUE(built.has_value()) << built.error().display();
    // The reply id is fixed for these inputs, so the whole invocation can be compared as text.
    EXPECT_EQ(*built,
        R"({"action":"reply","action_type":"lume.action","payload":)"
            + json_of(
                LumeAction::SetCommentReply {"v1#e6e4860c83108c92", "reply-3c40b7ed64b07d40", "hi", true})
            + "}");

    // When the watch screen names an unknown video, no current-video resource is added and
    // navigation comes first.
    EXPECT_EQ(action_tree::application_resource(library, model::Screen::watch("nope")).children[0].id,
        "lume.navigation");
}

TEST(RegistryTree, VideoActions)
{
    auto const library = sample_library();
    // With false, no comments are listed under the video.
    auto const v1 = action_tree::video_resource(library, "v1", false);
    ASSERT_TRUE(v1.has_value());
    EXPECT_EQ(v1->id, "lume.video:v1");
    EXPECT_TRUE(v1->children.empty());
    EXPECT_FALSE(action_tree::video_resource(library, "nope", false).has_value());

    // effect_class and kind_flag are compared as the plain values the specs carry.
    struct Case {
        std::string_view id;
        std::string_view title;
        std::string payload;
        std::uint8_t effect_class;
        bool kind_flag;
    };
    // v1 is not liked, so like sets true. v1 is queued, so queue removes it and carries kind_flag.
    for (auto const& c : std::vector<Case> {
             {"open", "Open video", json_of(LumeOperation::OpenVideo {"v1"}), 2, false},
             {"like", "Like or unlike video", json_of(LumeAction::SetVideoLiked {"v1", true}), 0, false},
             {"queue", "Remove from queue", json_of(LumeAction::SetQueueMembership {"v1", false}), 0, true},
             {"mark-watched", "Mark watched", json_of(LumeOperation::RecordHistory {"v1"}), 1, false},
             {"download", "Download video", json_of(LumeOperation::Download {"v1"}), 1, false},
             {"share", "Copy share link", json_of(LumeOperation::Share {"v1"}), 1, false},
         }) {
        auto const& spec = action_of(*v1, c.id);
        EXPECT_EQ(spec.title, c.title) << c.id;
        EXPECT_EQ(spec.encoded.json, c.payload) << c.id;
        EXPECT_EQ(spec.effect_class, c.effect_class) << c.id;
        EXPECT_EQ(spec.kind_flag, c.kind_flag) << c.id;
    }
    EXPECT_EQ(action_of(*v1, "like").description, "Set the like state for this video");
    // The queue action has an empty contract, while share requires clipboard and sharing.
    EXPECT_EQ(action_of(*v1, "queue").contract, orvo::actions::OperationContract {});
    EXPECT_EQ(
        action_of(*v1, "share").contract, (orvo::actions::OperationContract {{"clipboard", "sharing"}}));
    // Download stays listed but carries an Unavailability with a code and a message.
    EXPECT_EQ(action_of(*v1, "download").unavailable,
        (orvo::actions::Unavailability {
            "download_storage_unavailable", "Lume has no host-granted download storage capability"}));

    // v2 is liked and not queued, so both of its toggles go the other way from v1's.
    auto const v2 = action_tree::video_resource(library, "v2", false);
    EXPECT_EQ(action_of(*v2, "like").encoded.json, json_of(LumeAction::SetVideoLiked {"v2", false}));
    EXPECT_EQ(action_of(*v2, "queue").title, "Add to queue");
    EXPECT_EQ(action_of(*v2, "queue").encoded.json, json_of(LumeAction::SetQueueMembership {"v2", true}));
}

TEST(RegistryTree, LibraryCollections)
{
    auto library = sample_library();
    auto const tree = action_tree::application_resource(library, model::Screen::home());
    auto const& known = child(tree, "lume.library");
    EXPECT_EQ(known.title, "Known library");
    EXPECT_EQ(ids(known.children),
        (std::vector<std::string> {"lume.videos", "lume.creators", "lume.playlists", "lume.subscriptions",
            "lume.queue", "lume.history", "lume.search-results", "lume.downloads"}));

    auto const& queue = child(known, "lume.queue");
    EXPECT_EQ(queue.title, "Shared watch queue");
    // Queue entries keep queue order, unknown ids included. An unknown entry gets a fallback
    // title, the queue-entry kind and only remove, since there is no video to open.
    EXPECT_EQ(ids(queue.children), (std::vector<std::string> {"lume.queue:v1", "lume.queue:gone"}));
    EXPECT_EQ(action_ids(queue.children[0]), (std::vector<std::string> {"remove", "open"}));
    EXPECT_EQ(queue.children[1].title, "Queued video gone");
    EXPECT_EQ(queue.children[1].kind, "lume.queue-entry");
    EXPECT_EQ(action_ids(queue.children[1]), (std::vector<std::string> {"remove"}));
    EXPECT_EQ(
        queue.children[1].actions[0].encoded.json, json_of(LumeAction::SetQueueMembership {"gone", false}));

    auto const& subscriptions = child(known, "lume.subscriptions");
    // UCX has no channel record, so it gets a fallback title and no open action.
    EXPECT_EQ(subscriptions.children[0].title, "Creator One");
    EXPECT_EQ(action_ids(subscriptions.children[0]), (std::vector<std::string> {"unsubscribe", "open"}));
    EXPECT_EQ(subscriptions.children[1].title, "Subscribed creator UCX");
    EXPECT_EQ(action_ids(subscriptions.children[1]), (std::vector<std::string> {"unsubscribe"}));

    auto const& creators = child(known, "lume.creators");
    EXPECT_EQ(creators.children[0].id, "lume.channel:UC1");
    // UC1 is subscribed, so its subscribe action sets the subscription to false.
    EXPECT_EQ(action_of(creators.children[0], "subscribe").encoded.json,
        json_of(LumeAction::SetSubscription {"UC1", false}));

    auto const& history = child(known, "lume.history");
    // The collection's only own action is clear, and it is marked destructive.
    EXPECT_EQ(action_ids(history), (std::vector<std::string> {"clear"}));
    EXPECT_TRUE(history.actions[0].is_destructive);
    EXPECT_EQ(history.actions[0].description, "Clear owner-local, device-synchronised watch history");
    // History entries are titled from the video when one is known, and with a fallback for "old".
    EXPECT_EQ(history.children[0].title, "Second video");
    EXPECT_EQ(history.children[1].title, "Watched video old");
    EXPECT_EQ(action_ids(history.children[1]), (std::vector<std::string> {"open", "remove"}));

    EXPECT_EQ(child(known, "lume.search-results").title, "Search results");
    EXPECT_TRUE(child(known, "lume.search-results").children.empty());
    EXPECT_EQ(child(known, "lume.downloads").title, "Downloads (none available)");

    // The query "second" matches "Second video" despite the capital, and v1 does not match.
    library.search_query = "second";
    auto const searched = action_tree::application_resource(library, model::Screen::home());
    auto const& results = child(child(searched, "lume.library"), "lume.search-results");
    EXPECT_EQ(results.title, "Search results: second");
    EXPECT_EQ(ids(results.children), (std::vector<std::string> {"lume.search-result:video:v2"}));
}

// 150 channels, videos and queue entries each, of which only the first 100 in order are listed;
// the last channel listed is UC99.
TEST(RegistryTree, CollectionsStopAtOneHundred)
{
    model::Library library;
    for (int i = 0; i < 150; ++i) {
        model::Channel channel;
        channel.id = "UC" + std::to_string(i);
        library.channels.push_back(channel);
        library.videos.push_back(tree_video("v" + std::to_string(i), "t"));
        library.queue.push_back("q" + std::to_string(i));
    }
    auto const known = action_tree::library_resource(library);
    EXPECT_EQ(child(known, "lume.creators").children.size(), 100U);
    EXPECT_EQ(child(known, "lume.creators").children.back().id, "lume.channel:UC99");
    EXPECT_EQ(child(known, "lume.videos").children.size(), 100U);
    EXPECT_EQ(child(known, "lume.queue").children.size(), 100U);
}

// Everything a resource shows the platform, as text: two resources that describe alike act alike.
std::string describe(const Resource& resource)
{
    std::string text = resource.id + " [" + resource.kind + "] " + resource.title + "\n";
    for (auto const& action : resource.actions) {
        text += "  " + action.id + " " + action.title + " " + action.description.value_or("") + " "
            + action.encoded.action_type + " " + action.encoded.json + " class "
            + std::to_string(action.effect_class) + (action.kind_flag ? " flag" : "")
            + (action.is_privileged ? " privileged" : "") + (action.is_destructive ? " destructive" : "")
            + (action.unavailable ? " unavailable " + action.unavailable->message : "")
            + (action.contract ? " contract" : "") + " params " + std::to_string(action.params.size()) + "\n";
    }
    for (auto const& child : resource.children)
        text += describe(child);
    return text;
}

// Visits the resource before its children, in order.
void each_resource(const Resource& resource, const std::function<void(const Resource&)>& visit)
{
    visit(resource);
    for (auto const& child : resource.children)
        each_resource(child, visit);
}

// Past the hundred entries a collection lists, every entry the library holds is still found by
// its id; what the tree lists is found exactly as listed; what the library lacks is not found.
TEST(RegistryTree, ResourceByIdFindsEveryEntryAndWhatIsListedAsListed)
{
    model::Library library = sample_library();
    for (int i = 0; i < 150; ++i) {
        auto const n = std::to_string(i);
        model::Channel channel;
        channel.id = "UCn" + n;
        channel.name = "Channel " + n;
        channel.handle = "@handle" + n;
        library.channels.push_back(channel);
        library.videos.push_back(tree_video("n" + n, "Numbered " + n));
        model::Playlist playlist;
        playlist.id = "PL" + n;
        playlist.title = "Numbered list " + n;
        library.playlists.push_back(playlist);
        library.queue.push_back("n" + n);
        // Subscriptions hold handles, so lookups must relate a handle back to its channel.
        library.subscriptions.push_back("@handle" + n); // stored by handle
        library.result_playlists.push_back(playlist.id);
        library.result_channels.push_back(channel.id);
    }
    library.search_query = "numbered";
    library.results_query = "numbered";
    const auto screen = model::Screen::watch("v1");
    device_sync::PeerRecord peer;
    peer.id = "key-phone";
    peer.name = "Phone";
    device_sync::SyncStatus status;
    status.peers = {peer};

    // The full registry on the watch screen, with sync available and one peer, so every kind of
    // resource is present.
    auto const tree = action_tree::action_registry(library, screen, true, status);
    std::size_t compared = 0;
    for (auto const& top : tree) {
        each_resource(top, [&](const Resource& listed) {
            // Each listed id is looked up on its own and must describe exactly as listed.
            auto const found = action_tree::resource_by_id(library, screen, true, status, listed.id);
            ASSERT_TRUE(found) << listed.id;
            EXPECT_EQ(describe(*found), describe(listed));
            ++compared;
        });
    }
    // More than 800 comparisons confirm that the walk reached deep into the tree.
    EXPECT_GT(compared, 800U);

    struct Case {
        std::string id;
        std::string title; // empty: not found
    };
    // Entries past the cap are still found. Ids the library lacks are not found; this includes
    // n149 in the history (never watched), the current video other than v1, and a peer not in the
    // status.
    for (auto const& c : std::vector<Case> {
             {"lume.video:n149", "Numbered 149"},
             {"lume.channel:UCn149", "Channel 149"},
             {"lume.playlist:PL149", "Numbered list 149"},
             {"lume.queue:n149", "Numbered 149"},
             {"lume.subscription:@handle149", "Channel 149"},
             {"lume.search-result:video:n149", "Numbered 149"},
             {"lume.search-result:playlist:PL149", "Numbered list 149"},
             {"lume.search-result:channel:UCn149", "Channel 149"},
             {"lume.video:unknown", ""},
             {"lume.channel:UCunknown", ""},
             {"lume.queue:n150", ""},
             {"lume.history:n149", ""},
             {"lume.current:v2", ""}, // not the video on screen
             {"lume.search-result:video:v2", ""}, // no result of the query
             {"lume.device:key-gone", ""},
             {"lume.nothing", ""},
             {"", ""},
         }) {
        SCOPED_TRACE(c.id);
        auto const found = action_tree::resource_by_id(library, screen, true, status, c.id);
        if (c.title.empty()) {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(found->title, c.title);
    }

    // The creator past the hundredth unsubscribes the spelling stored, as the listed ones do.
    auto const creator = action_tree::resource_by_id(library, screen, true, status, "lume.channel:UCn149");
    ASSERT_TRUE(creator);
    EXPECT_EQ(action_of(*creator, "subscribe").encoded.json,
        json_of(LumeAction::SetSubscription {"@handle149", false}));
}

// label turns the newline into a space and cuts at 160 characters: "Line one line two" is 17
// characters, so 143 x's follow and then the ellipsis. Exactly 160 is kept whole. The tab, DEL and
// U+0085 each become a space, while é is kept.
TEST(RegistryTree, Labels)
{
    std::string const long_title = "Line one\nline two" + std::string(200, 'x');
    auto const expected = "Line one line two" + std::string(160 - 17, 'x') + "…";
    EXPECT_EQ(actions::label(long_title), expected);
    EXPECT_EQ(actions::label(std::string(160, 'y')), std::string(160, 'y'));
    EXPECT_EQ(actions::label("tab\there\x7f\u0085é"), "tab here  é");

    // Comment text is kept up to 48 characters; at 49 it is cut to 45 plus an ellipsis. The "Bo: "
    // prefix does not count toward the cut.
    EXPECT_EQ(actions::comment_title(comment("", std::string(48, 'a'))), std::string(48, 'a'));
    EXPECT_EQ(actions::comment_title(comment("", std::string(49, 'a'))), std::string(45, 'a') + "…");
    EXPECT_EQ(
        actions::comment_title(comment("Bo", std::string(49, 'a'))), "Bo: " + std::string(45, 'a') + "…");
    EXPECT_EQ(actions::comment_id("v1", comment("Ada", "Hello")), "v1#e6e4860c83108c92");

    // Zero gives no label, one is singular, and 1,234,567 is shortened to 1.2M.
    EXPECT_EQ(actions::subscribers_label(0), std::nullopt);
    EXPECT_EQ(actions::subscribers_label(1), "1 subscriber");
    EXPECT_EQ(actions::subscribers_label(1'234'567), "1.2M subscribers");
}

// Quality cycles 1080p to 720p to 480p to auto and back to 1080p; a value outside the cycle, such
// as 4k, moves to 720p.
TEST(RegistryTree, SettingsCycles)
{
    struct QualityCase {
        std::string_view current;
        std::string_view next;
    };
    for (auto const& c : std::vector<QualityCase> {
             {"1080p", "720p"}, {"720p", "480p"}, {"480p", "auto"}, {"auto", "1080p"}, {"4k", "720p"}}) {
        auto settings = model::Settings::default_settings();
        settings.preferred_quality = std::string(c.current);
        auto const resource = action_tree::settings_resource(settings);
        auto const& quality = child(resource, "lume.setting:preferred-quality");
        EXPECT_EQ(quality.title, "Preferred quality: " + std::string(c.current));
        EXPECT_EQ(action_of(quality, "cycle").encoded.json,
            json_of(LumeAction::SetPreferredQuality {std::string(c.next)}));
    }

    auto settings = model::Settings::default_settings();
    settings.sponsor_categories
        = {{"sponsor", model::SegmentMode::Show}, {"intro", model::SegmentMode::Disabled}};
    // Each flag action sets the opposite of the current value: autoplay is off, so it turns on,
    // and dislikes is on by default, so it turns off.
    settings.autoplay = false;
    auto const resource = action_tree::settings_resource(settings);
    EXPECT_EQ(action_ids(resource),
        (std::vector<std::string> {"autoplay", "comments", "sponsorblock", "dearrow", "dislikes"}));
    EXPECT_EQ(action_of(resource, "autoplay").encoded.json,
        json_of(LumeAction::SetSetting {model::SettingFlag::Autoplay, true}));
    EXPECT_EQ(action_of(resource, "dislikes").encoded.json,
        json_of(LumeAction::SetSetting {model::SettingFlag::ReturnDislike, false}));
    ASSERT_EQ(resource.children.size(), 9U);

    struct CategoryCase {
        std::string_view id;
        std::string_view title;
        model::SponsorCategory category;
        model::SegmentMode next;
    };
    // Modes cycle Show to Disabled to Skip to Show. A category absent from the map, such as
    // filler, shows as Auto-skip and cycles to Show. Disabled is titled Off.
    for (auto const& c : std::vector<CategoryCase> {
             {"lume.setting:sponsor-category:sponsor", "SponsorBlock Sponsor: Show",
                 model::SponsorCategory::Sponsor, model::SegmentMode::Disabled},
             {"lume.setting:sponsor-category:intro", "SponsorBlock Intermission / intro: Off",
                 model::SponsorCategory::Intro, model::SegmentMode::Skip},
             {"lume.setting:sponsor-category:filler", "SponsorBlock Filler tangent: Auto-skip",
                 model::SponsorCategory::Filler, model::SegmentMode::Show},
         }) {
        auto const& category = child(resource, c.id);
        EXPECT_EQ(category.title, c.title);
        EXPECT_EQ(category.kind, "lume.setting");
        EXPECT_EQ(action_of(category, "cycle").encoded.json,
            json_of(LumeAction::SetSponsorCategory {c.category, c.next}));
    }
    EXPECT_EQ(action_of(child(resource, "lume.setting:sponsor-category:sponsor"), "cycle").title,
        "Cycle Sponsor handling");
}

// A revoked peer is not listed. An approved peer offers a destructive revoke, and a pending peer
// offers a privileged approve.
TEST(RegistryTree, DeviceSync)
{
    device_sync::PeerRecord approved;
    approved.id = "key-approved";
    approved.name = "Phone";
    device_sync::PeerRecord pending;
    pending.id = "key-pending";
    pending.name = "Tablet";
    pending.pending_approval = true;
    device_sync::PeerRecord revoked;
    revoked.id = "key-revoked";
    revoked.revoked_at = 5;
    device_sync::SyncStatus status;
    status.peers = {approved, pending, revoked};

    auto const available = action_tree::device_sync_resource(true, status);
    EXPECT_EQ(available.title, "Grayjay device sync");
    EXPECT_EQ(action_ids(available), (std::vector<std::string> {"pair", "sync"}));
    EXPECT_EQ(ids(available.children),
        (std::vector<std::string> {"lume.device:key-approved", "lume.device:key-pending"}));
    EXPECT_EQ(available.children[0].title, "Phone");
    auto const& revoke = action_of(available.children[0], "revoke");
    EXPECT_EQ(revoke.title, "Revoke device access");
    EXPECT_TRUE(revoke.is_destructive);
    EXPECT_EQ(revoke.encoded.json, json_of(LumeOperation::RevokeDevice {"key-approved"}));
    auto const& approve = action_of(available.children[1], "approve");
    EXPECT_EQ(approve.title, "Approve device");
    EXPECT_TRUE(approve.is_privileged);
    EXPECT_EQ(approve.encoded.json, json_of(LumeOperation::ApproveDevice {"key-pending"}));

    // Without an approved peer only pair remains; sync is offered only while some approved peer
    // exists.
    status.peers = {pending, revoked};
    EXPECT_EQ(
        action_ids(action_tree::device_sync_resource(true, status)), (std::vector<std::string> {"pair"}));

    // When sync is unavailable, both actions are still listed but marked unavailable, with the
    // status message, or a fixed text when the message is empty, and no peers are shown.
    for (auto const& [message, shown] : std::vector<std::pair<std::string, std::string>> {
             {"", "Encrypted Grayjay sync is available when the desktop secret broker is unlocked."},
             {"Keyring locked", "Keyring locked"}}) {
        status.message = message;
        auto const unavailable = action_tree::device_sync_resource(false, status);
        EXPECT_EQ(unavailable.title, "Grayjay device sync (unavailable)");
        EXPECT_EQ(action_ids(unavailable), (std::vector<std::string> {"pair", "sync"}));
        EXPECT_TRUE(unavailable.children.empty());
        for (auto const& spec : unavailable.actions)
            EXPECT_EQ(spec.unavailable, (orvo::actions::Unavailability {"grayjay_sync_unavailable", shown}));
    }
}

// The invite must be between 1 and 16384 characters. Both refusals are checked to leave the invite
// out of the error text.
TEST(RegistryTree, PairActionTakesTheInvite)
{
    auto const pair = action_tree::pair_device_action();
    EXPECT_EQ(pair.title, "Pair using invite");
    EXPECT_EQ(pair.description, "Paste a Grayjay pairing invite");
    EXPECT_TRUE(pair.is_privileged);
    EXPECT_EQ(pair.effect_class, 1);
    ASSERT_EQ(pair.params.size(), 1U);
    EXPECT_EQ(pair.params[0].description, "Grayjay pairing invite; redacted from logs and history");
    EXPECT_EQ(pair.params[0].schema.dump(), R"({"minLength":1,"maxLength":16384})");

    auto invoke = [&](std::string invite) {
        orvo::json::Value args = orvo::json::Value::object();
        args.push_member("invite", orvo::json::Value(std::move(invite)));
        return pair.build_json(orvo::actions::ActionArgs(args));
    };
    auto const built = invoke("grayjay://pair/ABC");
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ(*built,
        R"({"action":"pair","action_type":"lume.operation","payload":{"PairDevice":{"invite":"grayjay://pair/ABC"}}})");
    for (auto const& invite : {std::string(), std::string(16385, 'k')}) {
        auto const refused = invoke(invite);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().display().find("kkkk"), std::string::npos);
    }
    EXPECT_TRUE(invoke(std::string(16384, 'k')).has_value());
}

TEST(RegistryTree, EncodingFaults)
{
    // A text that is not UTF-8 would be changed by the JSON writer, so it is an error and the
    // action is left out of the tree instead of carrying a different id.
    auto const bad = actions::encode_operation("open", "Open video", LumeOperation::OpenVideo {"v\xff"});
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().kind, orvo::actions::ActionError::Kind::Encode);
    EXPECT_FALSE(
        actions::encode_action("like", "Like", LumeAction::SetVideoLiked {"v\xff", true}).has_value());

    // The bad id still gets its queue entry, but the entry has no actions, since encoding its
    // remove failed.
    model::Library library;
    library.queue = {"ok", "bad\xff"};
    auto const queue = child(action_tree::library_resource(library), "lume.queue");
    ASSERT_EQ(queue.children.size(), 2U);
    EXPECT_EQ(action_ids(queue.children[1]), std::vector<std::string> {});
}

TEST(RegistryTree, EffectClassOfEveryOperation)
{
    std::vector<std::pair<LumeOperation, std::uint8_t>> const cases {
        {LumeOperation::TogglePlayback {}, 2},
        {LumeOperation::ToggleSidebar {}, 2},
        {LumeOperation::Share {"v"}, 1},
        {LumeOperation::Navigate {model::Screen::home()}, 2},
        {LumeOperation::OpenVideo {"v"}, 2},
        {LumeOperation::OpenChannel {"c"}, 2},
        {LumeOperation::OpenPlaylist {"p"}, 2},
        {LumeOperation::Download {"v"}, 1},
        {LumeOperation::PairDevice {"i"}, 1},
        {LumeOperation::SyncDevices {}, 1},
        {LumeOperation::ApproveDevice {"p"}, 1},
        {LumeOperation::RevokeDevice {"p"}, 1},
        {LumeOperation::RecordHistory {"v"}, 1},
        {LumeOperation::RemoveHistory {"v"}, 1},
        {LumeOperation::ClearHistory {}, 1},
    };
    // The case list must match the variant count, so a new operation needs an effect class here.
    ASSERT_EQ(cases.size(), std::variant_size_v<LumeOperation::Variant>);
    for (auto const& [operation, expected] : cases)
        EXPECT_EQ(actions::effect_class(operation), expected) << operation.variant_name();
}

} // namespace

// A command a widget raises as an intent and the palette or an outside caller invokes as an
// action is shown under one title either way.
TEST(RegistryTree, EachCommandHasOneTitleByEveryRoute)
{
    using widgets::UiIntent;
    auto const library = sample_library();
    device_sync::PeerRecord approved;
    approved.id = "key-approved";
    device_sync::PeerRecord pending;
    pending.id = "key-pending";
    pending.pending_approval = true;
    device_sync::SyncStatus status;
    status.peers = {approved, pending};
    // v1 is built with comments and v2 without; titles do not depend on this.
    auto const v1 = *action_tree::video_resource(library, "v1", true); // liked: no; queued: yes
    auto const v2 = *action_tree::video_resource(library, "v2", false); // liked: yes; queued: no
    auto const sync = action_tree::device_sync_resource(true, status);
    auto const app = action_tree::application_resource(library, model::Screen::home());
    auto const& known = child(app, "lume.library");
    auto const& history = child(known, "lume.history");
    auto const& creator = child(child(known, "lume.creators"), "lume.channel:UC1");

    struct Case {
        UiIntent intent;
        // A reference into the resources above, which outlive the case vector.
        const ActionSpec& action;
    };
    for (auto const& c : std::vector<Case> {
             {UiIntent {UiIntent::OpenVideo {"v1"}}, action_of(v1, "open")},
             {UiIntent {UiIntent::ToggleLike {"v1"}}, action_of(v1, "like")},
             {UiIntent {UiIntent::ToggleLike {"v2"}}, action_of(v2, "like")},
             {UiIntent {UiIntent::ToggleQueue {"v1", true}}, action_of(v1, "queue")},
             {UiIntent {UiIntent::ToggleQueue {"v2", false}}, action_of(v2, "queue")},
             {UiIntent {UiIntent::CopyShareLink {"v1"}}, action_of(v1, "share")},
             {UiIntent {UiIntent::PlayPause {}}, action_of(v1, "play-pause")},
             {UiIntent {UiIntent::ToggleSubscription {"UC1"}}, action_of(creator, "subscribe")},
             {UiIntent {UiIntent::OpenCreator {"UC1"}}, action_of(creator, "open")},
             {UiIntent {UiIntent::ClearHistory {}}, action_of(history, "clear")},
             {UiIntent {UiIntent::PairDevice {}}, action_of(sync, "pair")},
             {UiIntent {UiIntent::SyncDevices {}}, action_of(sync, "sync")},
             {UiIntent {UiIntent::RevokeDevice {"key-approved"}}, action_of(sync.children[0], "revoke")},
             {UiIntent {UiIntent::ApproveDevice {"key-pending"}}, action_of(sync.children[1], "approve")},
         }) {
        // The intent's title must equal the title of the action that performs the same command.
        EXPECT_EQ(widgets::intent_title(c.intent), c.action.title) << c.action.id;
    }
    EXPECT_EQ(action_of(v1, "queue").title, "Remove from queue");
    EXPECT_EQ(action_of(v2, "queue").title, "Add to queue");
}
