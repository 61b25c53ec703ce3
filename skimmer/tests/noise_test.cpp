/*
 * Checks that the response readers give the same record whether or not a fixture carries content
 * they don't know. Each case reads one fixture member twice: once with only its removals applied,
 * and once with the removals, then unknown renderers added at both ends of the named lists, then
 * noise from tests::with_noise. The two records must compare equal. Further tests check that
 * unknown renderers in page and item lists come back as the Other alternative, and that a lenient
 * list drops a bad element with one warning quoting it. The nesting tests check that very deep
 * input fails every reader with "recursion limit exceeded", while input within the limit of 128
 * still reads.
 */
#include "skimmer/client/response/channel.hpp"
#include "skimmer/client/response/error_response.hpp"
#include "skimmer/client/response/oauth_token_response.hpp"
#include "skimmer/client/response/parts/channel_badge.hpp"
#include "skimmer/client/response/parts/content_image.hpp"
#include "skimmer/client/response/parts/continuation.hpp"
#include "skimmer/client/response/parts/icon.hpp"
#include "skimmer/client/response/parts/page_header_metadata.hpp"
#include "skimmer/client/response/parts/response_context.hpp"
#include "skimmer/client/response/parts/thumbnails.hpp"
#include "skimmer/client/response/playlist.hpp"
#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/search.hpp"
#include "skimmer/client/response/text/accessibility_text.hpp"
#include "skimmer/client/response/text/attributed_text.hpp"
#include "skimmer/client/response/text/rich_text.hpp"
#include "skimmer/client/response/text/text.hpp"
#include "skimmer/client/response/text/text_box.hpp"
#include "skimmer/client/response/text/url_endpoint.hpp"
#include "skimmer/client/response/trends.hpp"
#include "skimmer/client/response/video_details/video_comments.hpp"
#include "skimmer/client/response/video_details/video_details.hpp"
#include "skimmer/client/response/video_item/youtube_list_renderer.hpp"
#include "skimmer/tests/fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skimmer::client::response {
namespace {

namespace text = client::response::text;

// No reader knows this renderer key. Its value nests arrays, objects and a null, so a reader must
// skip a deep value, and the warnings test expects this exact text quoted back.
constexpr const char* unknown_renderer
    = R"({"zzUnknownRenderer":{"deep":[{"x":[1,{"y":null}]}],"text":"t"}})";

// A JSON patch that puts an unknown renderer first and last in each of the given lists.
std::string unknown_elements_patch(const std::vector<std::string>& lists)
{
    std::string patch = "[";
    for (const auto& list : lists) {
        // After "[" the size is 1, so the first list adds no comma and each later list starts with
        // one.
        if (patch.size() > 1) {
            patch += ",";
        }
        // "/0" inserts before the first element and "/-" appends after the last. The append runs
        // after the insert, so each list grows by two. With the list "" the paths are "/0" and
        // "/-", which pad the member when it is itself an array.
        patch += R"({"op":"add","path":")" + list + R"(/0","value":)" + unknown_renderer + "},";
        patch += R"({"op":"add","path":")" + list + R"(/-","value":)" + unknown_renderer + "}";
    }
    // For {"/a"} this gives "[" + add "/a/0" + "," + add "/a/-" + "]"; for no lists it gives "[]".
    return patch + "]";
}

// One fixture member to read. Paths here are JSON Pointers into that member.
struct NoiseCase {
    // Fixture file name passed to tests::fixture.
    const char* file;
    // Member of that file whose value is read.
    const char* member;
    // Arrays padded with unknown_renderer. When a list sits inside another padded list, the inner
    // one is named first, while its index in the outer list still holds. An empty vector means the
    // case tests noise alone.
    std::vector<std::string> lenient_lists;
    // Elements removed first, in this order: a warning quotes its element, noise included.
    std::vector<std::string> removals = {};
};

// Builds one patch array: a remove op for each removal, followed by the ops of `patch`.
std::string removal_then(const std::vector<std::string>& removals, const std::string& patch)
{
    std::string combined = "[";
    for (const auto& removal : removals) {
        // Each remove op ends with a comma, so the next op can follow it directly.
        combined += R"({"op":"remove","path":")" + removal + R"("},)";
    }
    // "[]" has size 2 and carries no ops. Any longer patch has its brackets cut off, and its ops
    // follow the last remove op's comma.
    if (patch.size() > 2) {
        combined += patch.substr(1, patch.size() - 2);
    } else if (!removals.empty()) {
        combined.pop_back();
    }
    return combined + "]";
}

// Reads the fixture as is, then with unknown renderers in its lenient lists and an unknown
// key with a deep value in every object, and expects the same record.
template<class T, auto Reader = &JsonRead<T>::read>
void expect_noise_ignored(const std::vector<NoiseCase>& cases)
{
    for (const auto& c : cases) {
        // Failures name the fixture file and member, because one call runs many cases.
        SCOPED_TRACE(std::string(c.file) + " " + c.member);
        // The clean read applies the same removals, so both documents start from one trimmed
        // fixture.
        const std::string clean = tests::fixture(c.file, c.member, removal_then(c.removals, "[]"));
        const std::string noisy = tests::with_noise(tests::fixture(
            c.file, c.member, removal_then(c.removals, unknown_elements_patch(c.lenient_lists))));
        auto expected = read_response<T, Reader>(clean);
        auto read = read_response<T, Reader>(noisy);
        ASSERT_TRUE(expected) << expected.error().to_string();
        // A failed noisy read prints the whole noisy document to show where the reader stopped.
        ASSERT_TRUE(read) << read.error().to_string() << "\n" << noisy;
        // The records' operator== decides the result, so any field that noise changes fails the
        // case.
        EXPECT_TRUE(*read == *expected) << noisy;
    }
}

TEST(Noise, NeverChangesWhatIsRead)
{
    // Navigation endpoints of several kinds, with no lists to pad: only noise is added.
    expect_noise_ignored<url_endpoint::NavigationEndpoint>({
        {"navigation_endpoints.json", "watch", {}},
        {"navigation_endpoints.json", "reel", {}},
        {"navigation_endpoints.json", "browse_channel", {}},
        {"navigation_endpoints.json", "browse_playlist", {}},
        {"navigation_endpoints.json", "url", {}},
        {"navigation_endpoints.json", "watch_playlist", {}},
        {"navigation_endpoints.json", "create_playlist", {}},
    });
    // Three members read as plain strings through text::plain_text.
    expect_noise_ignored<std::string, text::plain_text>({
        {"texts.json", "simple_title", {}},
        {"texts.json", "view_count_runs", {}},
        {"texts.json", "description_runs", {}},
    });
    // The same runs member read as rich text components, so both text readers are covered.
    expect_noise_ignored<text::TextComponents, text::rich_text>({{"texts.json", "description_runs", {}}});
    expect_noise_ignored<text::AttributedText>({
        {"texts.json", "channel_name_attributed", {"/commandRuns", "/styleRuns", "/attachmentRuns"}},
        {"texts.json", "description_attributed", {"/commandRuns", "/styleRuns"}},
    });
    expect_noise_ignored<std::string, text::accessibility_text>({{"texts.json", "badge_label", {}}});
    expect_noise_ignored<Thumbnails>({{"pictures.json", "video_thumbnail", {}}});
    expect_noise_ignored<AvatarViewModel>({{"pictures.json", "avatar", {}}});
    expect_noise_ignored<ThumbnailsWrap>({{"pictures.json", "channel_thumbnail", {}}});
    expect_noise_ignored<ContentImage>({
        {"pictures.json", "lockup_image",
            // Inner lists first: a renderer put first into the outer list moves the good overlay.
            {"/thumbnailViewModel/overlays/0/thumbnailOverlayBadgeViewModel/thumbnailBadges",
                "/thumbnailViewModel/overlays"}},
        {"pictures.json", "collection_image",
            {"/collectionThumbnailViewModel/primaryThumbnail/thumbnailViewModel/overlays"}},
    });
    // silent_list reads the member as a whole array, so "" pads the top-level badge list itself.
    expect_noise_ignored<std::vector<ChannelBadge>, silent_list<ChannelBadge>>(
        {{"pictures.json", "owner_badges", {""}}});
    expect_noise_ignored<Icon>({{"pictures.json", "author_badge_icon", {}}});
    expect_noise_ignored<Alert>({{"pictures.json", "alert", {}}});
    // Only the style runs inside the box's text are padded.
    expect_noise_ignored<TextComponentBox>({{"pictures.json", "avatar_stack_text", {"/text/styleRuns"}}});
    expect_noise_ignored<ErrorResponse>({{"service_bodies.json", "error_body", {}}});
    expect_noise_ignored<ResponseContext>({{"service_bodies.json", "response_context", {}}});
    expect_noise_ignored<OauthTokenResponse>({
        {"service_bodies.json", "oauth_token", {}},
        {"service_bodies.json", "oauth_error", {}},
    });
}

TEST(Noise, NeverChangesWhatIsReadFromListsAndAnswers)
{
    namespace vi = video_item;
    // The second case pads the command list inside a command executor endpoint.
    expect_noise_ignored<ContinuationItemRenderer>({
        {"shared_renderers.json", "continuation_item", {}},
        {"shared_renderers.json", "command_executor_item",
            {"/continuationEndpoint/commandExecutorCommand/commands"}},
    });
    // The parts list of row 0 is padded before the rows list, because padding the rows first would
    // move row 0 to index 1.
    expect_noise_ignored<PhMetadataView>({{"shared_renderers.json", "page_header_metadata",
        {"/contentMetadataViewModel/metadataRows/0/metadataParts",
            "/contentMetadataViewModel/metadataRows"}}});
    // The video case pads four of its lists; the upcoming video pads only its overlays.
    expect_noise_ignored<vi::VideoRenderer>({
        {"list_items.json", "video",
            {"/ownerBadges", "/badges", "/thumbnailOverlays", "/detailedMetadataSnippets"}},
        {"list_items.json", "upcoming_video", {"/thumbnailOverlays"}},
    });
    expect_noise_ignored<vi::ReelItemRenderer>({{"list_items.json", "reel_item", {}}});
    expect_noise_ignored<vi::ShortsLockupViewModel>({{"list_items.json", "shorts_lockup", {}}});
    expect_noise_ignored<vi::LockupViewModel>({{"list_items.json", "lockup",
        {"/metadata/lockupMetadataViewModel/metadata/contentMetadataViewModel/metadataRows/0/metadataParts",
            "/metadata/lockupMetadataViewModel/metadata/contentMetadataViewModel/metadataRows"}}});
    expect_noise_ignored<vi::PlaylistVideoRenderer>(
        {{"list_items.json", "playlist_video", {"/thumbnailOverlays"}}});
    expect_noise_ignored<vi::PlaylistRenderer>({{"list_items.json", "playlist", {"/ownerBadges"}}});
    expect_noise_ignored<vi::ChannelRenderer>({{"list_items.json", "channel", {"/ownerBadges"}}});
    // The member is itself the list. The removed element would otherwise warn, and its quoted text
    // would differ between the clean and noisy reads.
    expect_noise_ignored<LenientList<vi::YouTubeListItem>>(
        {{"list_items.json", "item_list", {}, {"/1/itemSectionRenderer/contents/2"}}});
    // One search result item is removed for the same reason, and no list is padded.
    expect_noise_ignored<search::Search>({{"search_trending.json", "search", {},
        {"/contents/twoColumnSearchResultsRenderer/primaryContents/sectionListRenderer/contents/0/"
         "itemSectionRenderer/contents/4"}}});
    // Unknown renderers in the tab list are dropped with the tabs that do not read.
    expect_noise_ignored<trends::Trending>(
        {{"search_trending.json", "trending", {"/contents/twoColumnBrowseResultsRenderer/tabs"}}});
}

TEST(Noise, NeverChangesWhatIsReadFromPages)
{
    // Column of the watch page results, shared by the padded paths below.
    const std::string column = "/contents/twoColumnWatchNextResults/results/results/contents";
    // Lists at indices 0 to 3 of the column are padded, plus the secondary results' continuations.
    // One secondary result that would warn is removed.
    expect_noise_ignored<video_details::VideoDetails>({{"watch.json", "watch",
        {column + "/0/videoPrimaryInfoRenderer/videoActions/menuRenderer/topLevelButtons",
            column + "/1/videoSecondaryInfoRenderer/owner/videoOwnerRenderer/badges",
            column + "/2/itemSectionRenderer/contents", column + "/3/itemSectionRenderer/contents",
            "/contents/twoColumnWatchNextResults/secondaryResults/secondaryResults/continuations"},
        {"/contents/twoColumnWatchNextResults/secondaryResults/secondaryResults/results/1"}}});
    const std::string body
        = "/onResponseReceivedEndpoints/1/reloadContinuationItemsCommand/continuationItems";
    // Entity mutations of the comments page.
    const std::string mutations = "/frameworkUpdates/entityBatchUpdate/mutations";
    // Mutations 7 and 6 are removed in that order. Removing 7 first leaves 6 pointing at the
    // element it named in the stored fixture.
    expect_noise_ignored<video_details::VideoComments>({{"comments.json", "page",
        {body + "/0/commentThreadRenderer/replies/commentRepliesRenderer/contents"},
        {body + "/3", mutations + "/7", mutations + "/6"}}});
    // The view model case pads inner lists before the lists that hold them, and the tab list last.
    expect_noise_ignored<channel::Channel>({
        {"channel.json", "classic",
            {"/contents/twoColumnBrowseResultsRenderer/tabs", "/header/c4TabbedHeaderRenderer/badges"}},
        {"channel.json", "topic", {}},
        {"channel.json", "view_model",
            {"/header/pageHeaderRenderer/content/pageHeaderViewModel/title/dynamicTextViewModel/text/"
             "attachmentRuns",
                "/header/pageHeaderRenderer/content/pageHeaderViewModel/metadata/contentMetadataViewModel/"
                "metadataRows/1/metadataParts",
                "/header/pageHeaderRenderer/content/pageHeaderViewModel/metadata/contentMetadataViewModel/"
                "metadataRows",
                "/contents/twoColumnBrowseResultsRenderer/tabs"}},
    });
    // Section list of the first tab, padded after the item list at its index 0.
    const std::string sections
        = "/contents/twoColumnBrowseResultsRenderer/tabs/0/tabRenderer/content/sectionListRenderer/contents";
    // The classic playlist pads four lists, inner first; the view model case pads only the action
    // list of the first actions row.
    expect_noise_ignored<playlist::Playlist>({
        {"playlist.json", "classic",
            {sections + "/0/itemSectionRenderer/contents", sections,
                "/contents/twoColumnBrowseResultsRenderer/tabs", "/sidebar/playlistSidebarRenderer/items"}},
        {"playlist.json", "view_model",
            {"/header/pageHeaderRenderer/content/pageHeaderViewModel/actions/flexibleActionsViewModel/"
             "actionsRows/0/"
             "actions"}},
    });
}

// Unlike the lenient lists above, these page lists keep unknown renderers as their Other
// alternative instead of dropping them.
TEST(Noise, UnknownRenderersReadAsTheCatchAllOfPageLists)
{
    const std::string column = "/contents/twoColumnWatchNextResults/results/results/contents";
    auto watch = video_details::VideoDetails::deserialize(
        std::string_view(tests::fixture("watch.json", "watch", unknown_elements_patch({column}))));
    ASSERT_TRUE(watch) << watch.error().to_string();
    const auto& items = watch->contents->two_column_watch_next_results.results.results.contents->items;
    // The count includes the two renderers added at the ends of the column.
    ASSERT_EQ(items.size(), 7U);
    EXPECT_TRUE(std::holds_alternative<video_details::VideoResultsItem::Other>(items.front().value));
    EXPECT_TRUE(std::holds_alternative<video_details::VideoResultsItem::Other>(items.back().value));

    auto topic = channel::Channel::deserialize(std::string_view(tests::fixture(
        "channel.json", "topic", unknown_elements_patch({"/header/carouselHeaderRenderer/contents"}))));
    ASSERT_TRUE(topic) << topic.error().to_string();
    // std::get expects the topic header to read as a contents renderer of carousel items.
    const auto& carousel
        = std::get<ContentsRenderer<channel::CarouselHeaderRendererItem>>(topic->header->value).contents;
    // The count includes the two added items. Only the first is checked for Other.
    ASSERT_EQ(carousel.size(), 4U);
    EXPECT_TRUE(std::holds_alternative<channel::CarouselHeaderRendererItem::Other>(carousel.front().value));
}

TEST(Noise, UnknownRenderersInItemListsReadAsOther)
{
    // The member is read clean and then with its own root array padded through "".
    const std::string list = tests::fixture("list_items.json", "item_list");
    auto clean = read_response<LenientList<video_item::YouTubeListItem>>(list);
    auto noisy = read_response<LenientList<video_item::YouTubeListItem>>(
        tests::fixture("list_items.json", "item_list", unknown_elements_patch({""})));
    ASSERT_TRUE(clean);
    ASSERT_TRUE(noisy);
    // The noisy list has exactly two more items: the two unknown renderers.
    ASSERT_EQ(noisy->items.size(), clean->items.size() + 2);
    EXPECT_TRUE(std::holds_alternative<video_item::YouTubeListItem::Other>(noisy->items.front().value));
    EXPECT_TRUE(std::holds_alternative<video_item::YouTubeListItem::Other>(noisy->items.back().value));
    // With the first and last items taken off, the rest must equal the clean read, so padding
    // moved or changed nothing else.
    noisy->items.erase(noisy->items.begin());
    noisy->items.pop_back();
    EXPECT_EQ(*noisy, *clean);
}

TEST(Noise, LoggedListKeepsGoodItemsAndWarnsOnceForTheBadElement)
{
    const std::string good = tests::fixture("pictures.json", "lockup_image");
    // The middle element is an object that does not read as a content image. The good copies on
    // either side must both survive.
    auto read = read_response<LenientList<ContentImage>>("[" + good + R"(, {"b":1,"a":2}, )" + good + "]");
    ASSERT_TRUE(read) << read.error().to_string();
    ASSERT_EQ(read->items.size(), 2U);
    EXPECT_EQ(read->items[0], read->items[1]);
    // One warning, quoting the bad element with its keys in their input order, "b" before "a".
    EXPECT_EQ(read->warnings, std::vector<std::string> {R"(error deserializing item: {"b":1,"a":2})"});

    // In a LenientList of ContentImage, which has no Other alternative, an unknown renderer is
    // dropped and quoted verbatim in its warning.
    auto unknown = read_response<LenientList<ContentImage>>(std::string("[") + unknown_renderer + "]");
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->items.empty());
    EXPECT_EQ(unknown->warnings,
        std::vector<std::string> {std::string("error deserializing item: ")
            + R"({"zzUnknownRenderer":{"deep":[{"x":[1,{"y":null}]}],"text":"t"}})"});
}

// Returns `open` `depth` times, then `middle`, then `close` `depth` times. For example, nested(2,
// "[", "", "]") is "[[]]". The reserve is the exact final size.
std::string nested(int depth, std::string_view open, std::string_view middle, std::string_view close)
{
    std::string text;
    text.reserve(depth * (open.size() + close.size()) + middle.size());
    for (int i = 0; i < depth; ++i) {
        text += open;
    }
    text += middle;
    for (int i = 0; i < depth; ++i) {
        text += close;
    }
    return text;
}

// Each body goes 100000 levels deep and is read by every reader below.
TEST(Nesting, HundredThousandLevelsFailEveryReader)
{
    const std::vector<std::string> bodies = {
        nested(100000, "[", "", "]"),
        nested(100000, R"({"runs":[)", R"({"text":"x"})", "]}"),
        nested(100000, R"({"error":)", "{}", "}"),
        nested(100000, "[", "", ""),
    };
    for (const auto& body : bodies) {
        // A failed ASSERT_FALSE returns only from this lambda, so the remaining readers still run.
        auto expect_depth_error = [](const auto& read) {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().message(), "recursion limit exceeded");
        };
        expect_depth_error(read_response<std::string, text::plain_text>(body));
        expect_depth_error(read_response<url_endpoint::NavigationEndpoint>(body));
        expect_depth_error(read_response<LenientList<ContentImage>>(body));
        expect_depth_error(ErrorResponse::deserialize(std::string_view(body)));
        expect_depth_error(OauthTokenResponse::deserialize(std::string_view(body)));
        expect_depth_error(search::Search::deserialize(std::string_view(body)));
        expect_depth_error(read_response<video_item::YouTubeListItem>(body));
        expect_depth_error(video_details::VideoDetails::deserialize(std::string_view(body)));
        expect_depth_error(video_details::VideoComments::deserialize(std::string_view(body)));
        expect_depth_error(channel::Channel::deserialize(std::string_view(body)));
        expect_depth_error(playlist::Playlist::deserialize(std::string_view(body)));
    }
    // Nested wrappers of list items, with the depth carried through item content rather than
    // through bare JSON.
    auto rich = read_response<video_item::YouTubeListItem>(
        nested(100000, R"({"richItemRenderer":{"content":)", R"({"x":1})", "}}"));
    ASSERT_FALSE(rich);
    EXPECT_EQ(rich.error().message(), "recursion limit exceeded");
}

TEST(Nesting, ReadersRecurseSafelyUpToTheLimit)
{
    // 63 levels of runs are 126 levels of JSON, within the limit of 128.
    auto deepest
        = read_response<std::string, text::plain_text>(nested(63, R"({"runs":[)", R"({"text":"x"})", "]}"));
    ASSERT_TRUE(deepest) << deepest.error().to_string();
    // Every level of runs is read down to the single text "x".
    EXPECT_EQ(*deepest, "x");
    // One more level of runs adds two levels of JSON and must fail.
    auto too_deep
        = read_response<std::string, text::plain_text>(nested(64, R"({"runs":[)", R"({"text":"x"})", "]}"));
    ASSERT_FALSE(too_deep);

    // 63 nested wrappers are 127 levels of JSON.
    auto deepest_item = read_response<video_item::YouTubeListItem>(
        nested(63, R"({"richItemRenderer":{"content":)", R"({"x":1})", "}}"));
    ASSERT_TRUE(deepest_item) << deepest_item.error().to_string();
    // The outermost item reads as a rich item renderer.
    EXPECT_TRUE(std::holds_alternative<video_item::RichItemRenderer>(deepest_item->value));

    // The outer array is the list. Its single element is 126 nested arrays, which fails to read as
    // a content image.
    const std::string deep_bad = nested(127, "[", "", "]");
    auto list = read_response<LenientList<ContentImage>>(deep_bad);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->warnings.size(), 1U);
    // The list still reads, and its one warning quotes the whole 126-level element.
    EXPECT_EQ(list->warnings[0], "error deserializing item: " + nested(126, "[", "", "]"));
}

} // namespace
} // namespace skimmer::client::response
