/*
 * Tests how list-item renderers are read from JSON: videos, playlist entries, playlists, channels,
 * the one-key YouTubeListItem whose key picks a variant, and the containers that gather items and
 * warnings. Most cases take one member of the list_items.json fixture and change it with a JSON
 * Patch. Each is then read, and the test either inspects the fields or compares the exact error
 * message. Reading is strict inside a known renderer. In a list, unknown keys are kept as Other
 * and failing items become warnings, so the list as a whole still reads.
 */
#include "skimmer/client/response/video_item/youtube_list_item.hpp"
#include "skimmer/client/response/video_item/youtube_list_renderer.hpp"
#include "skimmer/tests/fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skimmer::client::response::video_item {
namespace {

// Every fixture member these tests read lives in this one file.
constexpr const char* items_file = "list_items.json";

// The payload of a fixture member under a renderer key.
std::string keyed(std::string_view key, std::string_view member, std::string_view patch = "[]")
{
    // With the default empty patch the member is used as stored, so keyed("videoRenderer",
    // "video") yields {"videoRenderer": <video member>}.
    return "{\"" + std::string(key) + "\": " + tests::fixture(items_file, member, patch) + "}";
}

TEST(VideoRenderer, FixturesAndEdgeCases)
{
    // Each case gives a name, a fixture member, a JSON Patch, the expected error message (empty
    // when the read must succeed) and a check on the result. The last cases feed the renderer a
    // JSON array whose elements fill videoId, thumbnail, title and byline in order. That form
    // needs at least four elements, even though the object form lets the byline be absent.
    tests::run_read_cases<VideoRenderer>(items_file,
        {
            {"search result", "video", "[]", "",
                [](const VideoRenderer& video) {
                    EXPECT_EQ(video.video_id, "dQw4w9WgXcQ");
                    EXPECT_EQ(video.title, "Rick Astley - Never Gonna Give You Up (Official Music Video)");
                    // The full fixture has a byline, and its run carries a link.
                    ASSERT_TRUE(video.short_byline_text);
                    EXPECT_EQ(video.short_byline_text->text, "Rick Astley");
                    EXPECT_TRUE(video.short_byline_text->link.has_value());
                    EXPECT_EQ(video.length_text, "3:33");
                    EXPECT_EQ(video.view_count_text, "1,525,342,161 views");
                    EXPECT_EQ(video.published_time_text, "15 years ago");
                    ASSERT_EQ(video.owner_badges.size(), 1U);
                    EXPECT_EQ(video.owner_badges[0].metadata_badge_renderer.style,
                        ChannelBadgeStyle::BadgeStyleTypeVerifiedArtist);
                    EXPECT_EQ(
                        video.badges, std::vector<VideoBadge> {VideoBadge {{VideoBadgeStyle::LiveNow}}});
                    ASSERT_EQ(video.thumbnail_overlays.size(), 1U);
                    EXPECT_EQ(video.thumbnail_overlays[0].thumbnail_overlay_time_status_renderer,
                        (TimeOverlayRenderer {"3:33", TimeOverlayStyle::Default}));
                    ASSERT_TRUE(video.detailed_metadata_snippets);
                    ASSERT_EQ(video.detailed_metadata_snippets->size(), 1U);
                    EXPECT_EQ(video.detailed_metadata_snippets->at(0).snippet_text,
                        "The official video for “Never Gonna Give You Up” by Rick Astley");
                    ASSERT_TRUE(video.channel_thumbnail_supported_renderers);
                    // The channel avatar sits two levels down, under
                    // channelThumbnailWithLinkRenderer; its first size is 68 wide.
                    EXPECT_EQ(video.channel_thumbnail_supported_renderers
                                  ->channel_thumbnail_with_link_renderer.thumbnail.thumbnails.at(0)
                                  .width,
                        68U);
                    // This fixture has no channelThumbnail or upcomingEventData, so both stay
                    // unset.
                    EXPECT_EQ(video.channel_thumbnail, std::nullopt);
                    EXPECT_EQ(video.upcoming_event_data, std::nullopt);
                }},
            {"minimal", "video",
                R"([{"op":"replace","path":"","value":{"videoId":"a","thumbnail":{},"title":{"simpleText":"t"}}}])",
                "",
                [](const VideoRenderer& video) {
                    // The patch with path "" replaces the whole document with just videoId,
                    // thumbnail and title, so every other field reads as an empty list or nullopt.
                    EXPECT_EQ(video.title, "t");
                    // An empty thumbnail object reads as an empty list, not an error.
                    EXPECT_TRUE(video.thumbnail.thumbnails.empty());
                    EXPECT_EQ(video.short_byline_text, std::nullopt);
                    EXPECT_TRUE(video.badges.empty());
                    EXPECT_TRUE(video.thumbnail_overlays.empty());
                    EXPECT_EQ(video.detailed_metadata_snippets, std::nullopt);
                }},
            {"empty snippet list differs from none", "video",
                R"([{"op":"replace","path":"/detailedMetadataSnippets","value":[]}])", "",
                [](const VideoRenderer& video) {
                    // An explicit empty array gives an engaged optional holding no snippets,
                    // unlike an absent key, which gives nullopt.
                    EXPECT_EQ(video.detailed_metadata_snippets, std::vector<DetailedMetadataSnippet> {});
                }},
            {"title missing", "video", R"([{"op":"remove","path":"/title"}])", "missing field `title`"},
            {"byline without runs", "video",
                R"([{"op":"replace","path":"/shortBylineText","value":{"runs":[]}}])",
                "invalid length 0, expected at least 1"},
            {"upcoming", "upcoming_video", "[]", "",
                [](const VideoRenderer& video) {
                    // startTime is stored as a string and parsed into an integer.
                    EXPECT_EQ(video.upcoming_event_data, UpcomingEventData {1713160800});
                    EXPECT_EQ(video.channel_thumbnail->thumbnails.size(), 1U);
                    EXPECT_EQ(video.thumbnail_overlays.at(0).thumbnail_overlay_time_status_renderer.style,
                        TimeOverlayStyle::Default);
                }},
            {"negative start time", "upcoming_video",
                R"([{"op":"replace","path":"/upcomingEventData/startTime","value":"-5"}])", "",
                [](const VideoRenderer& video) {
                    // The parse is signed, so "-5" reads as -5. An empty string fails, and a JSON
                    // number is rejected by type.
                    EXPECT_EQ(video.upcoming_event_data, UpcomingEventData {-5});
                }},
            {"empty start time", "upcoming_video",
                R"([{"op":"replace","path":"/upcomingEventData/startTime","value":""}])",
                "cannot parse integer from empty string"},
            {"numeric start time", "upcoming_video",
                R"([{"op":"replace","path":"/upcomingEventData/startTime","value":1713160800}])",
                "invalid type: integer `1713160800`, expected a string"},
            {"array form of the first four", "video",
                R"([{"op":"replace","path":"","value":["a",{},"t",{"runs":[{"text":"b"}]}]}])", "",
                [](const VideoRenderer& video) { EXPECT_EQ(video.short_byline_text->text, "b"); }},
            {"array form without the byline", "video", R"([{"op":"replace","path":"","value":["a",{},"t"]}])",
                "invalid length 3, expected struct VideoRenderer with 15 elements"},
        });

    // One thumbnailOverlays entry and the list it should read to.
    struct OverlayCase {
        const char* overlay;
        std::vector<TimeOverlay> read;
    };
    // An unknown style "y" falls back to Default. The text may be a plain string instead of a
    // simpleText object. An overlay with no text is dropped, leaving an empty list rather than an
    // error.
    const std::vector<OverlayCase> overlays = {
        {R"({"thumbnailOverlayTimeStatusRenderer": {"text": {"simpleText": "x"}, "style": "y"}})",
            {TimeOverlay {{"x", TimeOverlayStyle::Default}}}},
        {R"({"thumbnailOverlayTimeStatusRenderer": {"text": {"simpleText": "LIVE"}, "style": "LIVE"}})",
            {TimeOverlay {{"LIVE", TimeOverlayStyle::Live}}}},
        {R"({"thumbnailOverlayTimeStatusRenderer": {"text": "0:59", "style": "SHORTS"}})",
            {TimeOverlay {{"0:59", TimeOverlayStyle::Shorts}}}},
        {R"({"thumbnailOverlayTimeStatusRenderer": {"style": "DEFAULT"}})", {}},
    };
    for (const auto& c : overlays) {
        // The patch replaces the fixture's whole thumbnailOverlays array with this single entry.
        auto video = read_response<VideoRenderer>(tests::fixture(items_file, "video",
            std::string(R"([{"op":"replace","path":"/thumbnailOverlays","value":[)") + c.overlay + "]}]"));
        ASSERT_TRUE(video) << c.overlay;
        EXPECT_EQ(video->thumbnail_overlays, c.read) << c.overlay;
    }
    // Read on its own the enum rejects "y", so the Default fallback seen above happens when the
    // overlay is read, not in TimeOverlayStyle.
    EXPECT_EQ(read_response<TimeOverlayStyle>(R"("y")").error().message(),
        "unknown variant `y`, expected one of `DEFAULT`, `LIVE`, `SHORTS`");
    // VideoBadgeStyle has a single variant, so any other badge style fails when read directly.
    EXPECT_EQ(read_response<VideoBadgeStyle>(R"("BADGE_STYLE_TYPE_SIMPLE")").error().message(),
        "unknown variant `BADGE_STYLE_TYPE_SIMPLE`, expected `BADGE_STYLE_TYPE_LIVE_NOW`");
}

TEST(PlaylistVideoRenderer, FixturesAndEdgeCases)
{
    // Builds a check that compares length_seconds with the expected optional; several cases below
    // share it.
    const auto length_is = [](std::optional<std::uint32_t> length) {
        return [length](const PlaylistVideoRenderer& entry) { EXPECT_EQ(entry.length_seconds, length); };
    };
    // lengthSeconds must be a decimal string that fits in 32 bits. "61" reads as 61, while a JSON
    // number, "-1" and "4294967296" (2^32, one past the maximum) fail; null or an absent key give
    // nullopt. A videoInfo that cannot be read gives an empty list instead of failing. The array
    // form needs the first four of its eight elements.
    tests::run_read_cases<PlaylistVideoRenderer>(items_file,
        {
            {"playlist entry", "playlist_video", "[]", "",
                [](const PlaylistVideoRenderer& entry) {
                    EXPECT_EQ(entry.video_id, "yPYZpwSpKmA");
                    EXPECT_EQ(entry.short_byline_text.text, "Rick Astley");
                    EXPECT_EQ(entry.length_seconds, 205U);
                    // Each videoInfo run becomes its own string, the separator run included.
                    EXPECT_EQ(
                        entry.video_info, (std::vector<std::string> {"142M views", " • ", "14 years ago"}));
                    EXPECT_EQ(entry.thumbnail_overlays.size(), 1U);
                }},
            {"length as text", "playlist_video", R"([{"op":"replace","path":"/lengthSeconds","value":"61"}])",
                "", length_is(61)},
            {"length as number", "playlist_video", R"([{"op":"replace","path":"/lengthSeconds","value":61}])",
                "invalid type: integer `61`, expected a string"},
            {"negative length", "playlist_video",
                R"([{"op":"replace","path":"/lengthSeconds","value":"-1"}])",
                "invalid digit found in string"},
            {"length above u32", "playlist_video",
                R"([{"op":"replace","path":"/lengthSeconds","value":"4294967296"}])",
                "number too large to fit in target type"},
            {"null length", "playlist_video", R"([{"op":"replace","path":"/lengthSeconds","value":null}])",
                "", length_is(std::nullopt)},
            {"no length", "playlist_video", R"([{"op":"remove","path":"/lengthSeconds"}])", "",
                length_is(std::nullopt)},
            {"unreadable video info", "playlist_video", R"([{"op":"replace","path":"/videoInfo","value":5}])",
                "", [](const PlaylistVideoRenderer& entry) { EXPECT_TRUE(entry.video_info.empty()); }},
            {"simple video info", "playlist_video",
                R"([{"op":"replace","path":"/videoInfo","value":{"simpleText":"142M views"}}])", "",
                [](const PlaylistVideoRenderer& entry) {
                    // A simpleText videoInfo becomes a one-element list.
                    EXPECT_EQ(entry.video_info, std::vector<std::string> {"142M views"});
                }},
            {"byline without runs", "playlist_video",
                R"([{"op":"replace","path":"/shortBylineText","value":{"runs":[]}}])",
                "invalid length 0, expected at least 1"},
            {"byline missing", "playlist_video", R"([{"op":"remove","path":"/shortBylineText"}])",
                "missing field `shortBylineText`"},
            {"array form of the first four", "playlist_video",
                R"([{"op":"replace","path":"","value":["a",{},"t",{"runs":[{"text":"b"}]}]}])", "",
                length_is(std::nullopt)},
            {"array form too short", "playlist_video", R"([{"op":"replace","path":"","value":["a",{},"t"]}])",
                "invalid length 3, expected struct PlaylistVideoRenderer with 8 elements"},
        });
}

TEST(PlaylistRenderer, FixturesAndEdgeCases)
{
    // videoCount is a string parsed as a 64-bit count: 18446744073709551615 reads exactly and one
    // more fails. A single non-object entry in thumbnails fails the whole renderer, unlike items
    // of a list, which turn into warnings.
    tests::run_read_cases<PlaylistRenderer>(items_file,
        {
            {"search result", "playlist", "[]", "",
                [](const PlaylistRenderer& playlist) {
                    EXPECT_EQ(playlist.title, "Rick Astley - Greatest Hits");
                    EXPECT_EQ(playlist.video_count, 27U);
                    EXPECT_EQ(playlist.video_count_short_text, "27");
                    // This fixture carries the plural thumbnails list of sets and no single
                    // thumbnail.
                    ASSERT_TRUE(playlist.thumbnails);
                    EXPECT_EQ(playlist.thumbnails->size(), 2U);
                    EXPECT_EQ(playlist.thumbnail, std::nullopt);
                    EXPECT_EQ(playlist.short_byline_text->text, "Rick Astley");
                    EXPECT_EQ(playlist.owner_badges.size(), 1U);
                }},
            {"largest count", "playlist",
                R"([{"op":"replace","path":"/videoCount","value":"18446744073709551615"}])", "",
                [](const PlaylistRenderer& playlist) {
                    EXPECT_EQ(playlist.video_count, 18446744073709551615ULL);
                }},
            {"count past u64", "playlist",
                R"([{"op":"replace","path":"/videoCount","value":"18446744073709551616"}])",
                "number too large to fit in target type"},
            {"one bad thumbnail set fails the strict list", "playlist",
                R"([{"op":"replace","path":"/thumbnails/1","value":5}])",
                "invalid type: integer `5`, expected struct Thumbnails"},
            {"title missing", "playlist", R"([{"op":"remove","path":"/title"}])", "missing field `title`"},
        });
}

TEST(ChannelRenderer, FixturesAndEdgeCases)
{
    // A missing descriptionSnippet reads as an empty string, while a missing thumbnail fails; a
    // three-element array reads positionally.
    tests::run_read_cases<ChannelRenderer>(items_file,
        {
            {"search result", "channel", "[]", "",
                [](const ChannelRenderer& channel) {
                    EXPECT_EQ(channel.channel_id, "UCuAXFkgsw1L7xaCfnd5JJOw");
                    EXPECT_EQ(
                        channel.description_snippet, "Never gonna give you up, never gonna let you down.");
                    EXPECT_EQ(channel.video_count_text, "@RickAstleyYT");
                    EXPECT_EQ(channel.subscriber_count_text, "4.2M subscribers");
                    EXPECT_EQ(channel.owner_badges.size(), 1U);
                }},
            {"no description", "channel", R"([{"op":"remove","path":"/descriptionSnippet"}])", "",
                [](const ChannelRenderer& channel) { EXPECT_EQ(channel.description_snippet, ""); }},
            {"thumbnail missing", "channel", R"([{"op":"remove","path":"/thumbnail"}])",
                "missing field `thumbnail`"},
            {"array form of the first three", "channel",
                R"([{"op":"replace","path":"","value":["c","t",{}]}])", ""},
        });
}

TEST(YouTubeListItem, RendererKeysChooseTheVariant)
{
    // A one-key item and the index of the variant it must read into.
    struct Case {
        std::string json;
        std::size_t variant;
    };
    // Only the key decides the variant: the three video keys share index 0, both playlist keys
    // give 4, richItemRenderer and shelfRenderer give 9, and the three section containers give 10.
    // An unknown key lands in 12 without its body being read as a renderer. That is why a wrongly
    // cased "VideoRenderer" whose videoId is a number still succeeds.
    const std::vector<Case> cases = {
        {keyed("videoRenderer", "video"), 0},
        {keyed("compactVideoRenderer", "video"), 0},
        {keyed("gridVideoRenderer", "video"), 0},
        {keyed("reelItemRenderer", "reel_item"), 1},
        {keyed("shortsLockupViewModel", "shorts_lockup"), 2},
        {keyed("playlistVideoRenderer", "playlist_video"), 3},
        {keyed("playlistRenderer", "playlist"), 4},
        {keyed("gridPlaylistRenderer", "playlist"), 4},
        {keyed("channelRenderer", "channel"), 5},
        {keyed("lockupViewModel", "lockup"), 6},
        {R"({"continuationItemRenderer": {"continuationEndpoint": {"continuationCommand": {"token": "T"}}}})",
            7},
        {R"({"showingResultsForRenderer": {"correctedQuery": {"simpleText": "q"}}})", 8},
        {R"({"richItemRenderer": {"content": {"x": 1}}})", 9},
        {R"({"shelfRenderer": {"content": {"x": 1}}})", 9},
        {R"({"itemSectionRenderer": {"contents": []}})", 10},
        {R"({"gridRenderer": {"items": []}})", 10},
        {R"({"expandedShelfContentsRenderer": {"items": []}})", 10},
        {R"({"channelAgeGateRenderer": {"channelTitle": "c", "mainText": "m"}})", 11},
        {R"({"x": 5})", 12},
        {R"({"x": {"y": 1}})", 12},
        {R"({"VideoRenderer": {"videoId": 1}})", 12},
    };
    for (const auto& c : cases) {
        auto item = read_response<YouTubeListItem>(c.json);
        ASSERT_TRUE(item) << item.error().to_string() << "\n" << c.json;
        // value is a std::variant, so index() tells which alternative was chosen.
        EXPECT_EQ(item->value.index(), c.variant) << c.json;
    }

    // Reading under each video key must give exactly what reading the fixture as a bare
    // VideoRenderer gives.
    auto video = read_response<VideoRenderer>(tests::fixture(items_file, "video"));
    ASSERT_TRUE(video);
    for (const char* key : {"videoRenderer", "compactVideoRenderer", "gridVideoRenderer"}) {
        EXPECT_EQ(std::get<VideoRenderer>(read_response<YouTubeListItem>(keyed(key, "video"))->value), *video)
            << key;
    }
}

TEST(YouTubeListItem, FailuresOfOneItem)
{
    struct Case {
        std::string json;
        std::string error;
    };
    // A bare string reads as a unit variant and is refused even for an unknown name. A map needs
    // exactly one key, so none or two fail. A known key with a broken body fails the item. In the
    // gridRenderer case "items" and "contents" count as the same field, hence the duplicate.
    const std::vector<Case> cases = {
        {R"("videoRenderer")", "invalid type: unit variant, expected newtype variant"},
        {R"("x")", "invalid type: unit variant, expected newtype variant"},
        {"{}", "invalid value: map, expected map with a single key"},
        {R"({"videoRenderer": {"videoId": "a", "thumbnail": {}, "title": "t"}, "x": 1})",
            "invalid value: map, expected map with a single key"},
        {"5", "invalid type: integer `5`, expected string or map"},
        {R"({"videoRenderer": {"videoId": "a", "thumbnail": {}}})", "missing field `title`"},
        {R"({"richItemRenderer": {}})", "missing field `content`"},
        {R"({"gridRenderer": {"items": [], "contents": []}})", "duplicate field `contents`"},
        {R"({"channelAgeGateRenderer": []})",
            "invalid length 0, expected struct variant YouTubeListItem::ChannelAgeGateRenderer with 2 "
            "elements"},
        {R"({"showingResultsForRenderer": {}})", "missing field `correctedQuery`"},
    };
    for (const auto& c : cases) {
        auto item = read_response<YouTubeListItem>(c.json);
        ASSERT_FALSE(item) << c.json;
        EXPECT_EQ(item.error().message(), c.error) << c.json;
    }
}

TEST(YouTubeListRenderer, NestedSectionsAndWarnings)
{
    // Wraps the item_list fixture array under "contents", the shape the list renderer reads.
    const std::string list = R"({"contents": )" + tests::fixture(items_file, "item_list") + "}";
    auto read = YouTubeListRenderer::deserialize(std::string_view(list));
    ASSERT_TRUE(read) << read.error().to_string();
    // contents gathers the items that read, and a failing item becomes a warning instead.
    const auto& items = read->contents.items;
    ASSERT_EQ(items.size(), 6U);
    EXPECT_TRUE(read->contents.warnings.empty());
    EXPECT_EQ(std::get<ShowingResultsForRenderer>(items[0].value).corrected_query, "rick astley");

    // An item section carries its own nested list with its own warnings. Three of its items read,
    // and the video missing its title becomes a warning that holds the item re-serialized as
    // compact JSON.
    const auto& section = std::get<ItemSectionRenderer>(items[1].value).contents;
    ASSERT_EQ(section.items.size(), 3U);
    EXPECT_EQ(std::get<VideoRenderer>(section.items[0].value).video_id, "dQw4w9WgXcQ");
    // An unknown key is kept in place as Other rather than dropped.
    EXPECT_TRUE(std::holds_alternative<YouTubeListItem::Other>(section.items[1].value));
    EXPECT_TRUE(std::holds_alternative<YouTubeListItem::Other>(
        std::get<RichItemRenderer>(section.items[2].value).content->value));
    EXPECT_EQ(section.warnings,
        std::vector<std::string> {
            R"(error deserializing item: {"videoRenderer":{"videoId":"broken","thumbnail":{}}})"});

    const auto& rich = std::get<RichItemRenderer>(items[2].value);
    EXPECT_EQ(std::get<PlaylistRenderer>(rich.content->value).title, "Greatest Hits");
    // Rich items can nest, and each content is a full list item of its own.
    const auto& nested
        = std::get<RichItemRenderer>(std::get<RichItemRenderer>(items[3].value).content->value);
    EXPECT_TRUE(std::holds_alternative<YouTubeListItem::Other>(nested.content->value));
    EXPECT_EQ(std::get<ChannelAgeGateRenderer>(items[4].value),
        (ChannelAgeGateRenderer {
            "Restricted Channel", "This channel may contain content unsuitable for some users"}));
    EXPECT_TRUE(std::holds_alternative<ContinuationItemRenderer>(items[5].value));

    // A copy is deep: changing it leaves the original alone.
    YouTubeListRenderer copy = *read;
    // Equality compares the nested content by value, so the fresh copy matches.
    EXPECT_EQ(copy, *read);
    // Replacing content inside the copy must leave the original unchanged, which holds only if the
    // copy cloned the nested item instead of sharing it.
    std::get<RichItemRenderer>(copy.contents.items[2].value).content->value = YouTubeListItem::Other {};
    EXPECT_NE(copy, *read);

    // {"x": 1} and {"y": 2} read as Other, but the two-key map is an error. It turns into the only
    // warning, and two items remain.
    auto two_keys = read_response<YouTubeListRenderer>(
        R"({"contents": [{"x": 1}, {"videoRenderer": {}, "x": 1}, {"y": 2}]})");
    ASSERT_TRUE(two_keys);
    EXPECT_EQ(two_keys->contents.items.size(), 2U);
    EXPECT_EQ(two_keys->contents.warnings,
        std::vector<std::string> {R"(error deserializing item: {"videoRenderer":{},"x":1})"});
}

TEST(YouTubeListRendererWrap, BothContainerNames)
{
    // sectionListRenderer and richGridRenderer fill the same section_list_renderer field, so both
    // reads compare equal.
    auto section = YouTubeListRendererWrap::deserialize(
        std::string_view(R"({"sectionListRenderer": {"contents": []}})"));
    auto grid
        = YouTubeListRendererWrap::deserialize(std::string_view(R"({"richGridRenderer": {"contents": []}})"));
    ASSERT_TRUE(section);
    ASSERT_TRUE(grid);
    EXPECT_EQ(*section, *grid);
    EXPECT_TRUE(section->section_list_renderer.contents.items.empty());

    struct Case {
        const char* json;
        const char* error;
    };
    // Giving both names counts as one field twice, and the outer twoColumnSearchResultsRenderer
    // key is not accepted in place of either.
    for (const Case& c : std::vector<Case> {
             {R"({"sectionListRenderer": {}})", "missing field `contents`"},
             {R"({"sectionListRenderer": {"contents": {}}})", "invalid type: map, expected a sequence"},
             {R"({"sectionListRenderer": {"contents": []}, "richGridRenderer": {"contents": []}})",
                 "duplicate field `sectionListRenderer`"},
             {R"({"twoColumnSearchResultsRenderer": {}})", "missing field `sectionListRenderer`"},
         }) {
        auto read = YouTubeListRendererWrap::deserialize(std::string_view(c.json));
        ASSERT_FALSE(read) << c.json;
        EXPECT_EQ(read.error().message(), c.error) << c.json;
    }
}

} // namespace
} // namespace skimmer::client::response::video_item
