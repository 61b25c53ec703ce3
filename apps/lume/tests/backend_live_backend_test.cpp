#include "backend/live/live_backend.hpp"
#include "backend/live/live_records.hpp"
#include "fetch/backend_factory.hpp"
#include "fetch_worker_harness.hpp"
#include "live_service_stub.hpp"
#include "orvo/net/testing/loopback_server.hpp"
#include "screens/watch.hpp"
#include "screens_test_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

namespace backend::live {
namespace {

using lume_test::LiveServiceStub;
using Reply = LiveServiceStub::Reply;

Reply json_reply(std::string body)
{
    return {200, {{"Content-Type", "application/json"}}, std::move(body)};
}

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
        } else if (id == "timedVideo1") {
            watch["videoDetails"] = {{"videoId", id}, {"lengthSeconds", "1234"}};
        } else if (id == "badComments") {
            results[2]["itemSectionRenderer"]["contents"][0]["continuationItemRenderer"]
                   ["continuationEndpoint"]["continuationCommand"]["token"]
                = "broken";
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
    ASSERT_TRUE(items) << items.error().message;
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
    ASSERT_TRUE(lists) << lists.error().message;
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
    // This page does not say how long the video is.
    EXPECT_EQ(details.duration, 0U);
    auto timed = backend_->video("timedVideo1");
    ASSERT_TRUE(timed) << timed.error().message;
    EXPECT_EQ(timed->get_if<BackendResult::Video>()->video.duration, 1234U);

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
    // The page's items carry no byline: every upload is the channel's.
    for (const auto& upload : page->uploads) {
        EXPECT_EQ(upload.channel_id, "UCsynthlab00000000000000");
        EXPECT_EQ(upload.channel_name, "Synth Lab");
        EXPECT_EQ(upload.channel_seed, "UCsynthlab00000000000000");
        EXPECT_EQ(upload.channel_avatar_url, page->channel.avatar_url);
    }

    auto trending = videos(backend_->trending());
    ASSERT_EQ(trending.size(), 2U);
    EXPECT_EQ(trending[0].id, "kJQP7kiw5Fk");
    EXPECT_EQ(trending[0].views, 8462171006U);

    auto playlist = backend_->fetch_playlist("PLsynthBasics01");
    ASSERT_TRUE(playlist) << playlist.error().message;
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
    EXPECT_TRUE(popular.error().message.starts_with(R"(popular_search "broken \"topic\"": )"))
        << popular.error().message;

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
    EXPECT_TRUE(playlist.error().message.starts_with("playlist PLnothere: ")) << playlist.error().message;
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
            auto& items = page["onResponseReceivedEndpoints"][0]["reloadContinuationItemsCommand"]
                              ["continuationItems"];
            items[0]["commentThreadRenderer"]["comment"]["commentRenderer"]["voteCount"]["simpleText"]
                = "a few";
            items[1]["commentThreadRenderer"]["comment"]["commentRenderer"].erase("voteCount");
            return json_reply(page.dump());
        }
        return fixtures(endpoint, body);
    });
    auto items = backend_->search_items("tiny synth");
    ASSERT_TRUE(items) << items.error().message;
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
    EXPECT_EQ(
        best_thumbnail_url(std::vector<Thumbnail> {{"//yt3.ggpht.com/x", 1, 1}}), "https://yt3.ggpht.com/x");
    EXPECT_EQ(best_thumbnail_url(std::vector<Thumbnail> {{"http://h/x", 1, 1}}), "http://h/x");
    EXPECT_EQ(best_thumbnail_url(std::vector<Thumbnail> {}), "");

    const std::pair<std::string_view, std::string_view> cases[] = {
        {"quiet river studio", "QR"},
        {"\xC3\xA9lan vital", "\xC3\xA9V"},
        {"Unknown", "U"},
        {"   ", "?"},
        {"", "?"},
        {"  @viewer   9 ", "@9"},
        // Any Unicode white space parts words: an ideographic space, a no-break space.
        {"\xE5\xB1\xB1\xE7\x94\xB0\xE3\x80\x80\xE5\xA4\xAA\xE9\x83\x8E", "\xE5\xB1\xB1\xE5\xA4\xAA"},
        {"quiet\xC2\xA0river", "QR"},
        {"\xE3\x80\x80", "?"},
        // A broken byte is a character of a word, kept as it is.
        {"\xFF ab",
            "\xFF"
            "A"},
    };
    for (const auto& [author, expected] : cases) {
        EXPECT_EQ(initials(author), expected) << author;
    }
}

} // namespace
} // namespace backend::live

// The live backend against a stand-in of the service that misbehaves the way
// real networks do: pages that stall, queries that are dropped, and a fetch
// worker that must not ask for a page twice.
namespace backend::live::network_test {
namespace {

using namespace std::chrono_literals;
using lume_test::Gate;
using lume_test::LiveServiceStub;
using Reply = LiveServiceStub::Reply;
using Request = LiveServiceStub::Request;

constexpr std::string_view kBuiltinDesktopVersion = "2.20241216.05.00";

Reply json_reply(std::string body)
{
    return {200, {{"Content-Type", "application/json"}}, std::move(body)};
}

// The watch page of the fixtures for `id`, with a description that carries links.
std::string watch_page(const std::string& id)
{
    auto watch = nlohmann::json::parse(LiveServiceStub::fixture("watch.json"));
    watch["currentVideoEndpoint"]["watchEndpoint"]["videoId"] = id;
    auto& secondary = watch["contents"]["twoColumnWatchNextResults"]["results"]["results"]["contents"][1];
    secondary["videoSecondaryInfoRenderer"]["attributedDescription"] = nlohmann::json::parse(R"({
        "content": "Parts: example.org/parts... Solder at 1:05. Shop: /@synthlab/store",
        "commandRuns": [
            {"startIndex": 7, "length": 20, "onTap": {"innertubeCommand": {"urlEndpoint": {
                "url": "/redirect?event=video_description&q=https%3A%2F%2Fexample.org%2Fparts&v=tinySynth01"}}}},
            {"startIndex": 38, "length": 4, "onTap": {"innertubeCommand": {"watchEndpoint": {
                "videoId": "tinySynth01", "startTimeSeconds": 65}}}},
            {"startIndex": 50, "length": 16, "onTap": {"innertubeCommand": {"urlEndpoint": {
                "url": "/@synthlab/store"}}}}
        ]})");
    return watch.dump();
}

// Answers searches, watch pages and comment pages from the fixtures.
std::optional<Reply> fixtures(std::string_view endpoint, const nlohmann::json& body)
{
    if (endpoint == "search") {
        return json_reply(LiveServiceStub::fixture("search.json"));
    }
    if (endpoint == "next" && body.contains("continuation")) {
        return json_reply(LiveServiceStub::comment_page(3));
    }
    if (endpoint == "next") {
        return json_reply(watch_page(body.value("video_id", "")));
    }
    return std::nullopt;
}

bool is_version_page(const Request& request)
{
    return request.target.ends_with("/sw.js")
        || request.target.find("/results?search_query=") != std::string::npos;
}

std::size_t count_api(const LiveServiceStub& stub, std::string_view endpoint, std::string_view key)
{
    std::size_t count = 0;
    for (const auto& request : stub.api_requests()) {
        const auto body = nlohmann::json::parse(request.body, nullptr, false);
        if (request.target.find(std::string("/youtubei/v1/") + std::string(endpoint) + "?")
                != std::string::npos
            && body.contains(key)) {
            ++count;
        }
    }
    return count;
}

class LiveNetwork : public ::testing::Test {
protected:
    LiveNetwork() { stub_.route(fixtures); }
    ~LiveNetwork() override { gate_->open(); }

    std::unique_ptr<LiveBackend> backend(skimmer::client::ClientSettings settings, LiveShare share = {})
    {
        auto made = LiveBackend::create(std::move(settings), std::move(share));
        EXPECT_TRUE(made) << made.error();
        return made ? std::move(*made) : nullptr;
    }

    // Opened when the test ends, before the stub's threads are joined.
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
    LiveServiceStub stub_;
};

TEST_F(LiveNetwork, StalledVersionPagesCostTheFirstQueryItsBudgetAndNoQueryQueues)
{
    stub_.route_pages([gate = gate_](const Request& request) -> std::optional<Reply> {
        if (is_version_page(request)) {
            gate->wait();
        }
        return std::nullopt;
    });
    auto settings = stub_.settings();
    settings.version_lookup_budget = 400ms;
    auto live = backend(settings);

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto started = std::chrono::steady_clock::now();
        auto found = std::async(std::launch::async, [&] { return live->search("tiny synth"); });
        // Well within the query deadline, while the version pages still stall.
        ASSERT_EQ(found.wait_for(5s), std::future_status::ready)
            << "the search waited for the stalled lookup";
        const auto answer = found.get();
        ASSERT_TRUE(answer) << answer.error().message;
        const auto took = std::chrono::steady_clock::now() - started;
        if (i > 0) {
            // Later queries neither queue behind the lookup nor wait out a budget of their own.
            EXPECT_LT(took, 400ms);
        }
    }
    const auto sent = stub_.api_requests();
    ASSERT_EQ(sent.size(), 3U);
    for (const auto& request : sent) {
        EXPECT_EQ(request.values("x-youtube-client-version").at(0), kBuiltinDesktopVersion);
    }
    EXPECT_EQ(stub_.requests_to("/www/sw.js").size(), 1U) << "one lookup in flight, not one per query";

    // The backend goes while the lookup still stalls: the end of its runtime ends the
    // lookup's transfer and releases the task that waits for it.
    const auto ending = std::chrono::steady_clock::now();
    live.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - ending, 2s);
}

TEST_F(LiveNetwork, AStoppedQueryReturnsAtOnce)
{
    stub_.route(
        [gate = gate_](std::string_view endpoint, const nlohmann::json& body) -> std::optional<Reply> {
            if (endpoint == "search") {
                gate->wait();
            }
            return fixtures(endpoint, body);
        });
    auto scope = std::make_shared<RequestScope>();
    static_cast<void>(scope->begin(1));
    const auto live = backend(stub_.settings(), LiveShare {scope, nullptr});

    auto found = std::async(std::launch::async, [&] { return live->search("tiny synth"); });
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (stub_.api_requests().empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_EQ(stub_.api_requests().size(), 1U) << "the search never reached the service";
    scope->stop_up_to(1);
    // The service still has not answered: only the stop can end the wait.
    ASSERT_EQ(found.wait_for(2s), std::future_status::ready) << "the stopped search did not return";
    const auto answer = found.get();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message, "search: stopped");

    // A stop meant for an earlier request leaves the next one alone.
    static_cast<void>(scope->begin(2));
    scope->stop_up_to(1);
    gate_->open();
    EXPECT_TRUE(live->search("tiny synth"));
}

TEST_F(LiveNetwork, AQueryPastItsDeadlineGivesUp)
{
    stub_.route(
        [gate = gate_](std::string_view endpoint, const nlohmann::json& body) -> std::optional<Reply> {
            if (endpoint == "next") {
                gate->wait();
            }
            return fixtures(endpoint, body);
        });
    auto settings = stub_.settings();
    // Long enough for the query after the gate opens to finish within it in the sanitizer
    // build on a loaded machine.
    settings.query_deadline = 2s;
    const auto live = backend(settings);
    auto details = std::async(std::launch::async, [&] { return live->video("tinySynth01"); });
    ASSERT_EQ(details.wait_for(10s), std::future_status::ready) << "the query outlived its deadline";
    const auto answer = details.get();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message, "video: no answer within 2000 ms");

    // The abandoned transfer ends once the service answers, before the backend goes; a query
    // after it sees the answers in order.
    gate_->open();
    EXPECT_TRUE(live->video("tinySynth01"));
}

TEST_F(LiveNetwork, ADescriptionIsReadAndShownWithItsLinks)
{
    const auto live = backend(stub_.settings());
    auto answer = live->video("tinySynth01");
    ASSERT_TRUE(answer) << answer.error().message;
    const auto* found = answer->get_if<BackendResult::Video>();
    ASSERT_NE(found, nullptr);
    const std::string origin = stub_.settings().origins.desktop;
    const std::string expected
        = "Parts: https://example.org/parts Solder at 1:05. Shop: " + origin + "/@synthlab/store";
    EXPECT_EQ(found->video.description, expected);

    // The watch screen shows the description as it came, links and all.
    model::Library library = screens_test::empty_library();
    library.videos.push_back(found->video);
    const auto theme = screens_test::theme_at(1.0);
    widgets::IntentQueue intents = widgets::new_intent_queue();
    auto player = std::make_shared<orvo_ui::widget::VideoPlayer>(
        orvo_ui::widget::VideoPlayer::with_engine({}, std::nullopt));
    const screens::ImageStoreRef none;
    screens_test::Screen screen(screens::watch(screens::WatchRequest {
                                    library, theme, intents, none, "tinySynth01", player, 1194, 900}),
        theme, 1194, 900);
    EXPECT_TRUE(screens_test::has_text(screen.root(), expected));
}

// A fetch worker whose primary and enrichment backends are both live: yt-dlp does not run.
api::FetchWorkerSetup live_worker(
    const LiveServiceStub& stub, std::optional<skimmer::client::ClientSettings> settings = std::nullopt)
{
    api::FetchWorkerSetup setup = lume_test::scripted_setup(std::nullopt, std::nullopt);
    setup.scope = std::make_shared<RequestScope>();
    auto live
        = api::standard_backend_factory(setup.endpoints, settings.value_or(stub.settings()), setup.scope);
    setup.backends.new_live = std::move(live.new_live);
    return setup;
}

TEST_F(LiveNetwork, OpeningAVideoFetchesItsWatchPageOnceAndASearchIsOneRequest)
{
    api::FetchHandle handle = api::spawn_fetch_worker(live_worker(stub_));
    lume_test::submit(handle, api::FetchRequest::Video {"tinySynth01"});
    const auto opened
        = lume_test::replies_through(handle, "Comments tinySynth01 [quiet river studio @viewer2 @viewer3]");
    EXPECT_EQ(count_api(stub_, "next", "video_id"), 1U)
        << "details, related videos and comments share one page";
    EXPECT_EQ(count_api(stub_, "next", "continuation"), 1U);

    lume_test::submit(handle, api::FetchRequest::Search {"tiny synth"});
    const auto searched = lume_test::replies_through(handle,
        "Search tiny synth [tinySynth01] channels [UCsynthlab00000000000000] playlists [PLsynthBasics01] "
        "(enrichment)");
    EXPECT_EQ(count_api(stub_, "search", "query"), 1U)
        << "the videos and the items of one search share one answer";

    // The enrichment client starts from the version the primary one learned.
    EXPECT_EQ(stub_.requests_to("/www/sw.js").size(), 1U);
    // Opening the video again is a new need: its page is fetched again.
    lume_test::submit(handle, api::FetchRequest::Video {"tinySynth01"});
    static_cast<void>(
        lume_test::replies_through(handle, "Comments tinySynth01 [quiet river studio @viewer2 @viewer3]"));
    EXPECT_EQ(count_api(stub_, "next", "video_id"), 2U);
}

// The threads of this process whose name starts with `prefix`.
std::size_t threads_named(std::string_view prefix)
{
    std::size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name.starts_with(prefix)) {
            ++count;
        }
    }
    return count;
}

// The number of those threads once it has not changed for a while: threads are named
// after they start, and those of an earlier test's worker may still be ending.
std::size_t settled_threads_named(std::string_view prefix)
{
    std::size_t count = threads_named(prefix);
    auto steady_since = std::chrono::steady_clock::now();
    for (const auto until = steady_since + 3s; std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(10ms);
        const std::size_t now = threads_named(prefix);
        if (now != count) {
            count = now;
            steady_since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - steady_since >= 150ms) {
            break;
        }
    }
    return count;
}

TEST_F(LiveNetwork, TheWorkersLiveBackendsShareOneRuntime)
{
    const std::size_t before = settled_threads_named("orvo-async");
    api::FetchHandle handle = api::spawn_fetch_worker(live_worker(stub_));
    // Without yt-dlp the primary backend is live, and a search builds the enrichment one.
    lume_test::submit(handle, api::FetchRequest::Search {"tiny synth"});
    static_cast<void>(lume_test::replies_through(handle,
        "Search tiny synth [tinySynth01] channels [UCsynthlab00000000000000] playlists [PLsynthBasics01] "
        "(enrichment)"));
    EXPECT_EQ(settled_threads_named("orvo-async"), before + 2);

    // The worker's end ends them.
    {
        auto dropped = std::move(handle.requests);
    }
    while (handle.replies.recv_timeout(5s)) { }
    EXPECT_EQ(threads_named("orvo-async"), before);
}

TEST_F(LiveNetwork, AStalledCommunityServiceNeverHoldsThePageOrTheWorkersEnd)
{
    using Clock = std::chrono::steady_clock;
    // Every community lookup stalls until the test ends.
    orvo::net::testing::LoopbackServer community([gate = gate_](const orvo::net::testing::RecordedRequest&) {
        gate->wait();
        return orvo::net::testing::Reply {404};
    });
    struct OpenOnExit {
        std::shared_ptr<Gate> gate;
        ~OpenOnExit() { gate->open(); }
    } const release {gate_};
    api::FetchWorkerSetup setup = live_worker(stub_);
    setup.endpoints.sponsorblock = community.origin();
    setup.endpoints.return_youtube_dislike = community.origin();
    // Far longer than the bounds below: only lookups beside the page can meet them.
    setup.community_timeout = 30s;
    api::FetchHandle handle = api::spawn_fetch_worker(std::move(setup));
    const auto until_count = [](const auto& count, std::size_t wanted) {
        const auto until = Clock::now() + 5s;
        while (count() < wanted && Clock::now() < until) {
            std::this_thread::sleep_for(2ms);
        }
        return count() >= wanted;
    };
    const auto pages = [&] { return count_api(stub_, "next", "video_id"); };

    // Opening a video asks for its extras first, as the application does.
    for (std::size_t opened = 1; opened <= 2; ++opened) {
        SCOPED_TRACE(opened);
        const auto clicked = Clock::now();
        lume_test::submit(handle, api::FetchRequest::Enrich {"tinySynth01"});
        lume_test::submit(handle, api::FetchRequest::Video {"tinySynth01"});
        ASSERT_TRUE(until_count(pages, opened)) << "the watch page was never asked for";
        // Far below the lookups' 30 s: the page never waits for them (the bound leaves room for
        // the sanitizer build on a loaded machine).
        EXPECT_LT(Clock::now() - clicked, 5s) << "the watch page waited for the community services";
    }
    // The three lookups of one video run at once.
    EXPECT_TRUE(until_count([&] { return community.request_count(); }, 3));

    // The program ends with the lookups still stalled: the worker ends within a bounded time.
    const auto ending = Clock::now();
    {
        auto dropped = std::move(handle.requests);
    }
    while (handle.replies.recv_timeout(5s)) { }
    EXPECT_LT(Clock::now() - ending, 2s) << "the worker outlived its owner";
}

TEST_F(LiveNetwork, OneDeadlineBoundsARequestAcrossEveryBackendItTries)
{
    using Clock = std::chrono::steady_clock;
    // The service takes every search and feed and never answers.
    stub_.route(
        [gate = gate_](std::string_view endpoint, const nlohmann::json& body) -> std::optional<Reply> {
            if (endpoint == "search" || endpoint == "browse") {
                gate->wait();
            }
            return fixtures(endpoint, body);
        });
    api::FetchWorkerSetup setup = live_worker(stub_);
    setup.request_deadline = 400ms; // each live query alone would wait 30 s
    api::FetchHandle handle = api::spawn_fetch_worker(std::move(setup));
    struct Case {
        api::FetchRequest request;
        std::string failed;
    };
    const std::vector<Case> cases {
        {api::FetchRequest::Search {"stalls"},
            "Search stalls [] channels [] playlists [] failed: no answer within 0.4 s"},
        {api::FetchRequest::Trending {}, "Trending [] failed: no answer within 0.4 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failed);
        const auto asked = Clock::now();
        lume_test::submit(handle, c.request);
        const auto replies = lume_test::summaries(lume_test::replies_through(handle, c.failed));
        EXPECT_LT(Clock::now() - asked, 3s) << fmt::format("{}", fmt::join(replies, " | "));
        // A slow service is not an unreachable one.
        for (const auto& reply : replies) {
            EXPECT_FALSE(reply.starts_with("Connection offline")) << reply;
        }
    }
}

TEST_F(LiveNetwork, ARequestsDeadlineCountsFromTheAskAndSpendsItsTimeInTheQueue)
{
    using Clock = std::chrono::steady_clock;
    stub_.route(
        [gate = gate_](std::string_view endpoint, const nlohmann::json& body) -> std::optional<Reply> {
            if (endpoint == "search" || endpoint == "browse") {
                gate->wait();
            }
            return fixtures(endpoint, body);
        });
    api::FetchWorkerSetup setup = live_worker(stub_);
    setup.request_deadline = 2s;
    api::FetchHandle handle = api::spawn_fetch_worker(std::move(setup));
    // Asked together: the feed waits while the search spends its whole time, and then has
    // none left. Counted from when the worker took it, it would end 2 s after the search.
    const auto asked = Clock::now();
    lume_test::submit(handle, api::FetchRequest::Search {"stalls"});
    lume_test::submit(handle, api::FetchRequest::Trending {});
    const auto replies = lume_test::summaries(
        lume_test::replies_through(handle, "Trending [] failed: no answer within 2 s"));
    EXPECT_LT(Clock::now() - asked, 3500ms) << fmt::format("{}", fmt::join(replies, " | "));
    EXPECT_NE(
        std::ranges::find(replies, "Search stalls [] channels [] playlists [] failed: no answer within 2 s"),
        replies.end())
        << fmt::format("{}", fmt::join(replies, " | "));
    // The feed's time ran out in the queue: it never reached the service.
    EXPECT_EQ(count_api(stub_, "browse", "browseId"), 0U);
}

// Each topic is an ordinary search with the client's attempts; the feed stops asking topics
// after a failure that says the same of all of them.
TEST_F(LiveNetwork, ThePopularFeedAsksEachTopicWithItsAttemptsAndStopsEarly)
{
    struct Case {
        std::string name;
        Reply refusal;
        std::size_t topics_asked;
    };
    const std::vector<Case> cases {
        // A failure that may be a topic's own: every topic is asked.
        {"server error", Reply {500, {}, R"({"error":{"code":500,"message":"x"}})"}, 6},
        // A rate limit says the same of every topic: the first ends it.
        {"rate limited", Reply {429, {{"Retry-After", "1"}}, R"({"error":{"code":429,"message":"x"}})"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The trending feed is not found, so the popular feed is composed; every topic
        // search is refused.
        LiveServiceStub stub;
        stub.route([&c](std::string_view endpoint, const nlohmann::json& body) -> std::optional<Reply> {
            if (endpoint == "browse") {
                return Reply {404, {}, R"({"error":{"code":404,"message":"gone"}})"};
            }
            if (endpoint == "search") {
                return c.refusal;
            }
            return fixtures(endpoint, body);
        });
        // Two attempts a query: a refused one is repeated once.
        auto settings = stub.settings();
        settings.retry_count = 1;
        api::FetchHandle handle = api::spawn_fetch_worker(live_worker(stub, settings));
        lume_test::submit(handle, api::FetchRequest::Trending {});
        std::vector<std::string> replies;
        while (auto reply = handle.replies.recv_timeout(30s)) {
            replies.push_back(lume_test::summary(*reply));
            if (replies.back().starts_with("Trending [] failed")) {
                break;
            }
        }
        ASSERT_FALSE(replies.empty());
        EXPECT_TRUE(replies.back().starts_with("Trending [] failed"))
            << fmt::format("{}", fmt::join(replies, " | "));
        EXPECT_EQ(count_api(stub, "search", "query"), 2 * c.topics_asked);
    }
}

// A topic the service refuses once and then answers is in the feed.
TEST_F(LiveNetwork, APassingServerErrorCostsThePopularFeedNoTopic)
{
    LiveServiceStub stub;
    auto refused = std::make_shared<std::atomic<int>>(0);
    stub.route([refused](std::string_view endpoint, const nlohmann::json& body) -> std::optional<Reply> {
        if (endpoint == "browse") {
            return Reply {404, {}, R"({"error":{"code":404,"message":"gone"}})"};
        }
        if (endpoint == "search") {
            // The other topics find no videos: only this one's make the feed.
            if (body.value("query", "") != "news") {
                return json_reply(LiveServiceStub::fixture("search_no_videos.json"));
            }
            if (refused->fetch_add(1) == 0) {
                return Reply {503, {}, R"({"error":{"code":503,"message":"busy"}})"};
            }
        }
        return fixtures(endpoint, body);
    });
    auto settings = stub.settings();
    settings.retry_count = 1;
    api::FetchHandle handle = api::spawn_fetch_worker(live_worker(stub, settings));
    lume_test::submit(handle, api::FetchRequest::Trending {});
    const auto replies
        = lume_test::summaries(lume_test::replies_through(handle, "Connection live · popular live"));
    EXPECT_NE(std::ranges::find(replies, "Trending [tinySynth01]"), replies.end())
        << fmt::format("{}", fmt::join(replies, " | "));
    EXPECT_EQ(refused->load(), 2);
}

TEST_F(LiveNetwork, TheApplicationStopsTheRequestTheWorkerServes)
{
    stub_.route(
        [gate = gate_](std::string_view endpoint, const nlohmann::json& body) -> std::optional<Reply> {
            if (endpoint == "search" && body.value("query", "") == "stalls") {
                gate->wait();
            }
            return fixtures(endpoint, body);
        });
    api::FetchHandle handle = api::spawn_fetch_worker(live_worker(stub_));
    lume_test::submit(handle, api::FetchRequest::Search {"stalls"});
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (count_api(stub_, "search", "query") == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_EQ(count_api(stub_, "search", "query"), 1U) << "the search never reached the service";
    // A second search waits behind it; the screen that asked for both is left, and the
    // next screen asks for its own search.
    lume_test::submit(handle, api::FetchRequest::Search {"waits"});
    handle.stop_running();
    lume_test::submit(handle, api::FetchRequest::Search {"tiny synth"});
    const auto received = lume_test::replies_through(handle,
        "Search tiny synth [tinySynth01] channels [UCsynthlab00000000000000] playlists [PLsynthBasics01] "
        "(enrichment)");
    // The stopped search says nothing at all: no results, no failure, no note.
    for (const auto& reply : received) {
        EXPECT_TRUE(reply.request == 0 || reply.request == 3) << lume_test::summary(reply);
        EXPECT_EQ(lume_test::summary(reply).find("stalls"), std::string::npos) << lume_test::summary(reply);
    }
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().request, 3U) << "a reply names the request it answers";
    // The waiting search was stopped before the worker took it: the service never saw it.
    for (const auto& request : stub_.api_requests()) {
        EXPECT_EQ(request.body.find("waits"), std::string::npos) << request.body;
    }
}

} // namespace
} // namespace backend::live::network_test
