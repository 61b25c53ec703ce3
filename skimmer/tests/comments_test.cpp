/*
 * Checks how a video comments page is read from the "page" member of comments.json: old threads
 * that hold a commentRenderer, newer threads that hold a commentViewModel, and the
 * framework-update mutations whose entity keys lead a view model to its payloads. Each item lives
 * in a lenient list, so an item that fails to read is dropped and leaves a warning holding its
 * JSON, while a failure outside such a list fails the whole page. The table tests patch one
 * fixture member at a time through run_read_cases and expect either an error message or a check on
 * the record read. The last test reads single Payload values and checks which variant each kind
 * becomes.
 */
#include "skimmer/client/response/video_details/comment_payload.hpp"
#include "skimmer/client/response/video_details/video_comments.hpp"
#include "skimmer/tests/fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skimmer::client::response::video_details {
namespace {

// All three tests read their members from this one data file.
constexpr const char* comments_file = "comments.json";
// JSON pointer to the comment body list. Endpoint 1 carries it under
// reloadContinuationItemsCommand, and the patches below address its items through item().
constexpr const char* body_items
    = "/onResponseReceivedEndpoints/1/reloadContinuationItemsCommand/continuationItems";
// JSON pointer to the entity mutations that the view models' keys are looked up in.
constexpr const char* mutations = "/frameworkUpdates/entityBatchUpdate/mutations";

// Concatenates the text of every run, so a comment's content can be compared as one string; an
// empty list gives "".
std::string joined(const client::response::text::TextComponents& components)
{
    std::string text;
    for (const auto& component : components) {
        text += component.text;
    }
    return text;
}

// Reads endpoint 1 through append_continuation_items_action even though the fixture uses the
// reload key, so both keys fill the same field. at(1) throws std::out_of_range when the page has
// fewer than two endpoints.
const LenientList<CommentListItem>& body_of(const VideoComments& page)
{
    return page.on_response_received_endpoints.items.at(1)
        .append_continuation_items_action.continuation_items;
}

// Dereferences framework_updates without a check, so callers use it only on pages that carry the
// updates.
const FrameworkUpdateMutations<Payload>& mutations_of(const VideoComments& page)
{
    return page.framework_updates->entity_batch_update.mutations;
}

// Looks up the mutation stored under the key and takes its payload as T. at() throws when the key
// is absent and std::get throws std::bad_variant_access when the payload is of another kind.
template<class T> const T& payload(const VideoComments& page, const std::string& key)
{
    return std::get<T>(mutations_of(page).items.at(key).value);
}

TEST(Comments, ReadsBothGenerationsAndTheirPayloads)
{
    // Reads the member unpatched, so every expectation below describes the fixture exactly as
    // stored.
    auto page = VideoComments::deserialize(std::string_view(tests::fixture(comments_file, "page")));
    ASSERT_TRUE(page) << page.error().to_string();
    // Endpoint 0 holds the comments header and endpoint 1 holds the body.
    ASSERT_EQ(page->on_response_received_endpoints.items.size(), 2U);
    EXPECT_TRUE(page->on_response_received_endpoints.warnings.empty());

    const auto& header = page->on_response_received_endpoints.items[0].append_continuation_items_action;
    ASSERT_EQ(header.continuation_items.items.size(), 1U);
    EXPECT_EQ(std::get<CommentsHeaderRenderer>(header.continuation_items.items[0].value).count_text,
        "312 Comments");

    const auto& items = body_of(*page);
    // The kept items stay in file order: old thread, new thread, bare view model, continuation.
    // The dropped thread sat before the continuation, so the continuation now reads at index 3.
    ASSERT_EQ(items.items.size(), 4U);
    // The thread whose view model has no keys is the one warning.
    ASSERT_EQ(items.warnings.size(), 1U);
    // The warning carries the whole failed item as compact JSON, so a failed item can be found
    // from the warning alone.
    EXPECT_EQ(items.warnings[0],
        R"(error deserializing item: {"commentThreadRenderer":{"commentViewModel":{"commentViewModel":{"commentId":"UgxNoKeys"}}}})");

    const auto& old_thread = std::get<CommentThreadRenderer>(items.items[0].value);
    ASSERT_TRUE(old_thread.comment);
    EXPECT_FALSE(old_thread.comment_view_model);
    // The thread has no renderingPriority, and an absent priority reads as Unknown.
    EXPECT_EQ(old_thread.rendering_priority, CommentPriority::RenderingPriorityUnknown);
    const auto& old = old_thread.comment->comment_renderer;
    EXPECT_EQ(old.author_text, "@oldtimer");
    ASSERT_TRUE(old.author_endpoint);
    EXPECT_EQ(old.author_endpoint->browse_endpoint.browse_id, "UColdtimer0000000000000");
    EXPECT_EQ(old.author_thumbnail.thumbnails.size(), 1U);
    ASSERT_EQ(old.content_text.size(), 2U);
    // Two runs joined give the full text, and the second run is the one carrying a link.
    EXPECT_EQ(joined(old.content_text), "Great build! See 1:05");
    EXPECT_TRUE(old.content_text[1].link);
    EXPECT_EQ(old.published_time_text, "2 months ago (edited)");
    EXPECT_EQ(old.comment_id, "UgxOldStyle01");
    EXPECT_FALSE(old.author_is_channel_owner);
    ASSERT_TRUE(old.author_comment_badge);
    EXPECT_EQ(old.author_comment_badge->author_comment_badge_renderer.icon.icon_type, IconType::Check);
    // reply_count is numeric, while vote_count stays the service's text.
    EXPECT_EQ(old.reply_count, 2U);
    EXPECT_EQ(old.vote_count, "41");
    ASSERT_TRUE(old.action_buttons.comment_action_buttons_renderer.creator_heart);
    EXPECT_TRUE(
        old.action_buttons.comment_action_buttons_renderer.creator_heart->creator_heart_renderer.is_hearted);
    // The reply without its required fields is dropped without a trace.
    ASSERT_TRUE(old_thread.replies);
    const auto& replies = old_thread.replies->comment_replies_renderer.contents;
    ASSERT_EQ(replies.size(), 2U);
    // The kept reply lacks its optional fields: its content joins to "", its author and vote count
    // are absent, and its reply count falls back to 0.
    const auto& reply = std::get<CommentRenderer>(replies[0].value);
    EXPECT_EQ(joined(reply.content_text), "");
    EXPECT_FALSE(reply.author_text);
    EXPECT_EQ(reply.reply_count, 0U);
    EXPECT_FALSE(reply.vote_count);
    // The second entry of the replies is the button form of a continuation item; its command's
    // token is compared as opaque text.
    const auto& more = std::get<ContinuationItemVariants::Button>(
        std::get<ContinuationItemVariants>(replies[1].value).value);
    EXPECT_EQ(std::get<ContinuationCommandWrap>(more.button.button_renderer.command.value)
                  .continuation_command.token,
        "bW9yZVJlcGxpZXM");

    const auto& new_thread = std::get<CommentThreadRenderer>(items.items[1].value);
    EXPECT_FALSE(new_thread.comment);
    ASSERT_TRUE(new_thread.comment_view_model);
    const auto& view = new_thread.comment_view_model->comment_view_model;
    EXPECT_EQ(view.comment_id, "UgxNewStyle01");
    // A thread of the new kind reads its priority too; this one is pinned.
    EXPECT_EQ(new_thread.rendering_priority, CommentPriority::RenderingPriorityPinnedComment);
    // A view model may stand in the body list on its own, outside a thread.
    EXPECT_EQ(std::get<CommentViewModel>(items.items[2].value).comment_key, "key-comment-2");
    // The body's continuation uses the endpoint form rather than the button form seen in the
    // replies.
    const auto& next = std::get<ContinuationItemVariants::Endpoint>(
        std::get<ContinuationItemVariants>(items.items[3].value).value);
    EXPECT_EQ(std::get<ContinuationCommandWrap>(next.continuation_endpoint.value).continuation_command.token,
        "bmV4dENvbW1lbnRQYWdl");

    // The view model's keys find its payloads; the later mutation of a repeated key wins.
    const auto& batch = mutations_of(*page);
    // Five mutations remain after the two failing ones are dropped with warnings.
    EXPECT_EQ(batch.items.size(), 5U);
    const auto& content = payload<CommentEntityPayload>(*page, view.comment_key);
    // The comment's key appears twice in the mutations, and this text comes from the later one.
    EXPECT_EQ(joined(content.properties.content), "Edited: final text");
    EXPECT_EQ(content.properties.published_time, "3 days ago (edited)");
    ASSERT_TRUE(content.author);
    EXPECT_EQ(content.author->display_name, "@synthlab");
    EXPECT_TRUE(content.author->is_verified);
    EXPECT_FALSE(content.author->is_artist);
    EXPECT_TRUE(content.author->is_creator);
    // Toolbar counts stay text such as "1.1K", unparsed.
    EXPECT_EQ(content.toolbar.like_count_notliked, "1.1K");
    EXPECT_EQ(content.toolbar.reply_count, "14");
    EXPECT_EQ(content.avatar.image.thumbnails.size(), 1U);
    const auto& surface = payload<CommentSurfaceEntityPayload>(*page, view.comment_surface_key);
    ASSERT_TRUE(surface.voice_reply_container_view_model);
    EXPECT_EQ(
        joined(surface.voice_reply_container_view_model->voice_reply_container_view_model.transcript_text),
        "Thanks everyone");
    EXPECT_EQ(
        payload<Payload::EngagementToolbarStateEntityPayload>(*page, view.toolbar_state_key).heart_state,
        HeartState::ToolbarHeartStateHearted);
    // A payload kind that the reader does not know is kept as Other instead of failing its
    // mutation.
    EXPECT_TRUE(std::holds_alternative<Payload::Other>(batch.items.at("key-shared-1").value));
    // An author without a channel id is left out; the payload stays.
    EXPECT_FALSE(payload<CommentEntityPayload>(*page, "key-comment-2").author);
    // A heart state in lower case and a mutation without a key are the two warnings.
    EXPECT_FALSE(batch.items.contains("key-toolbar-2"));
    // The warnings follow document order, and each begins with the failed mutation's JSON in the
    // file's key order.
    ASSERT_EQ(batch.warnings.size(), 2U);
    EXPECT_TRUE(batch.warnings[0].starts_with(R"(error deserializing item: {"entityKey":"key-toolbar-2")"));
    EXPECT_TRUE(
        batch.warnings[1].starts_with(R"(error deserializing item: {"type":"ENTITY_MUTATION_TYPE_DELETE")"));
}

// Builds a one-operation JSON patch. value must already be JSON text, so a string is passed with
// its quotes, as in R"("2")". Paths are relative to the patched member, and "" means the member
// itself.
std::string replace(const std::string& at, const std::string& value)
{
    return R"([{"op":"replace","path":")" + at + R"(","value":)" + value + "}]";
}

// Builds a one-operation patch that deletes the member at the given pointer.
std::string remove(const std::string& at)
{
    return R"([{"op":"remove","path":")" + at + R"("}])";
}

// Pointer to a body item plus an optional suffix: item(0,
// "/commentThreadRenderer/renderingPriority") gives the body pointer followed by
// "/0/commentThreadRenderer/renderingPriority".
std::string item(int index, const std::string& rest = "")
{
    return std::string(body_items) + "/" + std::to_string(index) + rest;
}

TEST(Comments, WhatFailsThePageAndWhatOnlyCostsAnItem)
{
    using Case = tests::ReadCase<VideoComments>;
    // Pointer to the old thread's commentRenderer, which most patches below change.
    const std::string old_comment = item(0, "/commentThreadRenderer/comment/commentRenderer");
    // Makes a check that the body kept the given number of items and warnings.
    const auto body_is = [](std::size_t items, std::size_t warnings) {
        return [items, warnings](const VideoComments& page) {
            EXPECT_EQ(body_of(page).items.size(), items);
            EXPECT_EQ(body_of(page).warnings.size(), warnings);
        };
    };
    // Assumes item 0 is still a thread holding an old comment, so it is used only in cases where
    // that thread survives the patch.
    const auto old_of = [](const VideoComments& page) -> const CommentRenderer& {
        return std::get<CommentThreadRenderer>(body_of(page).items[0].value).comment->comment_renderer;
    };
    // Makes a check of the first thread's rendering priority.
    const auto priority_is = [](CommentPriority priority) {
        return [priority](const VideoComments& page) {
            EXPECT_EQ(
                std::get<CommentThreadRenderer>(body_of(page).items[0].value).rendering_priority, priority);
        };
    };
    // The old comment's thread fails: three items and two warnings remain.
    const auto old_fails = body_is(3, 2);
    // Patches that must fail the old thread leave body_is(3, 2), one item fewer and one warning
    // more than the unpatched 4 and 1. Removing replyCount gives 0, an empty authorEndpoint or a
    // numeric authorText leaves that field absent, any unknown, numeric or null priority reads as
    // Unknown, and content given as simpleText reads as empty runs. The vector outlives the
    // run_read_cases call, so the c_str() pointers taken from it remain valid.
    const std::vector<std::string> patches = {
        replace(item(0), R"({"commentThreadRenderer":{}})"),
        replace(item(0), R"({"commentSectionRenderer":{}})"),
        remove(old_comment + "/replyCount"),
        replace(old_comment + "/replyCount", R"("2")"),
        replace(old_comment + "/replyCount", "-1"),
        replace(old_comment + "/authorEndpoint", "{}"),
        replace(old_comment + "/authorText", "7"),
        remove(old_comment + "/actionButtons"),
        remove(old_comment + "/authorIsChannelOwner"),
        remove(old_comment + "/commentId"),
        remove(old_comment + "/contentText"),
        remove(old_comment + "/publishedTimeText"),
        replace(
            old_comment + "/authorCommentBadge/authorCommentBadgeRenderer/icon/iconType", R"("VERIFIED")"),
        replace(old_comment + "/voteCount", "41"),
        replace(item(0, "/commentThreadRenderer/renderingPriority"), R"("RENDERING_PRIORITY_FEATURED")"),
        replace(item(0, "/commentThreadRenderer/renderingPriority"), "1"),
        replace(item(0, "/commentThreadRenderer/renderingPriority"), "null"),
        replace(item(0, "/commentThreadRenderer/replies"), "[]"),
        replace(item(4), R"({"continuationItemRenderer":{"trigger":"X"}})"),
        remove(item(2, "/commentViewModel/toolbarStateKey")),
        replace(
            item(0, "/commentThreadRenderer/comment/commentRenderer/contentText"), R"({"simpleText":"x"})"),
    };
    // Cases with an expected error must fail the whole page: a missing
    // onResponseReceivedEndpoints, frameworkUpdates given as {}, and mutations that are no list.
    // Null frameworkUpdates is accepted and reads as absent.
    tests::run_read_cases<VideoComments>(comments_file,
        {
            Case {"bare page", "bare", "[]", "",
                [](const VideoComments& page) {
                    // The "bare" member with no patch reads as a page with no endpoints and no
                    // framework updates.
                    EXPECT_TRUE(page.on_response_received_endpoints.items.empty());
                    EXPECT_FALSE(page.framework_updates);
                }},
            Case {"no endpoints", "page", R"([{"op":"remove","path":"/onResponseReceivedEndpoints"}])",
                "missing field `onResponseReceivedEndpoints`"},
            Case {"null framework updates", "page",
                R"([{"op":"replace","path":"/frameworkUpdates","value":null}])", "",
                [](const VideoComments& page) { EXPECT_FALSE(page.framework_updates); }},
            Case {"empty framework updates", "page",
                R"([{"op":"replace","path":"/frameworkUpdates","value":{}}])",
                "missing field `entityBatchUpdate`"},
            Case {"mutations that are no list", "page", replace(mutations, "{}").c_str(),
                "invalid type: map, expected sequence of entity mutations"},
            Case {"both action keys", "page",
                R"([{"op":"add","path":"/onResponseReceivedEndpoints/0/appendContinuationItemsAction","value":{"continuationItems":[]}}])",
                "",
                [](const VideoComments& page) {
                    // An endpoint carrying both action keys is dropped with a warning, while the
                    // page still reads.
                    EXPECT_EQ(page.on_response_received_endpoints.items.size(), 1U);
                    EXPECT_EQ(page.on_response_received_endpoints.warnings.size(), 1U);
                }},
            Case {"append action", "page",
                R"([{"op":"move","from":"/onResponseReceivedEndpoints/1/reloadContinuationItemsCommand","path":"/onResponseReceivedEndpoints/1/appendContinuationItemsAction"}])",
                "", body_is(4, 1)},
            Case {"empty thread", "page", patches[0].c_str(), "",
                [](const VideoComments& page) {
                    // A thread object with no fields still reads as a thread: every part is absent
                    // and the priority is Unknown.
                    const auto& thread = std::get<CommentThreadRenderer>(body_of(page).items[0].value);
                    EXPECT_FALSE(thread.comment);
                    EXPECT_FALSE(thread.comment_view_model);
                    EXPECT_FALSE(thread.replies);
                    EXPECT_EQ(thread.rendering_priority, CommentPriority::RenderingPriorityUnknown);
                }},
            Case {"unknown item kind", "page", patches[1].c_str(), "", old_fails},
            Case {"no reply count", "page", patches[2].c_str(), "",
                [&](const VideoComments& page) { EXPECT_EQ(old_of(page).reply_count, 0U); }},
            Case {"reply count as text", "page", patches[3].c_str(), "", old_fails},
            Case {"negative reply count", "page", patches[4].c_str(), "", old_fails},
            Case {"empty author link", "page", patches[5].c_str(), "",
                [&](const VideoComments& page) { EXPECT_FALSE(old_of(page).author_endpoint); }},
            Case {"author name as a number", "page", patches[6].c_str(), "",
                [&](const VideoComments& page) { EXPECT_FALSE(old_of(page).author_text); }},
            Case {"no action buttons", "page", patches[7].c_str(), "", old_fails},
            Case {"no owner flag", "page", patches[8].c_str(), "", old_fails},
            Case {"no comment id", "page", patches[9].c_str(), "", old_fails},
            Case {"no content", "page", patches[10].c_str(), "", old_fails},
            Case {"no published time", "page", patches[11].c_str(), "", old_fails},
            Case {"unknown badge icon", "page", patches[12].c_str(), "", old_fails},
            Case {"vote count as a number", "page", patches[13].c_str(), "", old_fails},
            Case {"unknown priority", "page", patches[14].c_str(), "",
                priority_is(CommentPriority::RenderingPriorityUnknown)},
            Case {"priority as a number", "page", patches[15].c_str(), "",
                priority_is(CommentPriority::RenderingPriorityUnknown)},
            Case {"null priority", "page", patches[16].c_str(), "",
                priority_is(CommentPriority::RenderingPriorityUnknown)},
            Case {"replies that are no object", "page", patches[17].c_str(), "", old_fails},
            Case {"continuation of neither form", "page", patches[18].c_str(), "", body_is(3, 2)},
            Case {"view model without a key", "page", patches[19].c_str(), "", body_is(3, 2)},
            Case {"content as a simple text", "page", patches[20].c_str(), "",
                [&](const VideoComments& page) { EXPECT_TRUE(old_of(page).content_text.empty()); }},
        });

    // Reading the continuation item directly shows the error that makes an item of neither form
    // fail: neither the button form nor the endpoint form matches.
    auto neither = read_response<ContinuationItemVariants>(R"({"trigger":"X"})");
    ASSERT_FALSE(neither);
    EXPECT_EQ(neither.error().message(),
        "data did not match any variant of untagged enum ContinuationItemVariants");
}

TEST(CommentPayloads, EachKindAndWhatFailsIt)
{
    using Case = tests::ReadCase<Payload>;
    // Checks which alternative the payload holds. Index 3 is where an unknown kind lands, and
    // index 2 is where engagementToolbarStateEntityPayload lands.
    const auto is = [](std::size_t index) {
        return [index](const Payload& read) { EXPECT_EQ(read.value.index(), index); };
    };
    // Throws std::bad_variant_access when the payload read is of another kind.
    const auto content_of = [](const Payload& read) -> const CommentEntityPayload& {
        return std::get<CommentEntityPayload>(read.value);
    };
    // Fixture member holding one complete commentEntityPayload, which the later cases patch.
    const std::string entity = "comment_entity";
    // A payload must be an object with exactly one key; a bare string fails even when it names a
    // known kind. An unknown key becomes Other whatever it holds. A heart state given as an array
    // still reads as the toolbar kind, while an unknown heart state name fails it.
    tests::run_read_cases<Payload>("comments.json",
        {
            Case {
                "unknown kind holding an array", "payloads", replace("", R"({"x":[1]})").c_str(), "", is(3)},
            Case {
                "unknown kind holding a string", "payloads", replace("", R"({"x":"y"})").c_str(), "", is(3)},
            Case {"unknown kind holding null", "payloads", replace("", R"({"x":null})").c_str(), "", is(3)},
            Case {"bare known name", "payloads", replace("", R"("commentEntityPayload")").c_str(),
                R"(invalid type: unit variant, expected newtype variant)"},
            Case {"bare unknown name", "payloads", replace("", R"("x")").c_str(),
                R"(invalid type: unit variant, expected newtype variant)"},
            Case {"two kinds", "payloads",
                replace("", R"({"x":{},"commentSurfaceEntityPayload":{}})").c_str(),
                "invalid value: map, expected map with a single key"},
            Case {"surface without voice reply", "payloads",
                replace("", R"({"commentSurfaceEntityPayload":{}})").c_str(), "",
                [](const Payload& read) {
                    // An empty surface payload reads, with no voice reply.
                    EXPECT_FALSE(
                        std::get<CommentSurfaceEntityPayload>(read.value).voice_reply_container_view_model);
                }},
            Case {"heart state hearted", "payloads",
                replace("",
                    R"({"engagementToolbarStateEntityPayload":{"heartState":"TOOLBAR_HEART_STATE_HEARTED"}})")
                    .c_str(),
                "", is(2)},
            Case {"heart state as an array", "payloads",
                replace("", R"({"engagementToolbarStateEntityPayload":["TOOLBAR_HEART_STATE_UNHEARTED"]})")
                    .c_str(),
                "", is(2)},
            Case {"unknown heart state", "payloads",
                replace("",
                    R"({"engagementToolbarStateEntityPayload":{"heartState":"TOOLBAR_HEART_STATE_HALF"}})")
                    .c_str(),
                "unknown variant `TOOLBAR_HEART_STATE_HALF`, expected `TOOLBAR_HEART_STATE_UNHEARTED` or "
                "`TOOLBAR_HEART_STATE_HEARTED`"},
            Case {"comment entity", entity.c_str(), "[]", "",
                [&](const Payload& read) {
                    // In this member the author's verified, artist and creator flags all read
                    // false, and the avatar has no thumbnails.
                    ASSERT_TRUE(content_of(read).author);
                    EXPECT_FALSE(content_of(read).author->is_verified);
                    EXPECT_FALSE(content_of(read).author->is_artist);
                    EXPECT_FALSE(content_of(read).author->is_creator);
                    EXPECT_TRUE(content_of(read).avatar.image.thumbnails.empty());
                }},
            Case {"no author", entity.c_str(), remove("/commentEntityPayload/author").c_str(), "",
                [&](const Payload& read) { EXPECT_FALSE(content_of(read).author); }},
            Case {"author without channel id", entity.c_str(),
                remove("/commentEntityPayload/author/channelId").c_str(), "",
                [&](const Payload& read) { EXPECT_FALSE(content_of(read).author); }},
            Case {"no toolbar", entity.c_str(), remove("/commentEntityPayload/toolbar").c_str(),
                "missing field `toolbar`"},
            Case {"reply count as a number", entity.c_str(),
                replace("/commentEntityPayload/toolbar/replyCount", "3").c_str(),
                "invalid type: integer `3`, expected a string"},
            Case {"content without its text", entity.c_str(),
                replace("/commentEntityPayload/properties/content", "{}").c_str(), "missing field `content`"},
        });
}

} // namespace
} // namespace skimmer::client::response::video_details
