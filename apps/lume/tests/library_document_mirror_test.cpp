/*
 * Tests that actions::read_library_document copies the "lume" map of an Automerge document into a
 * model::Library, and that actions::mirror_action keeps a library equal to a full read after each
 * dispatched action. Some documents are written by a Node script into a temporary folder during
 * fixture setup and loaded by file name. Others are built in place through transactions, or by
 * dispatching LumeActions through apply. Every test starts from library_with_videos, so a list the
 * document replaced can be told from one it left alone. The tests treat the read's boolean result
 * as "the library changed".
 */
#include "actions/dispatch.hpp"
#include "actions/lume_action.hpp"
#include "actions/read_library_document.hpp"
#include "model/library.hpp"
#include "orvo/actions/tests/document_support.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using model::SegmentMode;
using orvo::automerge::Document;
using orvo::automerge::ObjId;
using orvo::automerge::ObjType;

// Videos go in as v3, v1, v2, out of key order, so a sorted likes list must come from the
// document's key order, not from the video list. The one-entry queue and subscriptions ("old",
// "UCold") show at once whether a read replaced or kept them.
model::Library library_with_videos()
{
    model::Library library;
    for (auto const* id : {"v3", "v1", "v2"}) {
        model::Video video;
        video.id = id;
        library.videos.push_back(video);
    }
    library.queue = {"old"};
    library.subscriptions = {"UCold"};
    return library;
}

class ReferenceDocuments : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the installed Node packages the reference documents cannot be written, so the
        // test is reported through LUME_MISSING_TOOL instead of failing on a missing file.
        if (!orvo::actions::testing::node_available())
            LUME_MISSING_TOOL("tools/automerge-node/node_modules is missing (scripts/setup installs it)");
        // The script writes every .automerge file loaded below into folder_; an assertion failure
        // here stops the test before any load.
        ASSERT_TRUE(orvo::actions::testing::run_node("make_library_document.js", folder_.path()).has_value());
    }

    Document load(std::string_view name) const
    {
        // Binary mode keeps the saved bytes unchanged; the two stream iterators read the file
        // whole into the vector.
        std::ifstream in(folder_.path() / name, std::ios::binary);
        std::vector<std::uint8_t> const bytes {
            std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        auto document = Document::load(bytes);
        // A failed load is recorded as a failure, and an empty created document is returned so the
        // test still runs; its later expectations then fail against the old values.
        EXPECT_TRUE(document.has_value()) << name;
        return document ? std::move(*document) : Document::create();
    }

private:
    orvo::testing::TempFolder folder_;
};

TEST_F(ReferenceDocuments, LibraryDocumentIsMirroredKeyByKey)
{
    auto const document = load("library.automerge");
    auto library = library_with_videos();
    auto const defaults = model::Settings::default_settings();

    // The first read of this document changes the library, so it returns true; the second read at
    // the end of the test must return false.
    EXPECT_TRUE(actions::read_library_document(library, document));

    // Every key whose value is the boolean true, in key order, whether or not the library knows
    // the video: "unknown" names no video here and is liked all the same.
    EXPECT_EQ(library.likes, (std::vector<std::string> {"unknown", "v1"}));
    // Unlike likes, which keeps only keys set to true, comment_likes keeps every boolean entry,
    // false included, under its key exactly as stored.
    EXPECT_EQ(library.comment_likes,
        (std::map<std::string, bool> {{"v1#0", true}, {"v1#00000000000000ff", false}}));
    EXPECT_EQ(library.queue, (std::vector<std::string> {"a", "b"}));
    EXPECT_EQ(library.subscriptions, (std::vector<std::string> {"UC1", "UC2"}));

    auto const& settings = library.settings;
    // Boolean values replace the defaults one by one. A value of the wrong type, or a quality
    // outside the accepted set, leaves that field at its default instead of failing the whole
    // read.
    EXPECT_FALSE(settings.sponsorblock);
    EXPECT_TRUE(settings.dearrow);
    EXPECT_FALSE(settings.dearrow_titles);
    EXPECT_EQ(settings.dearrow_thumbnails, defaults.dearrow_thumbnails); // "off" is not a boolean
    EXPECT_FALSE(settings.return_dislike);
    EXPECT_FALSE(settings.autoplay);
    EXPECT_TRUE(settings.show_comments);
    EXPECT_EQ(settings.preferred_quality, defaults.preferred_quality); // "4k" is not accepted

    // Starting from the defaults, exactly three categories are expected to differ. Any mode or
    // category name the reader does not accept leaves the default in place.
    auto expected_modes = defaults.sponsor_categories;
    expected_modes["sponsor"] = SegmentMode::Show;
    expected_modes["selfpromo"] = SegmentMode::Disabled;
    expected_modes["filler"] = SegmentMode::Skip; // "intro": "fast" and the unknown category are ignored
    EXPECT_EQ(settings.sponsor_categories, expected_modes);

    EXPECT_FALSE(actions::read_library_document(library, document)) << "a second read changes nothing";
}

TEST_F(ReferenceDocuments, TextObjectsReadAsTheirText)
{
    auto library = library_with_videos();
    // Text objects are read as their current string for both a plain setting and a category mode.
    // The queue stays "old", so nothing in this document replaces it.
    EXPECT_TRUE(actions::read_library_document(library, load("text-values.automerge")));
    EXPECT_EQ(library.settings.preferred_quality, "480p");
    EXPECT_EQ(library.settings.sponsor_categories.at("outro"), SegmentMode::Disabled);
    EXPECT_EQ(library.queue, (std::vector<std::string> {"old"}));
}

TEST_F(ReferenceDocuments, LumeThatIsNotAMapChangesNothing)
{
    auto library = library_with_videos();
    auto const before = library.settings;
    // Neither a "lume" holding text nor a document with no "lume" at all changes anything, and
    // both reads return false.
    EXPECT_FALSE(actions::read_library_document(library, load("lume-text.automerge")));
    EXPECT_FALSE(actions::read_library_document(library, Document::create()));
    EXPECT_EQ(library.settings, before);
    EXPECT_EQ(library.queue, (std::vector<std::string> {"old"}));
}

// Written by the reference implementation: two replicas that each made "lume" before they
// met, then two that each made "comment_likes" under it. Nothing either side wrote is hidden.
TEST_F(ReferenceDocuments, ConcurrentMapsAreAllRead)
{
    auto library = library_with_videos();
    EXPECT_TRUE(actions::read_library_document(library, load("concurrent-lume.automerge")));
    EXPECT_EQ(library.likes, (std::vector<std::string> {"v1", "v2"}));
    EXPECT_EQ(library.queue, (std::vector<std::string> {"a", "b"}));
    EXPECT_EQ(library.subscriptions, (std::vector<std::string> {"UC1", "UC2"}));
    // Each concurrent "comment_likes" map adds its own key, so both entries appear rather than
    // only the winning map's.
    EXPECT_EQ(library.comment_likes, (std::map<std::string, bool> {{"c1", true}, {"c2", true}}));
    EXPECT_FALSE(library.settings.autoplay);
    EXPECT_EQ(library.settings.preferred_quality, "720p");
    EXPECT_EQ(library.settings.sponsor_categories.at("sponsor"), SegmentMode::Show);
    EXPECT_EQ(library.settings.sponsor_categories.at("filler"), SegmentMode::Disabled);
}

// Each part here has the wrong kind: a boolean queue, a string likes, a list for subscriptions, a
// string for sponsor_categories, and "false" as a string for autoplay. None of them is read as
// empty. The likes list {"v2"} would otherwise be cleared, as an empty map does in the next test.
TEST(LibraryDocumentMirror, PartsOfTheWrongKindKeepTheLibrary)
{
    auto document = Document::create();
    {
        auto tx = document.transaction();
        auto lume = tx.put_object(ObjId::root(), "lume", ObjType::Map);
        ASSERT_TRUE(lume);
        ASSERT_TRUE(tx.put(*lume, "queue", true));
        ASSERT_TRUE(tx.put(*lume, "likes", std::string("v1")));
        auto subs = tx.put_object(*lume, "subscriptions", ObjType::List);
        ASSERT_TRUE(subs);
        auto settings = tx.put_object(*lume, "settings", ObjType::Map);
        ASSERT_TRUE(settings && tx.put(*settings, "sponsor_categories", std::string("skip")));
        ASSERT_TRUE(tx.put(*settings, "autoplay", std::string("false")));
        tx.commit();
    }
    auto library = library_with_videos();
    library.likes = {"v2"};
    auto const before = library.settings;

    EXPECT_FALSE(actions::read_library_document(library, document));
    EXPECT_EQ(library.queue, (std::vector<std::string> {"old"}));
    EXPECT_EQ(library.likes, (std::vector<std::string> {"v2"}));
    EXPECT_EQ(library.subscriptions, (std::vector<std::string> {"UCold"}));
    EXPECT_EQ(library.settings, before);
}

// An empty map counts as present and empties its list, which returns true. Subscriptions has no
// entry in the document and keeps "UCold".
TEST(LibraryDocumentMirror, EmptyMapsEmptyTheLists)
{
    auto document = Document::create();
    {
        auto tx = document.transaction();
        auto lume = tx.put_object(ObjId::root(), "lume", ObjType::Map);
        ASSERT_TRUE(lume);
        ASSERT_TRUE(tx.put_object(*lume, "queue", ObjType::Map));
        ASSERT_TRUE(tx.put_object(*lume, "likes", ObjType::Map));
        tx.commit();
    }
    auto library = library_with_videos();
    library.likes = {"v2"};
    EXPECT_TRUE(actions::read_library_document(library, document));
    EXPECT_TRUE(library.queue.empty());
    EXPECT_TRUE(library.likes.empty());
    EXPECT_EQ(library.subscriptions, (std::vector<std::string> {"UCold"}));
}

TEST(LibraryDocumentMirror, AnEmptyKeyStoredByAnEarlierVersionIsPassedOver)
{
    auto document = Document::create();
    {
        auto tx = document.transaction();
        auto lume = tx.put_object(ObjId::root(), "lume", ObjType::Map);
        ASSERT_TRUE(lume);
        auto subs = tx.put_object(*lume, "subscriptions", ObjType::Map);
        // The empty key sits beside a real one, so the test shows that only the empty entry is
        // dropped in both the set and the change-time map.
        ASSERT_TRUE(subs && tx.put(*subs, "", true) && tx.put(*subs, "UC1", true));
        auto changes = tx.put_object(*lume, "subscription_changes", ObjType::Map);
        ASSERT_TRUE(
            changes && tx.put(*changes, "", std::int64_t {5}) && tx.put(*changes, "UC1", std::int64_t {6}));
        auto queue = tx.put_object(*lume, "queue", ObjType::Map);
        // A queue whose only key is empty reads as an empty queue, so "old" is still replaced.
        ASSERT_TRUE(queue && tx.put(*queue, "", true));
        tx.commit();
    }
    auto library = library_with_videos();
    EXPECT_TRUE(actions::read_library_document(library, document));
    EXPECT_EQ(library.subscriptions, (std::vector<std::string> {"UC1"}));
    EXPECT_EQ(library.subscription_changes, (std::map<std::string, std::int64_t> {{"UC1", 6}}));
    EXPECT_TRUE(library.queue.empty());
}

// Each call dispatches through a fresh DispatchHostState, so no host state carries over between
// actions. The action is encoded with the application id and the UI source, as a dispatched action
// would be. The dispatch result is returned to the caller unchanged.
std::expected<void, orvo::actions::ActionError> apply(Document& document, const actions::LumeAction& action)
{
    orvo::actions::DispatchHostState state;
    return actions::dispatch_action(state, document, actions::lume_action_type, action,
        actions::encode_action_for_dispatch(actions::application_id, actions::ui_source, action));
}

Document fresh_replica(std::uint8_t actor_fill)
{
    auto document = Document::create();
    // The actor id is 16 bytes, each equal to actor_fill, so replicas made with different fills
    // write as distinct actors.
    document.set_actor(orvo::automerge::ActorId(16, actor_fill));
    return document;
}

// Two programs that each started the document before seeing the other's file, merged in
// both directions, whichever of the two "lume" maps wins: each side's changes are read, a
// change made after the merge outweighs what the other map holds for the same key, and
// both sides read the same library.
TEST(LibraryDocumentMirror, ReplicasStartedApartShowEverythingAndLaterChangesWin)
{
    using actions::LumeAction;
    // Both orders of the two fills are run, so the checks below must hold whichever concurrent
    // "lume" map the document returns first.
    for (auto const& [first_actor, second_actor] :
        {std::pair<std::uint8_t, std::uint8_t> {0x11, 0xee}, {0xee, 0x11}}) {
        SCOPED_TRACE(first_actor);
        auto first = fresh_replica(first_actor);
        auto second = fresh_replica(second_actor);
        for (auto const& action : std::vector<LumeAction> {LumeAction::SetVideoLiked {"v1", true},
                 LumeAction::AddToQueue {"a"}, LumeAction::SetSetting {model::SettingFlag::Autoplay, false}})
            ASSERT_TRUE(apply(first, action));
        for (auto const& action : std::vector<LumeAction> {LumeAction::SetVideoLiked {"v2", true},
                 LumeAction::AddToQueue {"b"}, LumeAction::SetSubscription {"UC2", true},
                 LumeAction::SetSponsorCategory {model::SponsorCategory::Sponsor, SegmentMode::Show}})
            ASSERT_TRUE(apply(second, action));
        ASSERT_TRUE(first.merge(second));
        ASSERT_TRUE(second.merge(first));
        // Both replicas created "lume" before merging, so the root holds two conflicting map
        // values, and the reader must take entries from both.
        ASSERT_EQ(first.get_all(ObjId::root(), "lume").size(), 2U);

        auto library = library_with_videos();
        EXPECT_TRUE(actions::read_library_document(library, first));
        EXPECT_EQ(library.likes, (std::vector<std::string> {"v1", "v2"}));
        EXPECT_EQ(library.queue, (std::vector<std::string> {"a", "b"}));
        // Only UC2 is expected because the reader replaces the library's subscriptions; "UCold"
        // from library_with_videos does not survive.
        EXPECT_EQ(library.subscriptions, (std::vector<std::string> {"UC2"}));
        EXPECT_FALSE(library.settings.autoplay);
        EXPECT_EQ(library.settings.sponsor_categories.at("sponsor"), SegmentMode::Show);

        // Undone after the merge, each from the side that did not make the change.
        ASSERT_TRUE(apply(second, LumeAction::SetVideoLiked {"v1", false}));
        ASSERT_TRUE(apply(second, LumeAction::SetQueueMembership {"a", false}));
        ASSERT_TRUE(apply(first, LumeAction::SetSubscription {"UC2", false}));
        ASSERT_TRUE(apply(first, LumeAction::SetSetting {model::SettingFlag::Autoplay, true}));
        ASSERT_TRUE(first.merge(second));
        ASSERT_TRUE(second.merge(first));
        EXPECT_EQ(first.get_all(ObjId::root(), "lume").size(), 2U) << "no new map after the merge";
        for (auto const* document : {&first, &second}) {
            auto seen = library_with_videos();
            // The return value is not checked here; a fresh library per document makes the read
            // change it anyway, and the fields below are what matter.
            actions::read_library_document(seen, *document);
            EXPECT_EQ(seen.likes, (std::vector<std::string> {"v2"}));
            EXPECT_EQ(seen.queue, (std::vector<std::string> {"b"}));
            EXPECT_TRUE(seen.subscriptions.empty());
            EXPECT_TRUE(seen.settings.autoplay);
        }
    }
}

// A map that lost to a concurrent boolean under "queue" is still read, and the next change
// goes into it rather than replacing it (which would drop what it holds).
TEST(LibraryDocumentMirror, AMapBesideAConcurrentScalarIsKept)
{
    // One dispatched action gives base a "lume" map; both copies load base's saved bytes, so they
    // share that map and differ only in actor.
    auto base = fresh_replica(0x01);
    ASSERT_TRUE(apply(base, actions::LumeAction::AddToQueue {"seed"}));
    auto copy = [&](std::uint8_t actor) {
        auto replica = Document::load(base.save());
        EXPECT_TRUE(replica.has_value());
        replica->set_actor(orvo::automerge::ActorId(16, actor));
        return std::move(*replica);
    };
    auto with_map = copy(0x11);
    auto with_scalar = copy(0xee);
    auto const lume
        = [](const Document& document) { return document.get(ObjId::root(), "lume")->object().id; };
    {
        auto tx = with_map.transaction();
        auto queue = tx.put_object(lume(with_map), "queue", ObjType::Map);
        ASSERT_TRUE(queue && tx.put(*queue, "a", true));
        tx.commit();
    }
    {
        auto tx = with_scalar.transaction();
        ASSERT_TRUE(tx.put(lume(with_scalar), "queue", true));
        tx.commit();
    }
    ASSERT_TRUE(with_map.merge(with_scalar));
    ASSERT_TRUE(with_map.get(lume(with_map), "queue")->is_scalar()) << "the boolean wins the conflict";

    auto library = library_with_videos();
    EXPECT_TRUE(actions::read_library_document(library, with_map));
    // Only "a" is read: with_map's new queue map, not base's map holding "seed", is the one that
    // lost to the boolean, and the reader still reads it.
    EXPECT_EQ(library.queue, (std::vector<std::string> {"a"}));
    // AddToQueue must write into the map holding "a"; if it put a new map in its place, "a" would
    // vanish from the next read.
    ASSERT_TRUE(apply(with_map, actions::LumeAction::AddToQueue {"b"}));
    actions::read_library_document(library, with_map);
    EXPECT_EQ(library.queue, (std::vector<std::string> {"a", "b"}));
}

} // namespace

// Mirroring one action reads back what it wrote: after each action of a sequence (a refused
// one among them) the library is what reading the whole document gives, key order kept.
TEST(LibraryDocumentMirror, OneActionMirroredIsTheWholeDocumentRead)
{
    using actions::LumeAction;
    // One entry of each kind is seeded first, so the sequence below unlikes, removes and
    // unsubscribes existing entries instead of only adding.
    auto document = fresh_replica(7);
    ASSERT_TRUE(apply(document, LumeAction::SetQueueMembership {"seed", true}));
    ASSERT_TRUE(apply(document, LumeAction::SetVideoLiked {"v2", true}));
    ASSERT_TRUE(apply(document, LumeAction::SetSubscription {"UCm", true}));
    ASSERT_TRUE(apply(document, LumeAction::SetCommentLiked {"v1#seed", true}));
    ASSERT_TRUE(apply(document, LumeAction::SetSetting {model::SettingFlag::Autoplay, true}));
    auto mirrored = library_with_videos();
    // The mirrored library begins as a full read of the seeded document, the state each mirrored
    // step then builds on.
    ASSERT_TRUE(actions::read_library_document(mirrored, document));

    const std::vector<LumeAction> sequence {
        LumeAction::SetVideoLiked {"v3", true},
        LumeAction::SetVideoLiked {"v1", true}, // before v3 in key order
        LumeAction::SetVideoLiked {"unknown", true}, // no video: liked all the same
        LumeAction::SetVideoLiked {"v2", false}, LumeAction::AddToQueue {"b"},
        LumeAction::SetQueueMembership {"a", true}, // before b in key order
        LumeAction::SetQueueMembership {"seed", false}, LumeAction::SetSubscription {"UCa", true, 1'000},
        LumeAction::SetSubscription {"UCm", false}, LumeAction::SetCommentLiked {"v1#seed", false},
        LumeAction::LikeComment {"v2", 3, ""}, LumeAction::SetSetting {model::SettingFlag::Autoplay, false},
        LumeAction::SetPreferredQuality {"480p"},
        LumeAction::SetPreferredQuality {"8k"}, // refused: nothing written, nothing mirrored
        LumeAction::SetSponsorCategory {model::SponsorCategory::Outro, SegmentMode::Disabled},
        LumeAction::SetCommentReply {"v1#seed", "reply-1", "hi", true}, // never read back
    };
    for (const auto& action : sequence) {
        std::string text;
        // The action's formatted text goes into SCOPED_TRACE, so a failure names the action that
        // broke the match.
        action.fmt(text);
        SCOPED_TRACE(text);
        // Results are ignored on purpose, because the "8k" quality is refused and must leave the
        // document and the library unchanged.
        static_cast<void>(apply(document, action));
        // The full read starts from a copy of mirrored before the action is mirrored, so both
        // sides begin from the same state and differ only in how the action reached them.
        auto read = mirrored;
        static_cast<void>(actions::read_library_document(read, document));
        static_cast<void>(actions::mirror_action(mirrored, document, action));
        EXPECT_EQ(mirrored.likes, read.likes);
        EXPECT_EQ(mirrored.queue, read.queue);
        EXPECT_EQ(mirrored.subscriptions, read.subscriptions);
        EXPECT_EQ(mirrored.subscription_changes, read.subscription_changes);
        EXPECT_EQ(mirrored.comment_likes, read.comment_likes);
        EXPECT_EQ(mirrored.settings.autoplay, read.settings.autoplay);
        EXPECT_EQ(mirrored.settings.preferred_quality, read.settings.preferred_quality);
        EXPECT_EQ(mirrored.settings.sponsor_categories, read.settings.sponsor_categories);
    }
    // "v2" was unliked, "unknown" is kept without a video, and the order is key order: "unknown" <
    // "v1" < "v3".
    EXPECT_EQ(mirrored.likes, (std::vector<std::string> {"unknown", "v1", "v3"}));
    EXPECT_EQ(mirrored.queue, (std::vector<std::string> {"a", "b"}));
    EXPECT_EQ(mirrored.settings.preferred_quality, "480p");
}
