/*
 * Tests how Lume actions are labelled, decoded and dispatched against a library document. Encoding
 * an action yields a dispatch context whose label comes from the variant name, and malformed JSON
 * fails with a Decode error naming the type. Actions dispatched through a host persist in its data
 * folder across a restart, and a refused dispatch leaves the host's baseline heads and last action
 * untouched.
 */
#include "actions/dispatch.hpp"
#include "actions/library_file.hpp"
#include "actions/lume_action_operation.hpp"
#include "actions/read_library_document.hpp"
#include "orvo/actions/action_host.hpp"
#include "orvo/actions/tests/document_support.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"

#include <gtest/gtest.h>

namespace {

using actions::LumeAction;
using orvo::actions::ActionError;
using orvo::actions::ActionHost;

TEST(LumeActionDispatch, LabelsComeFromTheVariantName)
{
    struct Case {
        LumeAction action;
        std::string_view label;
    };
    // Each expected label is the variant name split into words with only the first capitalised,
    // e.g. CyclePreferredQuality gives "Cycle preferred quality".
    for (auto const& c : std::vector<Case> {
             {LumeAction::CyclePreferredQuality {}, "Cycle preferred quality"},
             {LumeAction::SetVideoLiked {"secret-id", true}, "Set video liked"},
             {LumeAction::SetSponsorCategory {model::SponsorCategory::Intro, model::SegmentMode::Show},
                 "Set sponsor category"},
         }) {
        auto const context = actions::encode_action_for_dispatch(
            actions::application_id, actions::device_sync_source, c.action);
        EXPECT_EQ(context.label, std::string(c.label));
        EXPECT_EQ(context.application_id, "org.orvo.Lume");
        EXPECT_EQ(context.source_label, "Lume device sync import");
    }
    // With an empty action name the label falls back to "Update".
    EXPECT_EQ(actions::dispatch_context("", "a", "b").label, "Update");
}

TEST(LumeActionDispatch, DecodeErrorsNameTheType)
{
    // Four inputs that must fail: truncated JSON, an object under LikeVideo with no fields, a bare
    // string, and a video_id given as a number.
    for (std::string_view json :
        {"{", R"({"LikeVideo":{}})", R"("Nope")", R"({"SetVideoLiked":{"video_id":1,"liked":true}})"}) {
        auto const decoded = actions::decode_document_action("lume.action", json);
        ASSERT_FALSE(decoded.has_value()) << json;
        EXPECT_EQ(decoded.error().kind, ActionError::Kind::Decode) << json;
        EXPECT_EQ(decoded.error().type_id, "lume.action");
    }
    // A well-formed AddToQueue object, by contrast, decodes.
    auto const decoded = actions::decode_document_action("lume.action", R"({"AddToQueue":{"video_id":"v"}})");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE((*decoded)->kind_flag());
}

TEST(LumeActionDispatch, HostRestartSeesTheSameLibrary)
{
    orvo::testing::TempFolder const data;
    auto dispatch = [](ActionHost& host, const LumeAction& action) {
        host.dispatch_with_context(actions::lume_action_type, actions::LumeActionOperation(action),
            actions::encode_action_for_dispatch(actions::application_id, actions::ui_source, action));
    };
    model::Library first;
    for (const char* id : {"v1", "v2"}) {
        model::Video video;
        video.id = id;
        first.videos.push_back(std::move(video));
    }
    // A copy taken before anything is dispatched, so both libraries start from the same two videos
    // and differ only in what each reads back.
    model::Library second = first;
    {
        auto host = actions::open_library_host_in(data.path());
        actions::register_action_type(host.action_registry_mut());
        dispatch(host, LumeAction::SetVideoLiked {"v2", true});
        dispatch(host, LumeAction::AddToQueue {"v1"});
        dispatch(host, LumeAction::SetPreferredQuality {"8k"}); // refused and not saved
        dispatch(host, LumeAction::SetSetting {model::SettingFlag::Autoplay, false});
        // An encoded action goes through the same host as the typed ones and must be accepted.
        ASSERT_TRUE(host.dispatch_encoded(
            {"lume.action", R"({"SetSubscription":{"channel_id":"UC1","subscribed":true}})"},
            actions::dispatch_context("SetSubscription", actions::application_id, actions::ui_source)));
        // Read while the first host is still open, to compare with what the reopened host reads.
        ASSERT_TRUE(actions::read_library_document(first, host.document()));
    }
    auto host = actions::open_library_host_in(data.path());
    ASSERT_TRUE(actions::read_library_document(second, host.document()));
    EXPECT_EQ(second.likes, (std::vector<std::string> {"v2"}));
    EXPECT_EQ(second.queue, (std::vector<std::string> {"v1"}));
    EXPECT_EQ(second.subscriptions, (std::vector<std::string> {"UC1"}));
    EXPECT_FALSE(second.settings.autoplay);
    // The refused "8k" request left the stored preferred quality at "1080p".
    EXPECT_EQ(second.settings.preferred_quality, "1080p");
    EXPECT_EQ(first.likes, second.likes);
    EXPECT_EQ(first.queue, second.queue);
    EXPECT_EQ(first.settings, second.settings);
}

TEST(LumeActionDispatch, RefusedActionKeepsHostState)
{
    auto document = orvo::automerge::Document::create();
    orvo::actions::DispatchHostState state;
    auto context = actions::encode_action_for_dispatch(
        actions::application_id, actions::ui_source, LumeAction::AddToQueue {"v"});
    ASSERT_TRUE(actions::dispatch_action(
        state, document, actions::lume_action_type, LumeAction::AddToQueue {"v"}, context));
    // Captured after an accepted dispatch, so the check below shows the refused one changes
    // neither.
    auto const baseline = state.baseline_heads;
    auto const last = state.last_action;
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->json, R"({"AddToQueue":{"video_id":"v"}})");

    // LikeVideo is refused here, and dispatch_action reports that with false.
    EXPECT_FALSE(actions::dispatch_action(
        state, document, actions::lume_action_type, LumeAction::LikeVideo {"v"}, context));
    EXPECT_EQ(state.baseline_heads, baseline);
    EXPECT_EQ(state.last_action, last);
}

} // namespace
