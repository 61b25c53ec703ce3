#include "skimmer/client/mapper/page_mapper.hpp"
#include "skimmer/model/to_plaintext.hpp"
#include "skimmer/tests/fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace skimmer::client::mapper {
namespace {

using namespace response;

TEST(PageMapper, WatchPage)
{
    auto answer
        = video_details::VideoDetails::deserialize(std::string_view(tests::fixture("watch.json", "watch")));
    ASSERT_TRUE(answer) << answer.error().to_string();
    auto mapped = map_video_details(*answer, "tinySynth01");
    ASSERT_TRUE(mapped) << mapped.error().to_string();
    const auto& details = mapped->value;
    EXPECT_EQ(details.name, "Building a tiny synth");
    EXPECT_EQ(details.view_count, 48213U);
    EXPECT_EQ(details.like_count, 1204U);
    EXPECT_EQ(details.length, 754U);
    EXPECT_EQ(details.channel.id, "UCsynthlab000000000000000");
    EXPECT_EQ(details.channel.name, "Synth Lab");
    EXPECT_EQ(details.channel.verification, model::Verification::Verified);
    EXPECT_EQ(details.channel.avatar.size(), 2U);
    EXPECT_EQ(details.top_comments.ctoken, "Eg0SC2ZpcnN0Q29tbWVudHM");
    EXPECT_EQ(details.top_comments.count, 312U);
    EXPECT_EQ(details.latest_comments.ctoken, "bmV3ZXN0Rmlyc3Q");
    EXPECT_EQ(details.top_comments.visitor_data, "CgtHbHh2Uk1sX3pVUSiAhbqwBjIKCgJERRIEEgAgLw%3D%3D");
    ASSERT_EQ(details.recommended.items.size(), 1U);
    EXPECT_EQ(details.recommended.items[0].id, "relA0000001");
    EXPECT_EQ(details.recommended.items[0].length, 842U);
    EXPECT_EQ(details.recommended.ctoken, "CBQSExILcmVsYXRlZE5leHQ");
    EXPECT_EQ(model::ToPlaintext::to_plaintext(details.description), "Parts list: https://example.org/parts");
    const std::string ownerless_warning = "watch page without a channel";
    EXPECT_EQ(std::ranges::count(mapped->warnings, ownerless_warning), 0);

    // An owner without a channel link: the page stays, with the channel unknown and a warning.
    auto ownerless = video_details::VideoDetails::deserialize(std::string_view(tests::fixture("watch.json",
        "watch",
        R"([{"op":"remove","path":"/contents/twoColumnWatchNextResults/results/results/contents/1/videoSecondaryInfoRenderer/owner/videoOwnerRenderer/title/runs/0/navigationEndpoint"}])")));
    ASSERT_TRUE(ownerless) << ownerless.error().to_string();
    auto kept = map_video_details(*ownerless, "tinySynth01");
    ASSERT_TRUE(kept) << kept.error().to_string();
    EXPECT_EQ(kept->value.channel.id, "");
    EXPECT_EQ(kept->value.name, "Building a tiny synth");
    EXPECT_EQ(kept->value.top_comments.ctoken, "Eg0SC2ZpcnN0Q29tbWVudHM");

    // Most pages say nothing about the length: it stays unknown rather than zero.
    auto lengthless = video_details::VideoDetails::deserialize(std::string_view(
        tests::fixture("watch.json", "watch", R"([{"op":"remove","path":"/videoDetails"}])")));
    ASSERT_TRUE(lengthless) << lengthless.error().to_string();
    auto unknown = map_video_details(*lengthless, "tinySynth01");
    ASSERT_TRUE(unknown) << unknown.error().to_string();
    EXPECT_FALSE(unknown->value.length);
    EXPECT_EQ(std::ranges::count(kept->warnings, ownerless_warning), 1);

    // The service answered about another video than the one asked for.
    EXPECT_FALSE(map_video_details(*answer, "otherVideo0"));
    auto bare
        = video_details::VideoDetails::deserialize(std::string_view(tests::fixture("watch.json", "bare")));
    ASSERT_TRUE(bare) << bare.error().to_string();
    EXPECT_FALSE(map_video_details(*bare, "tinySynth01"));
}

TEST(PageMapper, CommentsStopAtLimitAndKeepOrder)
{
    auto answer = video_details::VideoComments::deserialize(
        std::string_view(tests::fixture("comments.json", "page")));
    ASSERT_TRUE(answer) << answer.error().to_string();
    auto all = map_comments(*answer, 60).value;
    // The old-style thread, the pinned new-style thread, the bare view model; the view model
    // without keys has nothing to join and is left out.
    ASSERT_EQ(all.items.size(), 3U);
    EXPECT_EQ(all.count, 312U);
    EXPECT_EQ(all.ctoken, "bmV4dENvbW1lbnRQYWdl");

    const auto& old_style = all.items[0];
    ASSERT_TRUE(old_style.author);
    EXPECT_EQ(old_style.author->name, "@oldtimer");
    EXPECT_EQ(old_style.author->id, "UColdtimer0000000000000");
    EXPECT_EQ(model::ToPlaintext::to_plaintext(old_style.text), "Great build! See 1:05");
    EXPECT_EQ(old_style.publish_date, "2 months ago (edited)");
    EXPECT_EQ(old_style.like_count, 41U);
    EXPECT_EQ(old_style.reply_count, 2U);
    EXPECT_TRUE(old_style.hearted);
    EXPECT_FALSE(old_style.pinned);

    // The view model joined with its payloads: the later mutation of its comment key wins,
    // the toolbar state's key carries the heart, the thread's priority the pin.
    const auto& joined = all.items[1];
    ASSERT_TRUE(joined.author);
    EXPECT_EQ(joined.author->name, "@synthlab");
    EXPECT_EQ(joined.author->id, "UCsynthlab000000000000000");
    EXPECT_EQ(joined.author->verification, model::Verification::Verified);
    ASSERT_EQ(joined.author->avatar.size(), 1U);
    EXPECT_EQ(joined.author->avatar[0].url, "https://yt3.ggpht.com/synthlab=s88");
    // The link on "Edited" shows as the address it leads to.
    EXPECT_EQ(model::ToPlaintext::to_plaintext(joined.text), "https://example.org: final text");
    EXPECT_EQ(joined.publish_date, "3 days ago (edited)");
    EXPECT_EQ(joined.like_count, 1100U);
    EXPECT_EQ(joined.reply_count, 14U);
    EXPECT_TRUE(joined.hearted);
    EXPECT_TRUE(joined.pinned);

    // A view model outside a thread: never pinned; its toolbar state's heart is not the
    // service's spelling, so not hearted; an author object without a channel id leaves the
    // comment without an author.
    const auto& bare = all.items[2];
    EXPECT_FALSE(bare.author);
    EXPECT_EQ(model::ToPlaintext::to_plaintext(bare.text), "Old text");
    EXPECT_EQ(bare.publish_date, "1 day ago");
    EXPECT_EQ(bare.like_count, 0U);
    EXPECT_EQ(bare.reply_count, 0U);
    EXPECT_FALSE(bare.hearted);
    EXPECT_FALSE(bare.pinned);

    // A limit keeps the first comments in their order and still reads the page's count and
    // continuation.
    for (const std::size_t limit : {0U, 1U, 2U}) {
        auto some = map_comments(*answer, limit).value;
        EXPECT_EQ(some.items,
            std::vector(all.items.begin(), all.items.begin() + static_cast<std::ptrdiff_t>(limit)));
        EXPECT_EQ(some.count, all.count);
        EXPECT_EQ(some.ctoken, all.ctoken);
    }
}

TEST(PageMapper, ChannelPages)
{
    for (const char* member : {"classic", "topic"}) {
        auto answer = channel::Channel::deserialize(std::string_view(tests::fixture("channel.json", member)));
        ASSERT_TRUE(answer) << answer.error().to_string();
        auto mapped = map_channel_page(*answer, "");
        ASSERT_TRUE(mapped) << member << ": " << mapped.error().to_string();
        EXPECT_FALSE(mapped->value.name.empty()) << member;
        EXPECT_FALSE(mapped->value.avatar.empty()) << member;
        EXPECT_TRUE(mapped->value.subscriber_count) << member;
    }
    // A page without the channel's metadata names no channel.
    auto view = channel::Channel::deserialize(std::string_view(tests::fixture("channel.json", "view_model")));
    ASSERT_TRUE(view);
    EXPECT_FALSE(map_channel_page(*view, "UCx"));
    auto bare = channel::Channel::deserialize(std::string_view(tests::fixture("channel.json", "bare")));
    ASSERT_TRUE(bare);
    EXPECT_FALSE(map_channel_page(*bare, "UCx"));
}

TEST(PageMapper, PlaylistPages)
{
    for (const char* member : {"classic", "view_model"}) {
        auto answer
            = playlist::Playlist::deserialize(std::string_view(tests::fixture("playlist.json", member)));
        ASSERT_TRUE(answer) << answer.error().to_string();
        auto mapped = map_playlist_page(*answer, "PLsynth");
        ASSERT_TRUE(mapped) << member << ": " << mapped.error().to_string();
        EXPECT_FALSE(mapped->value.name.empty()) << member;
        EXPECT_FALSE(mapped->value.videos.items.empty()) << member;
        EXPECT_TRUE(mapped->value.video_count) << member;
    }
}

TEST(PageMapper, TrendingAndLabels)
{
    auto answer
        = trends::Trending::deserialize(std::string_view(tests::fixture("search_trending.json", "trending")));
    ASSERT_TRUE(answer) << answer.error().to_string();
    auto videos = map_trending(*answer).value;
    ASSERT_FALSE(videos.empty());
    EXPECT_EQ(videos[0].id, "kJQP7kiw5Fk");

    EXPECT_EQ(count_in_label("like this video along with 1,204 other people"), 1204U);
    EXPECT_EQ(count_in_label("312 Comments"), 312U);
    EXPECT_EQ(count_in_label("I like this"), std::nullopt);
}

} // namespace
} // namespace skimmer::client::mapper
