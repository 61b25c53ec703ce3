#include "backend/live/live_backend.hpp"
#include "backend/live/live_records.hpp"
#include "live_service_stub.hpp"

#include <gtest/gtest.h>

#include <string>

namespace backend::live {
namespace {

using lume_test::LiveServiceStub;
using Reply = LiveServiceStub::Reply;

Reply json_reply(std::string body) { return {200, {{"Content-Type", "application/json"}}, std::move(body)}; }

// Answers the service's endpoints from the hand-written fixtures.
std::optional<Reply> fixtures(std::string_view endpoint, const nlohmann::json& body)
{
    if (endpoint == "search") {
        if (body.value("query", "") == "only lists") {
            return json_reply(LiveServiceStub::fixture("search_no_videos.json"));
        }
        if (body.value("query", "") == "broken \"topic\"") {
            return Reply {503, {}, R"({"error":{"code":503,"message":"x"}})"};
        }
        return json_reply(LiveServiceStub::fixture("search.json"));
    }
    if (endpoint == "next" && body.contains("continuation")) {
        if (body["continuation"] == "Y29tbWVudHMx") {
            return json_reply(LiveServiceStub::comment_page(75));
        }
        return Reply {500, {}, R"({"error":{"code":500,"message":"comments down"}})"};
    }
    if (endpoint == "next") {
        const std::string id = body.value("video_id", "");
        auto watch = nlohmann::json::parse(LiveServiceStub::fixture("watch.json"));
        watch["currentVideoEndpoint"]["watchEndpoint"]["videoId"] = id;
        auto& results = watch["contents"]["twoColumnWatchNextResults"]["results"]["results"]["contents"];
        if (id == "noComments1") {
            results.erase(2);
        } else if (id == "badComments") {
            results[2]["itemSectionRenderer"]["contents"][0]["continuationItemRenderer"]["continuationEndpoint"]
                   ["continuationCommand"]["token"] = "broken";
        }
        return json_reply(watch.dump());
    }
    if (endpoint == "browse") {
        const std::string id = body.value("browseId", "");
        if (id == "FEtrending") {
            return json_reply(LiveServiceStub::fixture("trending.json"));
        }
        if (id == "VLPLsynthBasics01") {
            return json_reply(LiveServiceStub::fixture("playlist.json"));
        }
        if (id == "UCsynthlab00000000000000") {
            return json_reply(LiveServiceStub::fixture("channel.json"));
        }
    }
    return std::nullopt;
}

class LiveBackendTest : public ::testing::Test {
protected:
    LiveBackendTest()
    {
        stub_.route(fixtures);
        auto made = LiveBackend::create(stub_.settings());
        EXPECT_TRUE(made) << made.error();
        backend_ = std::move(*made);
    }

    std::vector<model::Video> videos(const Answer<BackendResult>& answer)
    {
        EXPECT_TRUE(answer) << (answer ? "" : answer.error().message);
        if (!answer) {
            return {};
        }
        const auto* videos = answer->get_if<BackendResult::Videos>();
        EXPECT_NE(videos, nullptr);
        return videos != nullptr ? videos->videos : std::vector<model::Video> {};
    }

    LiveServiceStub stub_;
    std::unique_ptr<LiveBackend> backend_;
};

TEST_F(LiveBackendTest, SearchKeepsVideosAndSearchItemsSortsKinds)
{
    EXPECT_EQ(backend_->name(), "no_botguard (metadata only)");
    auto found = videos(backend_->search("tiny synth"));
    ASSERT_EQ(found.size(), 1U);
    const auto& video = found[0];
    EXPECT_EQ(video.id, "tinySynth01");
    EXPECT_EQ(video.seed, "tinySynth01");
    EXPECT_EQ(video.title, "Building a tiny synth");
    EXPECT_EQ(video.channel_id, "UCsynthlab00000000000000");
    EXPECT_EQ(video.channel_name, "Synth Lab");
    EXPECT_EQ(video.channel_avatar_url, "https://yt3.ggpht.com/synthlab=s68");
    EXPECT_EQ(video.views, 1234U);
    EXPECT_EQ(video.duration, 754U);
    EXPECT_EQ(video.published, "3 days ago");
    EXPECT_EQ(video.description, "We solder an oscillator.");
    EXPECT_EQ(video.thumbnail_url, model::thumbnail_url("tinySynth01"));
    EXPECT_EQ(video.category, "Search");

    auto items = backend_->search_items("tiny synth");
    ASSERT_TRUE(items) << items.error();
    ASSERT_EQ(items->videos.size(), 1U);
    ASSERT_EQ(items->channels.size(), 1U);
    ASSERT_EQ(items->playlists.size(), 1U);
    const auto& channel = items->channels[0];
    EXPECT_EQ(channel.handle, "@synthlab");
    EXPECT_EQ(channel.subscribers, 1200000U);
    EXPECT_TRUE(channel.verified);
    EXPECT_EQ(channel.avatar_url, "https://yt3.ggpht.com/synthlab=s176");
    const auto& playlist = items->playlists[0];
    EXPECT_EQ(playlist.id, "PLsynthBasics01");
    EXPECT_EQ(playlist.video_count, 12U);
    EXPECT_EQ(playlist.channel_name, "Synth Lab");

    // Only channels and playlists: no video through search, both lists through search_items.
    EXPECT_TRUE(videos(backend_->search("only lists")).empty());
    auto lists = backend_->search_items("only lists");
    ASSERT_TRUE(lists) << lists.error();
    EXPECT_TRUE(lists->videos.empty());
    EXPECT_EQ(lists->channels.size(), 1U);
    EXPECT_EQ(lists->playlists.size(), 1U);
    EXPECT_EQ(lists->playlists[0].channel_name, "Unknown");
    EXPECT_EQ(lists->channels[0].handle, "UCsynthlab00000000000000");

    const auto requests = stub_.api_requests();
    ASSERT_FALSE(requests.empty());
    const auto body = nlohmann::json::parse(requests[0].body);
    EXPECT_EQ(body["params"], "8AEB");
    EXPECT_EQ(body["query"], "tiny synth");
}

TEST_F(LiveBackendTest, VideoRelatedChannelTrendingPlaylist)
{
    auto video = backend_->video("tinySynth01");
    ASSERT_TRUE(video) << video.error().message;
    const auto& details = video->get_if<BackendResult::Video>()->video;
    EXPECT_EQ(details.title, "Building a tiny synth");
    EXPECT_EQ(details.views, 48213U);
    EXPECT_EQ(details.likes, 1204U);
    EXPECT_EQ(details.channel_id, "UCsynthlab00000000000000");
    EXPECT_EQ(details.published, "Mar 3, 2024");
    EXPECT_EQ(details.description, "Parts list below.");
    EXPECT_EQ(details.category, "Video");
    EXPECT_EQ(details.duration, 0U);

    auto related = videos(backend_->related("tinySynth01"));
    ASSERT_EQ(related.size(), 1U);
    EXPECT_EQ(related[0].id, "relA0000001");
    EXPECT_EQ(related[0].duration, 842U);
    EXPECT_EQ(related[0].views, 0U);
    EXPECT_EQ(related[0].channel_name, "Unknown");

    auto channel = backend_->channel("UCsynthlab00000000000000");
    ASSERT_TRUE(channel) << channel.error().message;
    const auto* page = channel->get_if<BackendResult::Channel>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->channel.name, "Synth Lab");
    EXPECT_EQ(page->channel.handle, "@synthlab");
    EXPECT_EQ(page->channel.subscribers, 12300U);
    EXPECT_TRUE(page->channel.verified);
    EXPECT_EQ(page->channel.banner_url, "");
    ASSERT_EQ(page->uploads.size(), 2U);
    EXPECT_EQ(page->uploads[0].duration, 3723U);
    EXPECT_EQ(page->uploads[0].views, 2500U);
    EXPECT_EQ(page->uploads[1].views, 0U);

    auto trending = videos(backend_->trending());
    ASSERT_EQ(trending.size(), 2U);
    EXPECT_EQ(trending[0].id, "kJQP7kiw5Fk");
    EXPECT_EQ(trending[0].views, 8462171006U);

    auto playlist = backend_->fetch_playlist("PLsynthBasics01");
    ASSERT_TRUE(playlist) << playlist.error();
    EXPECT_EQ(playlist->playlist.title, "Synth basics");
    EXPECT_EQ(playlist->playlist.video_count, 2U);
    EXPECT_EQ(playlist->playlist.video_ids, (std::vector<std::string> {"tinySynth01", "tinySynth02"}));
    // No playlist image: the first video's thumbnail stands in.
    EXPECT_EQ(playlist->playlist.thumbnail_url, model::thumbnail_url("tinySynth01"));
    EXPECT_EQ(playlist->videos[0].duration, 754U);
    EXPECT_EQ(playlist->videos[1].channel_name, "Unknown");
    EXPECT_EQ(backend_->playlist("PLsynthBasics01").error().message, "this backend cannot resolve playlists");
}

TEST_F(LiveBackendTest, CommentsStopAtSixtyAndSkipTheSecondRequestWithoutToken)
{
    auto comments = backend_->comments("tinySynth01");
    ASSERT_TRUE(comments) << comments.error().message;
    ASSERT_EQ(comments->size(), 60U);
    EXPECT_EQ((*comments)[0].author, "quiet river studio");
    EXPECT_EQ((*comments)[0].initials, "QR");
    EXPECT_TRUE((*comments)[0].pinned);
    EXPECT_EQ((*comments)[0].likes, 1200U);
    EXPECT_EQ((*comments)[0].replies, 4U);
    EXPECT_EQ((*comments)[0].time_ago, "3 days ago");
    EXPECT_EQ((*comments)[59].text, "comment 60");
    EXPECT_FALSE((*comments)[59].pinned);
    // The comment request carries the token the watch page gave.
    const auto sent = stub_.api_requests();
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(nlohmann::json::parse(sent[1].body)["continuation"], "Y29tbWVudHMx");

    auto none = backend_->comments("noComments1");
    ASSERT_TRUE(none) << none.error().message;
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(stub_.api_requests().size(), 3U);
}

TEST_F(LiveBackendTest, ErrorsNameTheOperation)
{
    auto page = backend_->comments("badComments");
    ASSERT_FALSE(page);
    EXPECT_TRUE(page.error().message.starts_with("comments page badComments: ")) << page.error().message;

    auto popular = backend_->popular_search("broken \"topic\"");
    ASSERT_FALSE(popular);
    EXPECT_TRUE(popular.error().message.starts_with(R"(popular_search "broken \"topic\"": )")) << popular.error().message;

    stub_.route([](std::string_view, const nlohmann::json&) { return std::optional<Reply> {}; });
    auto gone = backend_->video("missingVid1");
    ASSERT_FALSE(gone);
    EXPECT_TRUE(gone.error().message.starts_with("video: ")) << gone.error().message;
    EXPECT_FALSE(gone.error().message.starts_with("video missingVid1")) << gone.error().message;

    auto channel = backend_->channel("UCnothere");
    ASSERT_FALSE(channel);
    EXPECT_TRUE(channel.error().message.starts_with("channel: "));
    auto playlist = backend_->fetch_playlist("PLnothere");
    ASSERT_FALSE(playlist);
    EXPECT_TRUE(playlist.error().starts_with("playlist PLnothere: ")) << playlist.error();
}

// A count that the service wrote in a form that cannot be read is unknown, never zero; an
// absent vote count is how the service writes no likes.
TEST_F(LiveBackendTest, UnreadableCountsAreUnknownNotZero)
{
    stub_.route([](std::string_view endpoint, const nlohmann::json& body) -> std::optional<Reply> {
        if (endpoint == "search") {
            auto answer = nlohmann::json::parse(LiveServiceStub::fixture("search.json"));
            auto& items = answer["contents"]["twoColumnSearchResultsRenderer"]["primaryContents"]
                                ["sectionListRenderer"]["contents"][0]["itemSectionRenderer"]["contents"];
            items[2]["playlistRenderer"].erase("videoCount");
            items[2]["playlistRenderer"]["videoCountShortText"] = {{"simpleText", "lots"}};
            return json_reply(answer.dump());
        }
        if (endpoint == "next" && body.contains("continuation")) {
            auto page = nlohmann::json::parse(LiveServiceStub::comment_page(3));
            auto& items = page["onResponseReceivedEndpoints"][0]["reloadContinuationItemsCommand"]["continuationItems"];
            items[0]["commentThreadRenderer"]["comment"]["commentRenderer"]["voteCount"]["simpleText"] = "a few";
            items[1]["commentThreadRenderer"]["comment"]["commentRenderer"].erase("voteCount");
            return json_reply(page.dump());
        }
        return fixtures(endpoint, body);
    });
    auto items = backend_->search_items("tiny synth");
    ASSERT_TRUE(items) << items.error();
    ASSERT_EQ(items->playlists.size(), 1U);
    EXPECT_EQ(items->playlists[0].video_count, std::nullopt);

    auto comments = backend_->comments("tinySynth01");
    ASSERT_TRUE(comments) << comments.error().message;
    ASSERT_EQ(comments->size(), 3U);
    EXPECT_EQ((*comments)[0].likes, std::nullopt);
    EXPECT_EQ((*comments)[1].likes, 0U);
    EXPECT_EQ((*comments)[2].likes, 1200U);
}

TEST(LiveRecords, BestThumbnailAndInitials)
{
    using skimmer::model::Thumbnail;
    const std::vector<Thumbnail> images {{"a", 120, 90}, {"b", 480, 360}, {"c", 360, 480}};
    EXPECT_EQ(best_thumbnail_url(images), "c");
    EXPECT_EQ(best_thumbnail_url(std::vector<Thumbnail> {{"//yt3.ggpht.com/x", 1, 1}}), "https://yt3.ggpht.com/x");
    EXPECT_EQ(best_thumbnail_url(std::vector<Thumbnail> {{"http://h/x", 1, 1}}), "http://h/x");
    EXPECT_EQ(best_thumbnail_url(std::vector<Thumbnail> {}), "");

    const std::pair<std::string_view, std::string_view> cases[] = {
        {"quiet river studio", "QR"},
        {"\xC3\xA9lan vital", "\xC3\xA9V"},
        {"Unknown", "U"},
        {"   ", "?"},
        {"", "?"},
        {"  @viewer   9 ", "@9"},
    };
    for (const auto& [author, expected] : cases) {
        EXPECT_EQ(initials(author), expected) << author;
    }
}

} // namespace
} // namespace backend::live
