/*
 * Checks Playlist::deserialize against the fixtures in playlist.json. One fixture has the classic
 * header and another has the view-model header, and a table of JSON Patch cases shows which broken
 * parts fail the whole page. The same table shows which broken parts are dropped, read as absent
 * or read as empty. Small helpers build single-operation patch strings and walk down to the
 * section list that several tests inspect.
 */
#include "skimmer/client/response/playlist.hpp"
#include "skimmer/tests/fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skimmer::client::response::playlist {
namespace {

// Every test in this file reads its fixtures from this one file.
constexpr const char* playlist_file = "playlist.json";

// Builds a one-operation replace patch. `value` is spliced in as raw JSON text, so a string value
// must carry its own quotes, as in R"("x")".
std::string replace(const std::string& at, const std::string& value)
{
    return R"([{"op":"replace","path":")" + at + R"(","value":)" + value + "}]";
}

// Builds a one-operation remove patch for the JSON Pointer `at`.
std::string remove(const std::string& at)
{
    return R"([{"op":"remove","path":")" + at + R"("}])";
}

// Dereferences `contents` and takes the first tab with .at(0), so call it only on pages that have
// contents and at least one tab.
const std::vector<ItemSection>& sections_of(const Playlist& page)
{
    return page.contents->two_column_browse_results_renderer.contents.at(0)
        .tab_renderer.content.section_list_renderer.contents;
}

using ViewModelHeader = ContentRenderer<PageHeaderRendererContent<PageHeaderRendererInner>>;

TEST(PlaylistPage, ClassicHeaderSidebarAndVideos)
{
    // The classic fixture exercises the playlistHeaderRenderer form of the header together with
    // the sidebar and alerts.
    auto page = Playlist::deserialize(std::string_view(tests::fixture(playlist_file, "classic")));
    ASSERT_TRUE(page) << page.error().to_string();
    // The section whose list wrapper is a number and the continuation item are dropped.
    const auto& sections = sections_of(*page);
    ASSERT_EQ(sections.size(), 2U);
    // The first section holds one playlist video list, and its lenient list keeps two items with
    // no warnings.
    ASSERT_EQ(sections[0].item_section_renderer.contents.size(), 1U);
    const auto& videos = sections[0].item_section_renderer.contents[0].playlist_video_list_renderer.contents;
    ASSERT_EQ(videos.items.size(), 2U);
    EXPECT_TRUE(videos.warnings.empty());
    // Items are variants; the first one reads as a PlaylistVideoRenderer.
    EXPECT_EQ(std::get<video_item::PlaylistVideoRenderer>(videos.items[0].value).length_seconds, 1300U);
    // The second section is kept even though none of its contents survived.
    EXPECT_TRUE(sections[1].item_section_renderer.contents.empty());

    // For this fixture the header variant holds the classic HeaderRenderer, so std::get does not
    // throw.
    const auto& header = std::get<HeaderRenderer>(page->header->value);
    EXPECT_EQ(header.playlist_id, "PLsynthbuilds");
    EXPECT_EQ(header.title, "Synth builds");
    EXPECT_EQ(header.description_text, "Every build, in order.");
    EXPECT_EQ(header.num_videos_text, "12 videos");
    ASSERT_TRUE(header.owner_text);
    EXPECT_EQ(header.owner_text->text, "Synth Lab");
    // The owner text keeps its link alongside the joined text.
    EXPECT_TRUE(header.owner_text->link);
    ASSERT_TRUE(header.playlist_header_banner);
    EXPECT_EQ(
        header.playlist_header_banner->hero_playlist_thumbnail_renderer.thumbnail.thumbnails.size(), 1U);
    // The byline keeps both entries, and the second is a playlistBylineRenderer with its own text.
    ASSERT_EQ(header.byline.size(), 2U);
    EXPECT_EQ(header.byline[1].playlist_byline_renderer.text, "Updated today");

    // The secondary sidebar item is of another kind and is dropped.
    const auto& sidebar = page->sidebar->playlist_sidebar_renderer.contents;
    ASSERT_EQ(sidebar.size(), 1U);
    const auto& info = sidebar[0].playlist_sidebar_primary_info_renderer;
    EXPECT_EQ(
        info.stats, (std::vector<std::string> {"12 videos", "3,301 views", "Last updated on Dec 1, 2024"}));
    EXPECT_EQ(info.thumbnail_renderer.playlist_video_thumbnail_renderer.thumbnail.thumbnails.size(), 1U);
    ASSERT_TRUE(info.description);
    // The description is optional, and here it holds two entries.
    EXPECT_EQ(info.description->size(), 2U);
    ASSERT_TRUE(page->alerts);
    EXPECT_EQ(page->alerts->front().alert_renderer.text, "Unavailable videos are hidden");
}

TEST(PlaylistPage, ViewModelHeader)
{
    // This fixture uses the pageHeaderRenderer form, which the ViewModelHeader alias unwraps.
    auto page = Playlist::deserialize(std::string_view(tests::fixture(playlist_file, "view_model")));
    ASSERT_TRUE(page) << page.error().to_string();
    const auto& inner = std::get<ViewModelHeader>(page->header->value).content.page_header_view_model;
    EXPECT_EQ(inner.title.dynamic_text_view_model.text, "Synth builds");
    const auto& rows = inner.metadata.content_metadata_view_model.metadata_rows;
    ASSERT_EQ(rows.size(), 2U);
    // The second metadata row keeps all three of its parts.
    EXPECT_EQ(rows[1].metadata_parts.size(), 3U);
    // Only the button whose tap command reads stays.
    const auto& actions = inner.actions.flexible_actions_view_model.actions_rows.at(0).actions;
    ASSERT_EQ(actions.size(), 1U);
    // The surviving action's tap command reads as the Watch navigation endpoint.
    EXPECT_TRUE(std::holds_alternative<url_endpoint::NavigationEndpoint::Watch>(
        actions[0].button_view_model.on_tap.innertube_command.value));
    ASSERT_TRUE(inner.description.description_preview_view_model.description);
    EXPECT_EQ(inner.hero_image.content_preview_image_view_model.image.thumbnails.size(), 1U);
    // The list comes under the grid key.
    const auto& videos
        = sections_of(*page).at(0).item_section_renderer.contents.at(0).playlist_video_list_renderer;
    // The video list read under the grid key still holds one item.
    EXPECT_EQ(videos.contents.items.size(), 1U);
}

TEST(PlaylistPage, WhatFailsThePageAndWhatIsDroppedSilently)
{
    using Case = tests::ReadCase<Playlist>;
    // JSON Pointer prefixes for the classic header, the view-model header and the first sidebar
    // primary info item. They keep the patch paths below short.
    const std::string classic = "/header/playlistHeaderRenderer";
    const std::string inner = "/header/pageHeaderRenderer/content/pageHeaderViewModel";
    const std::string info = "/sidebar/playlistSidebarRenderer/items/0/playlistSidebarPrimaryInfoRenderer";
    // Only valid for a case whose header is present and classic; otherwise the dereference or
    // std::get fails.
    const auto classic_of = [](const Playlist& page) -> const HeaderRenderer& {
        return std::get<HeaderRenderer>(page.header->value);
    };
    // A sidebar item that fails to read is dropped, so the sidebar stays present but its list is
    // empty. The page does not fail.
    const auto sidebar_dropped
        = [](const Playlist& page) { EXPECT_TRUE(page.sidebar->playlist_sidebar_renderer.contents.empty()); };
    // patches[i] is used by the i-th patched case below. The vector outlives the run_read_cases
    // call, so the c_str() pointers given to the cases stay valid.
    const std::vector<std::string> patches = {
        replace("/header",
            R"({"playlistHeaderRenderer":{"playlistId":"PLx","title":{"simpleText":"T"},"numVideosText":{"runs":[{"text":"3"},{"text":" videos"}]}}})"),
        replace(classic + "/descriptionText", "5"),
        replace(classic + "/ownerText", R"({"runs":[]})"),
        replace("/header", R"({"c4TabbedHeaderRenderer":{}})"),
        remove(inner + "/heroImage"),
        remove(inner + "/description/descriptionPreviewViewModel/description"),
        remove(inner + "/actions/flexibleActionsViewModel/actionsRows/0/actions"),
        replace(inner + "/title/dynamicTextViewModel/text", R"({"runs":[]})"),
        replace(
            "/sidebar/playlistSidebarRenderer/items/0/playlistSidebarPrimaryInfoRenderer/thumbnailRenderer",
            R"({"playlistVideoThumbnailRenderer":{"thumbnail":{}}})"),
        remove(info + "/stats"),
        replace(info + "/stats/1", "5"),
        remove(info + "/thumbnailRenderer"),
        replace(classic + "/byline/1", R"({"x":1})"),
        remove(classic + "/numVideosText"),
        replace("/alerts", R"("x")"),
        replace("/header", "null"),
    };
    // The page fails when responseContext, numVideosText, heroImage, an actions list or a byline
    // entry is missing or broken. It also fails on an owner with no runs, on a title that is not
    // attributed text, and on an unknown header key. A description that is a number, an alerts
    // value that is a string and a null header give absent or empty values. A broken sidebar item
    // is dropped.
    tests::run_read_cases<Playlist>(playlist_file,
        {
            Case {"only the response context", "bare", "[]", "",
                [](const Playlist& page) {
                    // With only responseContext present, contents, header, sidebar and alerts are
                    // all absent.
                    EXPECT_FALSE(page.contents);
                    EXPECT_FALSE(page.header);
                    EXPECT_FALSE(page.sidebar);
                    EXPECT_FALSE(page.alerts);
                }},
            Case {"no response context", "classic", remove("/responseContext").c_str(),
                "missing field `responseContext`"},
            Case {"smallest classic header", "classic", patches[0].c_str(), "",
                [&](const Playlist& page) {
                    // The smallest classic header needs playlistId, title and numVideosText. The
                    // runs "3" and " videos" join to "3 videos", and all other fields come out
                    // absent or empty.
                    const auto& header = classic_of(page);
                    EXPECT_EQ(header.playlist_id, "PLx");
                    EXPECT_EQ(header.title, "T");
                    EXPECT_EQ(header.num_videos_text, "3 videos");
                    EXPECT_FALSE(header.description_text);
                    EXPECT_FALSE(header.owner_text);
                    EXPECT_FALSE(header.playlist_header_banner);
                    EXPECT_TRUE(header.byline.empty());
                }},
            Case {"description that is a number", "classic", patches[1].c_str(), "",
                [&](const Playlist& page) { EXPECT_FALSE(classic_of(page).description_text); }},
            Case {"owner without a run", "classic", patches[2].c_str(),
                "invalid length 0, expected at least 1"},
            Case {"unknown header kind", "classic", patches[3].c_str(),
                "unknown variant `c4TabbedHeaderRenderer`, expected `playlistHeaderRenderer` or "
                "`pageHeaderRenderer`"},
            Case {"view model without hero image", "view_model", patches[4].c_str(),
                "missing field `heroImage`"},
            Case {"view model without description text", "view_model", patches[5].c_str(), "",
                [](const Playlist& page) {
                    // Only the inner description text is optional; removing it leaves the preview
                    // model in place with no description.
                    EXPECT_FALSE(std::get<ViewModelHeader>(page.header->value)
                                     .content.page_header_view_model.description
                                     .description_preview_view_model.description);
                }},
            Case {"actions row without actions", "view_model", patches[6].c_str(), "missing field `actions`"},
            Case {"title that is no attributed text", "view_model", patches[7].c_str(),
                "missing field `content`"},
            Case {"video thumbnail key", "classic", patches[8].c_str(), "",
                [](const Playlist& page) {
                    // A thumbnailRenderer under the playlistVideoThumbnailRenderer key with an
                    // empty thumbnail still reads, so the sidebar item is kept.
                    EXPECT_EQ(page.sidebar->playlist_sidebar_renderer.contents.size(), 1U);
                }},
            Case {"sidebar without stats", "classic", patches[9].c_str(), "", sidebar_dropped},
            Case {"stat that is no text", "classic", patches[10].c_str(), "", sidebar_dropped},
            Case {"sidebar without thumbnail", "classic", patches[11].c_str(), "", sidebar_dropped},
            Case {"byline that does not read", "classic", patches[12].c_str(),
                "missing field `playlistBylineRenderer`"},
            Case {"no video count", "classic", patches[13].c_str(), "missing field `numVideosText`"},
            Case {"alerts that are a text", "classic", patches[14].c_str(), "",
                [](const Playlist& page) {
                    // Alerts given as a string read as a present but empty list, and they do not
                    // disturb the header.
                    ASSERT_TRUE(page.alerts);
                    EXPECT_TRUE(page.alerts->empty());
                    EXPECT_TRUE(page.header);
                }},
            Case {"null header", "classic", patches[15].c_str(), "",
                [](const Playlist& page) { EXPECT_FALSE(page.header); }},
        });
}

} // namespace
} // namespace skimmer::client::response::playlist
