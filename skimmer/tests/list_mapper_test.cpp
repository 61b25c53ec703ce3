/*
 * Tests the mapper that turns read responses into model items. map_search walks a search answer
 * into items, a continuation token, a count and visitor data, collecting warnings for items it
 * cannot map. map_video converts one VideoRenderer, parsing lengths and counts from text and
 * checking ids and links. It gives nothing when the id is refused.
 */
#include "skimmer/client/mapper/list_mapper.hpp"
#include "skimmer/tests/fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace skimmer::client::mapper {
namespace {

using response::video_item::VideoRenderer;

TEST(ListMapper, SearchAnswerKeepsKindsOrderAndToken)
{
    auto answer = response::search::Search::deserialize(
        std::string_view(tests::fixture("search_trending.json", "search")));
    ASSERT_TRUE(answer) << answer.error().to_string();
    // The second argument is the visitor data of the request, which the result falls back to when
    // the response has none.
    auto mapped = map_search(*answer, std::string("request-visitor"));
    const auto& items = mapped.result.items;
    // Channel, video, playlist; the shelf is skipped, the video without a title is a warning.
    ASSERT_EQ(items.size(), 3U);
    const auto& channel = std::get<model::ChannelItem>(items[0]);
    EXPECT_EQ(channel.id, "UCuAXFkgsw1L7xaCfnd5JJOw");
    EXPECT_EQ(channel.subscriber_count, 4200000U);
    ASSERT_EQ(channel.avatar.size(), 1U);
    const auto& video = std::get<model::VideoItem>(items[1]);
    EXPECT_EQ(video.id, "dQw4w9WgXcQ");
    EXPECT_EQ(video.length, 213U);
    EXPECT_EQ(video.view_count, 1525342161U);
    EXPECT_FALSE(video.channel);
    const auto& playlist = std::get<model::PlaylistItem>(items[2]);
    EXPECT_EQ(playlist.video_count, 27U);
    EXPECT_EQ(mapped.warnings.size(), 1U);
    EXPECT_EQ(mapped.result.ctoken, "EpsDEgVyaWNrIGFzdGxleRqRA1NCU0NBUXRr");
    // With a continuation the count is the service's estimate.
    EXPECT_EQ(mapped.result.count, 1234567U);
    EXPECT_EQ(mapped.result.visitor_data, "CgtYSzFUT0ZHVjlIRSj8q_awBjIKCgJERRIEEgAgQA%3D%3D");

    // Removes the second section entry, which carried the continuation, and the response's own
    // visitor data.
    auto last_page = tests::fixture("search_trending.json", "search",
        R"([{"op":"remove","path":"/contents/twoColumnSearchResultsRenderer/primaryContents/sectionListRenderer/contents/1"},
            {"op":"remove","path":"/responseContext/visitorData"}])");
    auto last = response::search::Search::deserialize(std::string_view(last_page));
    ASSERT_TRUE(last) << last.error().to_string();
    auto last_mapped = map_search(*last, std::string("request-visitor"));
    // Without a continuation the count is the number of mapped items, here 3.
    EXPECT_EQ(last_mapped.result.count, 3U);
    EXPECT_FALSE(last_mapped.result.ctoken);
    // With the response's visitor data gone, the request's value is used.
    EXPECT_EQ(last_mapped.result.visitor_data, "request-visitor");
}

VideoRenderer read_video(std::string_view json)
{
    // Parses the text and reads the root as a VideoRenderer; a read failure is reported through
    // the test expectation.
    auto video = VideoRenderer::deserialize(response::JsonDocument::parse(json)->root());
    EXPECT_TRUE(video) << video.error().to_string();
    return *video;
}

TEST(ListMapper, VideoFieldsAndCheckedValues)
{
    // Of the two thumbnails only the https one survives and the javascript: address is dropped,
    // while the avatar's scheme-relative // address is kept.
    auto video = map_video(read_video(R"({
        "videoId": "kJQP7kiw5Fk",
        "thumbnail": {"thumbnails": [{"url": "javascript:x", "width": 1, "height": 1},
                                     {"url": "https://i.ytimg.com/vi/kJQP7kiw5Fk/hq.jpg", "width": 480, "height": 360}]},
        "title": {"runs": [{"text": "Despacito"}]},
        "shortBylineText": {"runs": [{"text": "Luis Fonsi", "navigationEndpoint": {"browseEndpoint": {"browseId": "UCxoq-PAQeAdk_zyg8YS0JqA"}}}]},
        "ownerBadges": [{"metadataBadgeRenderer": {"style": "BADGE_STYLE_TYPE_VERIFIED_ARTIST"}}],
        "channelThumbnailSupportedRenderers": {"channelThumbnailWithLinkRenderer": {"thumbnail": {"thumbnails": [{"url": "//yt3.ggpht.com/a", "width": 68, "height": 68}]}}},
        "publishedTimeText": {"simpleText": "7 years ago"},
        "thumbnailOverlays": [{"thumbnailOverlayTimeStatusRenderer": {"text": {"simpleText": "4:42"}, "style": "DEFAULT"}}],
        "viewCountText": {"simpleText": "many views"}
    })"));
    ASSERT_TRUE(video);
    // The overlay text 4:42 gives 4 * 60 + 42 = 282 seconds.
    EXPECT_EQ(video->length, 282U);
    // A count that does not parse is unknown, not zero.
    EXPECT_EQ(video->view_count, std::nullopt);
    EXPECT_EQ(video->publish_date_txt, "7 years ago");
    ASSERT_EQ(video->thumbnail.size(), 1U);
    ASSERT_TRUE(video->channel);
    EXPECT_EQ(video->channel->id, "UCxoq-PAQeAdk_zyg8YS0JqA");
    EXPECT_EQ(video->channel->name, "Luis Fonsi");
    // The verified-artist owner badge maps to Verification::Artist.
    EXPECT_EQ(video->channel->verification, model::Verification::Artist);
    ASSERT_EQ(video->channel->avatar.size(), 1U);
    EXPECT_FALSE(video->is_live);

    // The view count 31,337 reads as 31337, with the comma dropped and the " watching" run
    // ignored. With no time overlay the length is unset, and the live-now badge sets is_live.
    auto live = map_video(read_video(R"({"videoId": "jfKfPfyJRdk", "thumbnail": {"thumbnails": []},
        "title": {"simpleText": "radio"}, "viewCountText": {"runs": [{"text": "31,337"}, {"text": " watching"}]},
        "badges": [{"metadataBadgeRenderer": {"style": "BADGE_STYLE_TYPE_LIVE_NOW"}}]})"));
    ASSERT_TRUE(live);
    EXPECT_TRUE(live->is_live);
    EXPECT_EQ(live->view_count, 31337U);
    EXPECT_EQ(live->length, std::nullopt);

    // An id outside the alphabet never reaches an address.
    EXPECT_FALSE(map_video(read_video(
        R"({"videoId": "../../x/abcd", "thumbnail": {"thumbnails": []}, "title": {"simpleText": "t"}})")));
    // A byline that links elsewhere than a channel names no channel.
    auto foreign = map_video(read_video(
        R"({"videoId": "kJQP7kiw5Fk", "thumbnail": {"thumbnails": []}, "title": {"simpleText": "t"},
        "shortBylineText": {"runs": [{"text": "x", "navigationEndpoint": {"browseEndpoint": {"browseId": "../UCxoq-PAQeAdk_zyg8YS0"}}}]}})"));
    // The video still maps; only the channel is left out.
    ASSERT_TRUE(foreign);
    EXPECT_FALSE(foreign->channel);
}

} // namespace
} // namespace skimmer::client::mapper
