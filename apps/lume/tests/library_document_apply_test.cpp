/*
 * Tests that each Lume action dispatched into an automerge document writes only its own key under
 * "lume". They also check that a refused action leaves the saved bytes and the host state's last
 * action as they were, that a write turns a non-map value into a map, and that entries already in
 * a map stay. The dispatch helper hands actions::dispatch_action both the action and its encoded
 * form for the application's UI source, and apply_to_empty runs it on a fresh document. The last
 * test saves through a library host and reads the file back with node scripts.
 */
#include "actions/dispatch.hpp"
#include "actions/document.hpp"
#include "actions/library_file.hpp"
#include "actions/lume_action.hpp"
#include "actions/lume_action_operation.hpp"
#include "orvo/actions/action_host.hpp"
#include "orvo/actions/tests/document_support.hpp"
#include "orvo/base/json/parse.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace {

using actions::LumeAction;
using model::SegmentMode;
using model::SettingFlag;
using model::SponsorCategory;
using orvo::actions::ActionError;
using orvo::actions::testing::dump;
using orvo::automerge::Document;

// Dispatches as the UI would: the action goes to dispatch_action as a value and also encoded with
// the application id and the UI source, and `state` carries what the host recorded between calls.
std::expected<void, ActionError> dispatch(
    orvo::actions::DispatchHostState& state, Document& document, const LumeAction& action)
{
    return actions::dispatch_action(state, document, actions::lume_action_type, action,
        actions::encode_action_for_dispatch(actions::application_id, actions::ui_source, action));
}

// A fresh document per call, so the returned dump shows only what this one action wrote; a failed
// dispatch is reported with its error's display text and the dump is still returned.
std::string apply_to_empty(const LumeAction& action)
{
    auto document = Document::create();
    orvo::actions::DispatchHostState state;
    auto const done = dispatch(state, document, action);
    EXPECT_TRUE(done.has_value()) << done.error().display();
    return dump(document);
}

// Each case gives only the value under "lume", which the loop wraps. LikeComment with an empty
// comment id builds its key from the video and index ("abc", 3 gives "abc#3"), and a reply's key
// comes from stable_hash of the comment key and the text.
TEST(LibraryDocumentApply, EveryAcceptedVariantWritesExactlyItsKey)
{
    struct Case {
        LumeAction action;
        std::string_view lume;
    };
    std::vector<Case> const cases {
        {LumeAction::SetVideoLiked {"v1", true}, R"({"likes":{"v1":true}})"},
        {LumeAction::SetVideoLiked {"v1", false}, R"({"likes":{"v1":false}})"},
        {LumeAction::AddToQueue {"v2"}, R"({"queue":{"v2":true}})"},
        {LumeAction::SetQueueMembership {"v2", false}, R"({"queue":{"v2":false}})"},
        // Beside the state, the time of the change (a number, shown as "?").
        {LumeAction::SetSubscription {"UC1", true},
            R"({"subscription_changes":{"UC1":"?"},"subscriptions":{"UC1":true}})"},
        {LumeAction::SetSetting {SettingFlag::DeArrowThumbnails, false},
            R"({"settings":{"dearrow_thumbnails":false}})"},
        {LumeAction::SetSetting {SettingFlag::ShowComments, true}, R"({"settings":{"show_comments":true}})"},
        {LumeAction::SetPreferredQuality {"auto"}, R"({"settings":{"preferred_quality":"auto"}})"},
        {LumeAction::SetSponsorCategory {SponsorCategory::MusicOfftopic, SegmentMode::Disabled},
            R"({"settings":{"sponsor_categories":{"music_offtopic":"disabled"}}})"},
        {LumeAction::LikeComment {"v1", 0, "v1#abc"}, R"({"comment_likes":{"v1#abc":true}})"},
        {LumeAction::LikeComment {"abc", 3, ""}, R"({"comment_likes":{"abc#3":true}})"},
        {LumeAction::SetCommentLiked {"v1#abc", false}, R"({"comment_likes":{"v1#abc":false}})"},
        {LumeAction::ReplyToComment {"v1", 0, "", "hello"},
            R"({"comment_replies":{"v1#0":{"reply-7f670faa5f156694":"hello"}}})"},
        {LumeAction::SetCommentReply {"v1#abc", "r1", "edited", false},
            R"({"comment_replies":{"v1#abc":{"r1":{"active":false,"text":"edited"}}}})"},
    };
    for (auto const& c : cases) {
        std::string debug;
        // The action's debug text, written into the failure message so a failing case can be told
        // apart.
        c.action.fmt(debug);
        EXPECT_EQ(apply_to_empty(c.action), R"({"lume":)" + std::string(c.lume) + "}") << debug;
    }
}

// Refusals come in three kinds: variants the shared document does not accept at all, quality names
// outside the accepted set (matched by case, so "Auto" fails where "auto" passes), and a
// subscription with an empty channel id.
TEST(LibraryDocumentApply, RefusalsWriteNothing)
{
    struct Case {
        LumeAction action;
        std::string_view message;
    };
    constexpr std::string_view not_accepted = "this Lume action is not accepted by the shared document";
    std::vector<Case> const cases {
        {LumeAction::LikeVideo {"v1"}, not_accepted},
        {LumeAction::SetHistoryEntry {"user:x", "v1", 5, true, "m"}, not_accepted},
        {LumeAction::ClearHistory {"user:x", 5, "c"}, not_accepted},
        {LumeAction::ToggleSubscription {"UC1"}, not_accepted},
        {LumeAction::CyclePreferredQuality {}, not_accepted},
        {LumeAction::SetPreferredQuality {"1440p"}, "unsupported preferred quality: 1440p"},
        {LumeAction::SetPreferredQuality {"Auto"}, "unsupported preferred quality: Auto"},
        {LumeAction::SetPreferredQuality {""}, "unsupported preferred quality: "},
        {LumeAction::SetSubscription {"", true}, "a subscription needs a channel"},
        {LumeAction::SetSubscription {"", false}, "a subscription needs a channel"},
    };
    for (auto const& c : cases) {
        // A document that already holds settings, so that "untouched" is visible.
        auto document = Document::create();
        orvo::actions::DispatchHostState state;
        // The document and state are captured after this seeding dispatch, so the comparisons
        // below see only what the refused dispatch did.
        ASSERT_TRUE(dispatch(state, document, LumeAction::SetPreferredQuality {"720p"}));
        auto const before = document.save();
        auto const last = state.last_action;

        auto const refused = dispatch(state, document, c.action);

        std::string debug;
        c.action.fmt(debug);
        ASSERT_FALSE(refused.has_value()) << debug;
        EXPECT_EQ(refused.error(), ActionError::refused(std::string(c.message))) << debug;
        // The saved bytes must match exactly, not merely the dump, so even a change that leaves
        // the values the same is caught.
        EXPECT_EQ(document.save(), before) << debug;
        EXPECT_EQ(state.last_action, last) << debug;
    }
}

// Each case seeds a value that is not a map: "queue" as a boolean, "settings" as a text object, or
// "lume" itself as a string. "keep" survives when "lume" was already a map, and it is gone when
// "lume" was a string, because a new map replaces it.
TEST(LibraryDocumentApply, EnsureRuleReplacesWhatIsNotAMap)
{
    // A replica may have written anything under these keys; the next write makes them maps.
    struct Case {
        std::string_view seed;
        LumeAction action;
        std::string_view lume;
    };
    std::vector<Case> const cases {
        {"queue-bool", LumeAction::AddToQueue {"new"}, R"({"keep":true,"queue":{"new":true}})"},
        {"settings-text", LumeAction::SetSetting {SettingFlag::Autoplay, true},
            R"({"keep":true,"settings":{"autoplay":true}})"},
        {"lume-string", LumeAction::SetVideoLiked {"v", true}, R"({"likes":{"v":true}})"},
    };
    for (auto const& c : cases) {
        auto document = Document::create();
        {
            // The transaction is committed and goes out of scope before the dispatch, so the
            // action sees the seeded values as already written.
            auto tx = document.transaction();
            using orvo::automerge::ObjId;
            using orvo::automerge::ObjType;
            if (c.seed == "lume-string") {
                ASSERT_TRUE(tx.put(ObjId::root(), "lume", std::string("plain")));
            } else {
                auto lume = tx.put_object(ObjId::root(), "lume", ObjType::Map);
                ASSERT_TRUE(lume && tx.put(*lume, "keep", true));
                if (c.seed == "queue-bool") {
                    ASSERT_TRUE(tx.put(*lume, "queue", true));
                } else {
                    auto text = tx.put_object(*lume, "settings", ObjType::Text);
                    ASSERT_TRUE(text && tx.splice_text(*text, 0, 0, "x"));
                }
            }
            tx.commit();
        }
        orvo::actions::DispatchHostState state;
        ASSERT_TRUE(dispatch(state, document, c.action)) << c.seed;
        EXPECT_EQ(dump(document), R"({"lume":)" + std::string(c.lume) + "}") << c.seed;
    }
}

// Seven actions on one document. "a" ends as false because the later SetQueueMembership overwrites
// the true written by AddToQueue. The reply is sent twice with the same key and text, which gives
// the same reply id, so only one entry remains.
TEST(LibraryDocumentApply, ExistingMapsKeepTheirEntries)
{
    auto document = Document::create();
    orvo::actions::DispatchHostState state;
    for (LumeAction const& action : std::vector<LumeAction> {
             LumeAction::AddToQueue {"a"},
             LumeAction::SetQueueMembership {"b", true},
             LumeAction::SetQueueMembership {"a", false},
             LumeAction::SetSponsorCategory {SponsorCategory::Sponsor, SegmentMode::Show},
             LumeAction::SetPreferredQuality {"480p"},
             LumeAction::ReplyToComment {"v", 1, "", "same"},
             LumeAction::ReplyToComment {"v", 1, "", "same"},
         }) {
        ASSERT_TRUE(dispatch(state, document, action));
    }
    // "reply-" is six characters long, so substr(6) drops the prefix that the literal already
    // spells out.
    EXPECT_EQ(dump(document),
        R"({"lume":{"comment_replies":{"v#1":{"reply-)"
            + actions::document::stable_hash("v#1", "same").substr(6)
            + R"(":"same"}},"queue":{"a":false,"b":true},)"
              R"("settings":{"preferred_quality":"480p","sponsor_categories":{"sponsor":"show"}}}})");
}

// Fixes the reply ids for known inputs, the empty pair among them, so that replicas agree on them;
// format_key joins a key and an index with "#".
TEST(LibraryDocumentApply, ReplyIdIsStable)
{
    EXPECT_EQ(actions::document::stable_hash("v1#0", "hello"), "reply-7f670faa5f156694");
    EXPECT_EQ(actions::document::stable_hash("c9", "same"), "reply-50d30deb8b115ed4");
    EXPECT_EQ(actions::document::stable_hash("", ""), "reply-af64724c8602eb6e");
    EXPECT_EQ(actions::document::format_key("abc", 3), "abc#3");
}

// Only the queue and reply variants raise the flag; likes, comment likes and the quality cycle
// leave it down.
TEST(LibraryDocumentApply, KindFlagMarksQueueAndReplyActions)
{
    std::vector<std::pair<LumeAction, bool>> const cases {
        {LumeAction::AddToQueue {"a"}, true},
        {LumeAction::SetQueueMembership {"a", true}, true},
        {LumeAction::ReplyToComment {"v", 0, "", "t"}, true},
        {LumeAction::SetCommentReply {"c", "r", "t", true}, true},
        {LumeAction::SetVideoLiked {"a", true}, false},
        {LumeAction::LikeVideo {"a"}, false},
        {LumeAction::CyclePreferredQuality {}, false},
        {LumeAction::SetCommentLiked {"c", true}, false},
    };
    for (auto const& [action, flag] : cases)
        EXPECT_EQ(action.kind_flag(), flag) << action.variant_name();
}

TEST(LibraryDocumentApply, WrittenLayoutReadsTheSameInTheReference)
{
    // Needs the node modules under tools/automerge-node; without them the test stops here.
    if (!orvo::actions::testing::node_available())
        LUME_MISSING_TOOL("tools/automerge-node/node_modules is missing (scripts/setup installs it)");
    orvo::testing::TempFolder const data;
    auto host = actions::open_library_host_in(data.path());
    for (LumeAction const& action : std::vector<LumeAction> {
             LumeAction::SetVideoLiked {"v1", true},
             LumeAction::SetQueueMembership {"v2", false},
             LumeAction::SetSubscription {"UC1", true},
             LumeAction::SetSetting {SettingFlag::Autoplay, false},
             LumeAction::SetPreferredQuality {"720p"},
             LumeAction::SetSponsorCategory {SponsorCategory::Filler, SegmentMode::Skip},
             LumeAction::LikeComment {"v1", 2, ""},
             LumeAction::ReplyToComment {"v1", 0, "", "hello"},
             LumeAction::SetCommentReply {"v1#0", "r1", "edited", true},
         }) {
        // Goes through the library host's own dispatch rather than the helper above, so that
        // host.flush can save the result to the library file.
        host.dispatch_with_context(actions::lume_action_type, actions::LumeActionOperation(action),
            actions::encode_action_for_dispatch(actions::application_id, actions::ui_source, action));
    }
    // The file must be written before the node scripts read it.
    ASSERT_TRUE(host.flush());
    auto const file = actions::library_document_path(data.path());
    auto const output = orvo::actions::testing::run_node("dump.js", file);
    ASSERT_TRUE(output.has_value());
    auto const parsed = orvo::json::parse(*output);
    ASSERT_TRUE(parsed.has_value());
    // A subscription change records when it was made; the time is the clock's, so it is
    // compared as a placeholder.
    auto const root = std::regex_replace(parsed->find("root")->dump(),
        std::regex(R"re(("subscription_changes":\[\{"map":\{"UC1":\[)[0-9]+)re"), "$1T");
    // In the reference's dump every value is a list of candidates and every map is wrapped as
    // {"map": ...}; the keys appear in sorted order.
    EXPECT_EQ(root,
        R"({"lume":[{"map":{"comment_likes":[{"map":{"v1#2":[true]}}],)"
        R"("comment_replies":[{"map":{"v1#0":[{"map":{"r1":[{"map":{"active":[true],"text":["edited"]}}],)"
        R"("reply-7f670faa5f156694":["hello"]}}]}}],)"
        R"("likes":[{"map":{"v1":[true]}}],"queue":[{"map":{"v2":[false]}}],)"
        R"("settings":[{"map":{"autoplay":[false],"preferred_quality":["720p"],)"
        R"("sponsor_categories":[{"map":{"filler":["skip"]}}]}}],)"
        R"("subscription_changes":[{"map":{"UC1":[T]}}],)"
        R"("subscriptions":[{"map":{"UC1":[true]}}]}}]})");

    auto const messages = orvo::actions::testing::run_node("changes.js", file);
    ASSERT_TRUE(messages.has_value());
    // One message per action, in the order they were dispatched, nine in all, followed by a
    // newline.
    EXPECT_EQ(*messages,
        R"(["Set video liked","Set queue membership","Set subscription","Set setting","Set preferred quality",)"
        R"("Set sponsor category","Like comment","Reply to comment","Set comment reply"])"
        "\n");
}

} // namespace
