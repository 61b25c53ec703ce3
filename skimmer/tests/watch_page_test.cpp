/*
 * Tests how a watch page's JSON deserializes into VideoDetails, and how two of its parts
 * deserialize alone into ItemSection and CommentItemSectionHeader, from fixture entries in
 * watch.json. One test walks every part of the unmodified page. The others use
 * tests::run_read_cases to apply a JSON Patch to a named fixture entry, then expect either an
 * exact error text or, with an empty text, a check on the parsed value. The cases draw the line
 * between faults that fail the whole read and faults a LenientList absorbs. In the latter, one
 * item is dropped and a warning is recorded that starts with the item's raw JSON.
 */
#include "skimmer/client/response/video_details/comment_sections.hpp"
#include "skimmer/client/response/video_details/video_details.hpp"
#include "skimmer/tests/fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skimmer::client::response::video_details {
namespace {

constexpr const char* watch_file = "watch.json";
// JSON Pointer to the main column's item list; related points at the recommendations object. Both
// serve as prefixes for path.
constexpr const char* column = "/contents/twoColumnWatchNextResults/results/results/contents";
constexpr const char* related = "/contents/twoColumnWatchNextResults/secondaryResults/secondaryResults";

std::string path(const char* base, const std::string& rest)
{
    return std::string(base) + rest;
}

// Dereferences contents and the optional column without checking, so callers must already know the
// page has both.
const LenientList<VideoResultsItem>& column_of(const VideoDetails& page)
{
    return *page.contents->two_column_watch_next_results.results.results.contents;
}

// Records each item's variant index. On the fixture the column reads as {0, 1, 2, 2, 3}, where 2
// is an item section and the trailing 3 is the unknown shelf.
std::vector<std::size_t> kinds_of(const LenientList<VideoResultsItem>& items)
{
    std::vector<std::size_t> kinds;
    for (const auto& item : items.items) {
        kinds.push_back(item.value.index());
    }
    return kinds;
}

// An endpoint holds either one continuation command or a command executor with a list of them. For
// the executor, the first command's token is returned, or an empty string when the list is empty.
// std::get throws if the endpoint holds neither.
std::string token_of(const ContinuationEndpoint& endpoint)
{
    if (const auto* command = std::get_if<ContinuationCommandWrap>(&endpoint.value)) {
        return command->continuation_command.token;
    }
    const auto& commands
        = std::get<CommandExecutorCommandWrap>(endpoint.value).command_executor_command.commands;
    return commands.empty() ? std::string() : commands.front().continuation_command.token;
}

// Concatenates only the text of each component, so a label run and a link run read back as one
// plain string.
std::string watch_joined(const client::response::text::TextComponents& components)
{
    std::string text;
    for (const auto& component : components) {
        text += component.text;
    }
    return text;
}

TEST(WatchPage, ReadsEveryPartOfThePage)
{
    auto page = VideoDetails::deserialize(std::string_view(tests::fixture(watch_file, "watch")));
    ASSERT_TRUE(page) << page.error().to_string();
    EXPECT_EQ(page->response_context.visitor_data, "CgtHbHh2Uk1sX3pVUSiAhbqwBjIKCgJERRIEEgAgLw%3D%3D");
    ASSERT_TRUE(page->current_video_endpoint);
    EXPECT_EQ(page->current_video_endpoint->watch_endpoint.video_id, "tinySynth01");
    ASSERT_TRUE(page->video_details);
    EXPECT_EQ(page->video_details->length_seconds, 754U);

    // The main column reads without warnings, so each item below sits at a known index.
    const auto& items = column_of(*page);
    EXPECT_TRUE(items.warnings.empty());
    // Primary, secondary, entry point, comment section, an unknown shelf.
    ASSERT_EQ(kinds_of(items), (std::vector<std::size_t> {0, 1, 2, 2, 3}));

    // std::get throws on a wrong kind; the kind list asserted above guards these lookups.
    const auto& primary = std::get<VideoPrimaryInfoRenderer>(items.items[0].value);
    EXPECT_EQ(primary.title, "Building a tiny synth");
    ASSERT_TRUE(primary.view_count);
    EXPECT_EQ(primary.view_count->video_view_count_renderer.view_count, "48,213 views");
    EXPECT_FALSE(primary.view_count->video_view_count_renderer.is_live);
    EXPECT_EQ(primary.date_text, "Mar 3, 2024");
    // The share button is of a kind the menu does not know and is dropped.
    const auto& buttons = primary.video_actions.menu_renderer.top_level_buttons;
    // The three buttons left hold one of each kind the menu reads: a like/dislike view model, a
    // like/dislike renderer and a plain toggle button.
    ASSERT_EQ(buttons.size(), 3U);
    EXPECT_EQ(std::get<TopLevelButton::SegmentedLikeDislikeButtonViewModel>(buttons[0].value)
                  .like_button_view_model.like_button_view_model.toggle_button_view_model
                  .toggle_button_view_model.default_button_view_model.button_view_model.accessibility_text,
        "like this video along with 1,204 other people");
    const auto& renderer = std::get<TopLevelButton::SegmentedLikeDislikeButtonRenderer>(buttons[1].value);
    EXPECT_EQ(renderer.like_button.toggle_button_renderer.default_icon.icon_type, IconType::Like);
    EXPECT_EQ(renderer.like_button.toggle_button_renderer.accessibility_data,
        "like this video along with 1,204 other people");
    EXPECT_EQ(std::get<ToggleButton>(buttons[2].value).accessibility_data, "I like this");

    const auto& secondary = std::get<VideoSecondaryInfoRenderer>(items.items[1].value);
    const auto& owner = secondary.owner.video_owner_renderer;
    EXPECT_EQ(owner.title.text, "Synth Lab");
    ASSERT_TRUE(owner.title.link);
    EXPECT_EQ(owner.thumbnail.thumbnails.size(), 2U);
    EXPECT_EQ(owner.subscriber_count_text, "12.3K subscribers");
    ASSERT_EQ(owner.badges.size(), 1U);
    EXPECT_EQ(owner.badges[0].metadata_badge_renderer.style, ChannelBadgeStyle::BadgeStyleTypeVerified);
    ASSERT_TRUE(secondary.description);
    // The description has two runs, joined below into one line, and the attributed form yields the
    // same text.
    EXPECT_EQ(secondary.description->size(), 2U);
    EXPECT_EQ(watch_joined(*secondary.description), "Parts list: https://example.org/parts");
    ASSERT_TRUE(secondary.attributed_description);
    EXPECT_EQ(watch_joined(*secondary.attributed_description), "Parts list: https://example.org/parts");
    ASSERT_TRUE(secondary.metadata_row_container);
    const auto& rows = secondary.metadata_row_container->metadata_row_container_renderer.rows;
    ASSERT_EQ(rows.size(), 1U);
    ASSERT_EQ(rows[0].metadata_row_renderer.contents.size(), 2U);
    EXPECT_EQ(watch_joined(rows[0].metadata_row_renderer.contents[0]), "Theme One");

    // Items 2 and 3 are both item sections; the inner variant tells the comments entry point apart
    // from the comment section.
    const auto& entry
        = std::get<ItemSection::CommentsEntryPoint>(std::get<ItemSection>(items.items[2].value).value);
    ASSERT_EQ(entry.contents.size(), 1U);
    EXPECT_EQ(entry.contents[0].comments_entry_point_header_renderer.comment_count, "312");
    const auto& section
        = std::get<ItemSection::CommentItemSection>(std::get<ItemSection>(items.items[3].value).value);
    ASSERT_EQ(section.contents.size(), 1U);
    // The comment section holds only a continuation item, whose token is read through whichever
    // command form it uses.
    EXPECT_EQ(token_of(section.contents[0].continuation_item_renderer.continuation_endpoint),
        "Eg0SC2ZpcnN0Q29tbWVudHM");

    const auto& recommendations
        = page->contents->two_column_watch_next_results.secondary_results->secondary_results;
    ASSERT_TRUE(recommendations.results);
    // A related video without a title is a warning; the continuation item stays in the list.
    ASSERT_EQ(recommendations.results->items.size(), 2U);
    EXPECT_TRUE(std::holds_alternative<ContinuationItemRenderer>(recommendations.results->items[1].value));
    // The warning starts with the dropped item's raw JSON, so it names the failing video by its
    // id.
    ASSERT_EQ(recommendations.results->warnings.size(), 1U);
    EXPECT_TRUE(recommendations.results->warnings[0].starts_with(
        R"(error deserializing item: {"compactVideoRenderer":{"videoId":"relB0000002")"));
    // Continuations are kept apart from the results; here there is a single next-continuation
    // token.
    ASSERT_TRUE(recommendations.continuations);
    ASSERT_EQ(recommendations.continuations->size(), 1U);
    EXPECT_EQ(recommendations.continuations->front().next_continuation_data.continuation, "bmV4dFJlbGF0ZWQ");

    // Three panels in fixture order: one of unknown kind read as Other, the comments panel with
    // its sort menu, and the chapter list.
    const auto& panels = page->engagement_panels;
    EXPECT_TRUE(panels.warnings.empty());
    ASSERT_EQ(panels.items.size(), 3U);
    EXPECT_TRUE(std::holds_alternative<EngagementPanelRenderer::Other>(
        panels.items[0].engagement_panel_section_list_renderer.value));
    const auto& sort = std::get<EngagementPanelRenderer::EngagementPanelCommentsSection>(
        panels.items[1].engagement_panel_section_list_renderer.value)
                           .header.engagement_panel_title_header_renderer.menu.sort_filter_sub_menu_renderer
                           .sub_menu_items;
    ASSERT_EQ(sort.size(), 2U);
    // Each of the two sort options carries its own token, read through the same helper as the
    // comment section.
    EXPECT_EQ(token_of(sort[0].service_endpoint), "dG9wQ29tbWVudHM");
    EXPECT_EQ(token_of(sort[1].service_endpoint), "bmV3ZXN0Rmlyc3Q");
    const auto& chapters = std::get<EngagementPanelRenderer::EngagementPanelMacroMarkersDescriptionChapters>(
        panels.items[2].engagement_panel_section_list_renderer.value)
                               .content.macro_markers_list_renderer.contents;
    ASSERT_EQ(chapters.items.size(), 3U);
    EXPECT_TRUE(chapters.warnings.empty());
    const auto& third = chapters.items[2].macro_markers_list_item_renderer;
    EXPECT_EQ(third.title, "Envelope and VCA");
    EXPECT_EQ(third.on_tap.watch_endpoint.start_time_seconds, 310U);
    // A chapter without thumbnails still reads.
    EXPECT_TRUE(third.thumbnail.thumbnails.empty());
    EXPECT_EQ(
        chapters.items[1].macro_markers_list_item_renderer.on_tap.watch_endpoint.start_time_seconds, 65U);
}

// Builds a one-operation JSON Patch that replaces the value at pointer at. Both arguments are
// spliced in as they are, so value must already be JSON text: a string needs its own quotes, while
// 5 or [] go in bare.
std::string watch_replace(const std::string& at, const std::string& value)
{
    return R"([{"op":"replace","path":")" + at + R"(","value":)" + value + "}]";
}

// Builds a one-operation JSON Patch that removes the member or element at pointer at.
std::string watch_remove(const std::string& at)
{
    return R"([{"op":"remove","path":")" + at + R"("}])";
}

TEST(WatchPage, WhatFailsThePageAndWhatOnlyCostsAnItem)
{
    using Case = tests::ReadCase<VideoDetails>;
    // Builds a check on the main column's kinds and warning count, where a dropped item shows as a
    // missing index plus one warning. For example, replacing the unknown shelf at /4 with a bare
    // string, or with an object of two keys, gives {0, 1, 2, 2} and one warning. By contrast, an
    // object keyed none reads as kind 3 whatever its body.
    const auto column_is = [](std::vector<std::size_t> kinds, std::size_t warnings) {
        return [kinds, warnings](const VideoDetails& page) {
            EXPECT_EQ(kinds_of(column_of(page)), kinds);
            EXPECT_EQ(column_of(page).warnings.size(), warnings);
        };
    };
    // These helpers assume the primary and secondary items still sit at positions 0 and 1, so they
    // suit only cases that leave those items readable.
    const auto primary_of = [](const VideoDetails& page) -> const VideoPrimaryInfoRenderer& {
        return std::get<VideoPrimaryInfoRenderer>(column_of(page).items[0].value);
    };
    const auto secondary_of = [](const VideoDetails& page) -> const VideoSecondaryInfoRenderer& {
        return std::get<VideoSecondaryInfoRenderer>(column_of(page).items[1].value);
    };
    // The chapter list is taken as the last panel, which holds only while every panel before it
    // reads.
    const auto chapters_of = [](const VideoDetails& page) -> const LenientList<MacroMarkersListItem>& {
        return std::get<EngagementPanelRenderer::EngagementPanelMacroMarkersDescriptionChapters>(
            page.engagement_panels.items.back().engagement_panel_section_list_renderer.value)
            .content.macro_markers_list_renderer.contents;
    };
    // Pointer to the second chapter; start is that chapter's start time.
    const std::string chapter = "/engagementPanels/2/engagementPanelSectionListRenderer/content/"
                                "macroMarkersListRenderer/contents/1/macroMarkersListItemRenderer";
    const std::string start = chapter + "/onTap/watchEndpoint/startTimeSeconds";
    // A chapter that fails costs only itself: three chapters become two, with one warning starting
    // with that chapter's raw JSON.
    const auto chapter_fails = [&](const VideoDetails& page) {
        EXPECT_EQ(chapters_of(page).items.size(), 2U);
        ASSERT_EQ(chapters_of(page).warnings.size(), 1U);
        EXPECT_TRUE(chapters_of(page).warnings[0].starts_with(
            R"(error deserializing item: {"macroMarkersListItemRenderer":)"));
    };
    // Built ahead so each case below can take its patch by index; inserting or moving an entry
    // shifts the patch of every later case.
    const std::vector<std::string> patches = {
        watch_remove(path(column,
            "/1/videoSecondaryInfoRenderer/metadataRowContainer/metadataRowContainerRenderer/"
            "rows/0/metadataRowRenderer")),
        watch_replace(
            path(column, "/1/videoSecondaryInfoRenderer/owner/videoOwnerRenderer/title"), R"({"runs":[]})"),
        watch_replace(path(column, "/2/itemSectionRenderer/sectionIdentifier"), R"("comments-something")"),
        watch_replace(path(column, "/2/itemSectionRenderer/sectionIdentifier"), "1"),
        watch_replace(path(column, "/2/itemSectionRenderer/sectionIdentifier"), "3"),
        watch_remove(path(column, "/0/videoPrimaryInfoRenderer/videoActions/menuRenderer/topLevelButtons")),
        watch_replace(
            path(column, "/0/videoPrimaryInfoRenderer/videoActions/menuRenderer/topLevelButtons"), "[]"),
        watch_replace(
            path(column, "/0/videoPrimaryInfoRenderer/viewCount"), R"({"videoViewCountRenderer":{}})"),
        watch_replace(path(column, "/0/videoPrimaryInfoRenderer/dateText"), "5"),
        watch_remove(path(column, "/0/videoPrimaryInfoRenderer/viewCount/videoViewCountRenderer/viewCount")),
        watch_replace(path(column, "/4"), R"("none")"),
        watch_replace(path(column, "/4"), R"({"none":{"x":[1]}})"),
        watch_replace(path(column, "/4"), R"({"videoPrimaryInfoRenderer":{},"x":1})"),
        watch_replace(
            path(column, "/1/videoSecondaryInfoRenderer/attributedDescription"), R"({"commandRuns":[]})"),
        watch_replace(
            path(column, "/1/videoSecondaryInfoRenderer/description"), R"({"runs":[{"bold":true}]})"),
        watch_remove(chapter + "/title"),
        watch_replace(start, "12.5"),
        watch_replace(start, "-1"),
        watch_replace(start, "4294967296"),
        watch_replace(start, R"("65")"),
        watch_replace(start, "4294967295"),
        watch_remove("/engagementPanels/1/engagementPanelSectionListRenderer/targetId"),
        watch_remove("/engagementPanels/1/engagementPanelSectionListRenderer/header"),
        watch_replace("/engagementPanels/1/engagementPanelSectionListRenderer/header/"
                      "engagementPanelTitleHeaderRenderer/"
                      "menu/sortFilterSubMenuRenderer/subMenuItems/1",
            R"({"title":"Newest first"})"),
        watch_replace(
            "/engagementPanels/2/engagementPanelSectionListRenderer/content/macroMarkersListRenderer/"
            "contents",
            "{}"),
        watch_replace(
            "/engagementPanels/0/engagementPanelSectionListRenderer", R"({"targetId":"x","content":5})"),
        watch_replace("/engagementPanels/0/engagementPanelSectionListRenderer", "[]"),
        watch_replace("/engagementPanels/0/engagementPanelSectionListRenderer", "7"),
    };
    // A panel that fails is dropped from the three, leaving two and one warning, while the page
    // still reads.
    const auto warns_panel = [](const VideoDetails& page) {
        EXPECT_EQ(page.engagement_panels.items.size(), 2U);
        EXPECT_EQ(page.engagement_panels.warnings.size(), 1U);
    };
    // Cases with an error text must fail the whole page with exactly that text: a missing required
    // field, a null or mistyped panel list, a current video without an id. Cases with an empty
    // text must read, and their check shows what one bad part cost: an item of the main column, a
    // chapter, a panel, or only an optional part such as the metadata rows.
    tests::run_read_cases<VideoDetails>(watch_file,
        {
            Case {"bare page", "bare", "[]", "",
                [](const VideoDetails& page) {
                    // The bare entry reads with no panels and with contents, current video
                    // endpoint and visitor data all absent.
                    EXPECT_FALSE(page.contents);
                    EXPECT_FALSE(page.current_video_endpoint);
                    EXPECT_TRUE(page.engagement_panels.items.empty());
                    EXPECT_FALSE(page.response_context.visitor_data);
                }},
            Case {"no panels", "watch", R"([{"op":"remove","path":"/engagementPanels"}])",
                "missing field `engagementPanels`"},
            Case {"null panels", "watch", R"([{"op":"replace","path":"/engagementPanels","value":null}])",
                "invalid type: null, expected a sequence"},
            Case {"no response context", "watch", R"([{"op":"remove","path":"/responseContext"}])",
                "missing field `responseContext`"},
            Case {"current video without id", "watch",
                R"([{"op":"replace","path":"/currentVideoEndpoint","value":{"watchEndpoint":{}}}])",
                "missing field `videoId`"},
            Case {"contents without the inner results", "watch",
                R"([{"op":"remove","path":"/contents/twoColumnWatchNextResults/results/results"}])",
                "missing field `results`"},
            Case {"main column that is not a list", "watch", watch_replace(column, "{}").c_str(),
                "invalid type: map, expected a sequence"},
            Case {"null main column", "watch", watch_replace(column, "null").c_str(), "",
                [](const VideoDetails& page) {
                    // A null main column reads as absent, while a map in its place fails the whole
                    // page.
                    EXPECT_FALSE(page.contents->two_column_watch_next_results.results.results.contents);
                }},
            Case {"empty recommendations", "watch", watch_replace(related, "{}").c_str(), "",
                [](const VideoDetails& page) {
                    const auto& results
                        = page.contents->two_column_watch_next_results.secondary_results->secondary_results;
                    // An empty recommendations object leaves both the results and the
                    // continuations absent.
                    EXPECT_FALSE(results.results);
                    EXPECT_FALSE(results.continuations);
                }},
            Case {"continuation that does not read", "watch",
                watch_replace(path(related, "/continuations"),
                    R"([{"x":1},{"nextRadioContinuationData":{"continuation":"R"}}])")
                    .c_str(),
                "",
                [](const VideoDetails& page) {
                    const auto& results
                        = page.contents->two_column_watch_next_results.secondary_results->secondary_results;
                    // The first continuation, an object with only x, does not read and is left
                    // out. The second, keyed nextRadioContinuationData, still fills
                    // next_continuation_data.
                    ASSERT_EQ(results.continuations->size(), 1U);
                    EXPECT_EQ(results.continuations->front().next_continuation_data.continuation, "R");
                }},
            Case {"row without its renderer drops the rows", "watch", patches[0].c_str(), "",
                [&](const VideoDetails& page) { EXPECT_FALSE(secondary_of(page).metadata_row_container); }},
            Case {"owner title without a run", "watch", patches[1].c_str(), "",
                [](const VideoDetails& page) {
                    // An owner title with no runs fails the secondary item at index 1. That item
                    // is dropped with one warning, while the rest of the column stays.
                    EXPECT_EQ(kinds_of(column_of(page)), (std::vector<std::size_t> {0, 2, 2, 3}));
                    ASSERT_EQ(column_of(page).warnings.size(), 1U);
                }},
            Case {"unknown section identifier", "watch", patches[2].c_str(), "", column_is({0, 1, 2, 3}, 1)},
            Case {"section identifier by position", "watch", patches[3].c_str(), "",
                [](const VideoDetails& page) {
                    // The integer 1 selects the variant at position 1, the comment item section.
                    // The order is the one the ItemSection error text lists: comments-entry-point,
                    // comment-item-section, none.
                    const auto& section = std::get<ItemSection>(column_of(page).items[2].value);
                    // The entry point's elements do not read as comment sections and are dropped.
                    EXPECT_TRUE(std::get<ItemSection::CommentItemSection>(section.value).contents.empty());
                }},
            Case {"section identifier past the variants", "watch", patches[4].c_str(), "",
                column_is({0, 1, 2, 3}, 1)},
            Case {"no button list", "watch", patches[5].c_str(), "", column_is({1, 2, 2, 3}, 1)},
            Case {"empty button list", "watch", patches[6].c_str(), "",
                [&](const VideoDetails& page) {
                    // An empty button list reads; only a missing list fails the primary item, as
                    // the previous case shows.
                    EXPECT_TRUE(primary_of(page).video_actions.menu_renderer.top_level_buttons.empty());
                }},
            Case {"view count without its text", "watch", patches[7].c_str(), "", column_is({1, 2, 2, 3}, 1)},
            Case {"date that is not a text", "watch", patches[8].c_str(), "", column_is({1, 2, 2, 3}, 1)},
            Case {"view count renderer without a count", "watch", patches[9].c_str(), "",
                column_is({1, 2, 2, 3}, 1)},
            Case {"bare none", "watch", patches[10].c_str(), "", column_is({0, 1, 2, 2}, 1)},
            Case {"none with a body", "watch", patches[11].c_str(), "", column_is({0, 1, 2, 2, 3}, 0)},
            Case {"item with two keys", "watch", patches[12].c_str(), "", column_is({0, 1, 2, 2}, 1)},
            Case {"attributed description without content", "watch", patches[13].c_str(), "",
                column_is({0, 2, 2, 3}, 1)},
            Case {
                "description run without text", "watch", patches[14].c_str(), "", column_is({0, 2, 2, 3}, 1)},
            Case {"chapter without title", "watch", patches[15].c_str(), "", chapter_fails},
            Case {"chapter start with a fraction", "watch", patches[16].c_str(), "", chapter_fails},
            Case {"negative chapter start", "watch", patches[17].c_str(), "", chapter_fails},
            Case {"chapter start past 32 bits", "watch", patches[18].c_str(), "", chapter_fails},
            Case {"chapter start as text", "watch", patches[19].c_str(), "", chapter_fails},
            Case {"largest chapter start", "watch", patches[20].c_str(), "",
                [&](const VideoDetails& page) {
                    // 4294967295 is the largest value a 32-bit start time holds, and it reads. One
                    // more, 4294967296, fails the chapter, as do a fraction, a negative, a quoted
                    // number and a missing title.
                    EXPECT_EQ(chapters_of(page)
                                  .items[1]
                                  .macro_markers_list_item_renderer.on_tap.watch_endpoint.start_time_seconds,
                        4294967295U);
                }},
            Case {"panel without target", "watch", patches[21].c_str(), "", warns_panel},
            Case {"comments panel without header", "watch", patches[22].c_str(), "", warns_panel},
            Case {"sort item without endpoint", "watch", patches[23].c_str(), "", warns_panel},
            Case {"chapter list that is not a list", "watch", patches[24].c_str(), "", warns_panel},
            Case {"unknown panel with any body", "watch", patches[25].c_str(), "",
                [](const VideoDetails& page) {
                    // A panel whose targetId is unknown reads as Other whatever its content. A
                    // panel without targetId, or an array or a number in the renderer's place,
                    // costs only that panel.
                    EXPECT_TRUE(std::holds_alternative<EngagementPanelRenderer::Other>(
                        page.engagement_panels.items[0].engagement_panel_section_list_renderer.value));
                }},
            Case {"panel as an empty array", "watch", patches[26].c_str(), "", warns_panel},
            Case {"panel that is no object", "watch", patches[27].c_str(), "", warns_panel},
        });
}

// The length is a small extra on the page: when it does not read, the page still does.
TEST(WatchPage, LengthWhereThePageHasIt)
{
    using Case = tests::ReadCase<VideoDetails>;
    // Builds a check that the length matches and that contents still read, since a bad length
    // costs only the length itself.
    const auto length_is = [](std::optional<std::uint32_t> expected) {
        return [expected](const VideoDetails& page) {
            EXPECT_EQ(page.video_details ? page.video_details->length_seconds : std::nullopt, expected);
            EXPECT_TRUE(page.contents);
        };
    };
    // Builds a patch that replaces lengthSeconds with raw JSON, so only quoted values arrive as
    // strings.
    const auto length = [](const char* value) {
        return std::string(R"([{"op":"replace","path":"/videoDetails/lengthSeconds","value":)") + value
            + "}]";
    };
    // The length must be a quoted decimal string that fits 32 bits: "4294967295" reads, while the
    // bare number 61, "-1", "4294967296" and null all leave the length absent.
    const std::string largest = length(R"("4294967295")");
    const std::string as_number = length("61");
    const std::string negative = length(R"("-1")");
    const std::string too_large = length(R"("4294967296")");
    const std::string null_length = length("null");
    tests::run_read_cases<VideoDetails>(watch_file,
        {
            Case {"length as text", "watch", "[]", "", length_is(754)},
            Case {"largest length", "watch", largest.c_str(), "", length_is(4294967295U)},
            Case {"length as a number", "watch", as_number.c_str(), "", length_is(std::nullopt)},
            Case {"negative length", "watch", negative.c_str(), "", length_is(std::nullopt)},
            Case {"length past 32 bits", "watch", too_large.c_str(), "", length_is(std::nullopt)},
            Case {"null length", "watch", null_length.c_str(), "", length_is(std::nullopt)},
            Case {"no video details", "watch", R"([{"op":"remove","path":"/videoDetails"}])", "",
                length_is(std::nullopt)},
            Case {"video details that are no object", "watch",
                R"([{"op":"replace","path":"/videoDetails","value":"754"}])", "", length_is(std::nullopt)},
            Case {"array form without the details", "bare",
                R"([{"op":"replace","path":"","value":[null,null,[],{}]}])", "",
                [](const VideoDetails& page) { EXPECT_FALSE(page.video_details); }},
            Case {"array form with the details", "bare",
                R"([{"op":"replace","path":"","value":[null,null,[],{},{"lengthSeconds":"61"}]}])", "",
                [](const VideoDetails& page) {
                    // The page may also be a positional array. With four elements the details are
                    // absent; a fifth element supplies them, here with a length of 61.
                    ASSERT_TRUE(page.video_details);
                    EXPECT_EQ(page.video_details->length_seconds, 61U);
                }},
        });
}

TEST(CommentSections, ItemSectionsAndTheSortMenu)
{
    using Case = tests::ReadCase<ItemSection>;
    // The two item section entries are read on their own. Here the faults that only cost an item
    // within the page's column become errors of the whole read: a missing sectionIdentifier, one
    // that differs only in letter case, or an index past the three variants.
    tests::run_read_cases<ItemSection>(watch_file,
        {
            Case {"entry point", "entry_point_section", "[]", "",
                [](const ItemSection& section) {
                    const auto& entry = std::get<ItemSection::CommentsEntryPoint>(section.value);
                    ASSERT_EQ(entry.contents.size(), 1U);
                }},
            Case {"entry point without a count", "entry_point_section",
                R"([{"op":"remove","path":"/contents/0/commentsEntryPointHeaderRenderer/commentCount"}])", "",
                [](const ItemSection& section) {
                    // Without its count the header element does not read and is dropped, leaving
                    // the entry point with no contents rather than failing.
                    EXPECT_TRUE(std::get<ItemSection::CommentsEntryPoint>(section.value).contents.empty());
                }},
            Case {"empty comment section", "comment_item_section",
                R"([{"op":"replace","path":"/contents","value":[]}])", "",
                [](const ItemSection& section) {
                    EXPECT_TRUE(std::get<ItemSection::CommentItemSection>(section.value).contents.empty());
                }},
            Case {"comment section element without its renderer", "comment_item_section",
                R"([{"op":"add","path":"/contents/0","value":{"x":{}}}])", "",
                [](const ItemSection& section) {
                    // An element added in front without a known renderer is dropped, leaving only
                    // the original continuation element.
                    EXPECT_EQ(std::get<ItemSection::CommentItemSection>(section.value).contents.size(), 1U);
                }},
            Case {"none with other keys", "comment_item_section",
                R"([{"op":"replace","path":"/sectionIdentifier","value":"none"}])", "",
                [](const ItemSection& section) {
                    // An identifier of none reads as None even though contents and the other keys
                    // are still present.
                    EXPECT_TRUE(std::holds_alternative<ItemSection::None>(section.value));
                }},
            Case {"no identifier", "comment_item_section", R"([{"op":"remove","path":"/sectionIdentifier"}])",
                "missing field `sectionIdentifier`"},
            Case {"unknown identifier", "comment_item_section",
                R"([{"op":"replace","path":"/sectionIdentifier","value":"Comment-Item-Section"}])",
                "unknown variant `Comment-Item-Section`, expected one of `comments-entry-point`, "
                "`comment-item-section`, `none`"},
            Case {"identifier past the variants", "comment_item_section",
                R"([{"op":"replace","path":"/sectionIdentifier","value":3}])",
                "invalid value: integer `3`, expected variant index 0 <= i < 3"},
            Case {"no contents", "comment_item_section", R"([{"op":"remove","path":"/contents"}])",
                "missing field `contents`"},
            Case {"array form", "comment_item_section",
                R"([{"op":"replace","path":"","value":["comment-item-section",[{"continuationItemRenderer":{"continuationEndpoint":{"continuationCommand":{"token":"A"}}}}]]}])",
                "",
                [](const ItemSection& section) {
                    // The array form lists the identifier first and then the contents, here a
                    // single continuation item.
                    EXPECT_EQ(std::get<ItemSection::CommentItemSection>(section.value).contents.size(), 1U);
                }},
            Case {"neither object nor array", "comment_item_section",
                R"([{"op":"replace","path":"","value":"none"}])",
                R"(invalid type: string "none", expected internally tagged enum ItemSection)"},
        });

    using HeaderCase = tests::ReadCase<CommentItemSectionHeader>;
    // Pointer to the sort menu, relative to the root of the header entry.
    const std::string menu = "/engagementPanelTitleHeaderRenderer/menu/sortFilterSubMenuRenderer";
    const std::string no_endpoint = watch_remove(menu + "/subMenuItems/0/serviceEndpoint");
    const std::string no_menu = watch_remove(menu);
    // Inside the header, sort items are strict: an item without serviceEndpoint, or a missing
    // menu, fails the whole header. Within a page, the same fault costs only the comments panel.
    tests::run_read_cases<CommentItemSectionHeader>(watch_file,
        {
            HeaderCase {"sort menu", "comments_header", "[]", "",
                [](const CommentItemSectionHeader& header) {
                    EXPECT_EQ(header.engagement_panel_title_header_renderer.menu.sort_filter_sub_menu_renderer
                                  .sub_menu_items.size(),
                        2U);
                }},
            HeaderCase {"sort item without endpoint", "comments_header", no_endpoint.c_str(),
                "missing field `serviceEndpoint`"},
            HeaderCase {"no sort menu", "comments_header", no_menu.c_str(),
                "missing field `sortFilterSubMenuRenderer`"},
        });
}

} // namespace
} // namespace skimmer::client::response::video_details
