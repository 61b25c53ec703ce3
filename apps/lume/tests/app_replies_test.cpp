// The application's side of the fetch worker: submitting without blocking, what a full
// queue or an ended worker shows, and what each reply changes; the states the screens
// show around loading; and the deadline a page that waits for a request never waits past,
// counted from the user's ask, whether or not the worker answers; and the details of queued
// videos asked in the background, which never crowd out the user's own requests.

#include "app/request_ledger.hpp"
#include "app/video_lookups.hpp"
#include "app_test_support.hpp"
#include "fetch/backend_factory.hpp"
#include "fetch/fetch_worker.hpp"
#include "fetch_worker_harness.hpp"
#include "live_service_stub.hpp"
#include "screens_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using api::FetchReply;
using api::FetchRequest;
using app_test::request_kinds;

// A reply as the worker sends it: naming the request it answers.
FetchReply numbered(std::uint64_t request, FetchReply reply)
{
    reply.request = request;
    return reply;
}

struct RepliesTest : ::testing::Test {
    std::shared_ptr<app_test::HeldWorker> worker = std::make_shared<app_test::HeldWorker>();
    std::unique_ptr<app::LumeApp> app = std::make_unique<app::LumeApp>(app_test::test_options(worker));

    // The live application over a library of the test's own.
    void go_live(model::Library library)
    {
        app->start_services();
        app->with_library(std::move(library));
    }
    // Fills the request queue; the held worker takes nothing.
    void fill_queue()
    {
        for (int i = 0; i < 32; ++i) {
            app->submit_request(FetchRequest::Enrich {"filler"});
        }
        ASSERT_TRUE(app->library().notices.empty());
    }
};

TEST_F(RepliesTest, AtMost32RepliesAreAppliedPerFrame)
{
    app->with_library(app_test::empty_library());
    app->submit_request(FetchRequest::Trending {});
    for (int i = 0; i < 40; ++i) {
        // The dislike counts of one video each, as if the feed's request had brought them.
        worker->send(numbered(1, FetchReply::Dislikes {"v" + std::to_string(i), 7}));
    }
    EXPECT_TRUE(app->take_structure_dirty());
    EXPECT_EQ(app->library().dislikes.size(), 32U);
    EXPECT_EQ(app->library().dislikes.count("v31"), 1U);
    EXPECT_TRUE(app->take_structure_dirty());
    EXPECT_EQ(app->library().dislikes.size(), 40U);
    EXPECT_FALSE(app->take_structure_dirty());
}

TEST_F(RepliesTest, FullQueueShowsTheTextWhereTheRequestBelongs)
{
    const std::string full = "Too many requests are pending. Please try again.";
    fill_queue();

    // A search for the query on screen: the text goes into the results, the busy state ends.
    app->library_mut().search_query = "teapot";
    app->library_mut().searching = true;
    app->submit_request(FetchRequest::Search {"teapot"});
    EXPECT_EQ(app->library().search_error, full);
    EXPECT_FALSE(app->library().searching);

    // A search the user has since replaced changes nothing but the frame.
    app->library_mut().search_error.reset();
    app->library_mut().searching = true;
    static_cast<void>(app->take_structure_dirty());
    app->submit_request(FetchRequest::Search {"older"});
    EXPECT_FALSE(app->library().search_error);
    EXPECT_TRUE(app->library().searching);
    EXPECT_TRUE(app->library().notices.empty());
    EXPECT_TRUE(app->structure_dirty());

    app->library_mut().trending_loading = true;
    app->submit_request(FetchRequest::Trending {});
    EXPECT_EQ(app->library().trending_error, full);
    EXPECT_FALSE(app->library().trending_loading);

    app->submit_request(FetchRequest::Channel {"ch"});
    ASSERT_FALSE(app->library().notices.empty());
    EXPECT_EQ(app->library().notices.front(), full);
    EXPECT_EQ(worker->started, 1);
}

TEST_F(RepliesTest, EndedWorkerIsReportedUnavailableAndReplacedByTheNextRequest)
{
    app->submit_request(FetchRequest::Trending {});
    worker->end();

    app->submit_request(FetchRequest::Channel {"ch"});
    ASSERT_FALSE(app->library().notices.empty());
    EXPECT_EQ(app->library().notices.front(), app::kFetchUnavailableText);
    EXPECT_FALSE(app->has_fetch_worker());

    app->submit_request(FetchRequest::Video {"v1"});
    EXPECT_EQ(worker->started, 2);
    EXPECT_EQ(request_kinds(worker->take_requests()), std::vector<std::string> {"video:v1"});
    EXPECT_EQ(app->library().notices.size(), 1U);
}

TEST_F(RepliesTest, WorkerThatEndsAfterItsRepliesIsDroppedOnceTheyAreIn)
{
    app->submit_request(FetchRequest::Trending {});
    worker->send(numbered(1, FetchReply::Dislikes {"v", 3}));
    worker->end();
    static_cast<void>(app->take_structure_dirty());
    EXPECT_EQ(app->library().dislikes.at("v"), 3U);
    EXPECT_FALSE(app->has_fetch_worker());
    app->submit_request(FetchRequest::Trending {});
    EXPECT_EQ(worker->started, 2);
    EXPECT_TRUE(app->library().notices.empty());
}

TEST_F(RepliesTest, StreamIsOpenedOnlyForTheVideoOnScreenAndOnlyFromTheWeb)
{
    app->with_player(std::make_shared<orvo_ui::widget::VideoPlayer>(orvo_ui::widget::VideoPlayer::with_engine(
        {}, orvo::media::MediaEngine::create_synthesized().value())));
    app->with_screen(model::Screen::watch("vid_teapot"));
    app->library_mut().playing = false;

    // A stream asked for another video is not opened for this one.
    app->submit_request(FetchRequest::Stream {"vid_donut"});
    worker->send(FetchReply::Stream {"vid_donut", "https://media.invalid/donut.mp4", "720p", true});
    static_cast<void>(app->take_structure_dirty());
    EXPECT_FALSE(app->stream_video());
    EXPECT_FALSE(app->library().playing);
    EXPECT_TRUE(app->player()->state().playback.now_playing.video_id.empty());

    app->submit_request(FetchRequest::Stream {"vid_teapot"});
    for (const std::string url : {"file:///etc/passwd", "rtsp://media.invalid/x", "/tmp/clip.mp4"}) {
        worker->send(FetchReply::Stream {"vid_teapot", url, "720p", true});
        static_cast<void>(app->take_structure_dirty());
        EXPECT_FALSE(app->stream_video()) << url;
        EXPECT_FALSE(app->library().playing) << url;
    }
    // The player says why, in place of a picture.
    ASSERT_TRUE(app->player()->failure());
    EXPECT_EQ(app->player()->failure()->title, "The stream could not be opened");

    worker->send(FetchReply::Stream {"vid_teapot", "https://media.invalid/teapot.mp4", "720p", true});
    static_cast<void>(app->take_structure_dirty());
    EXPECT_EQ(app->stream_video(), "vid_teapot");
    EXPECT_TRUE(app->library().playing);
    EXPECT_FALSE(app->player()->failure());
    EXPECT_EQ(app->player()->state().playback.now_playing.video_id, "vid_teapot");
}

TEST_F(RepliesTest, SearchAsksForTheFirstSixChannelsWithoutAvatars)
{
    auto library = app_test::empty_library();
    model::Channel known;
    known.id = "c_known";
    known.name = "Known";
    known.avatar_url = "https://img.invalid/known.jpg";
    library.channels.push_back(known);
    go_live(std::move(library));
    app->submit_request(FetchRequest::Search {"q"});
    static_cast<void>(worker->take_requests());

    // 20 videos from 8 channels without avatars (several each), and the known channel early on.
    FetchReply::Search reply;
    reply.query = "q";
    reply.videos.push_back(app_test::video("k1", "c_known"));
    const std::vector<std::string> order {"c3", "c3", "c1", "c7", "c1", "c5", "c2", "c8", "c6", "c4", "c4",
        "c2", "c8", "c6", "c5", "c7", "c1", "c3", "c2"};
    for (std::size_t i = 0; i < order.size(); ++i) {
        reply.videos.push_back(app_test::video("v" + std::to_string(i), order[i]));
    }
    worker->send(std::move(reply));
    static_cast<void>(app->take_structure_dirty());

    EXPECT_EQ(request_kinds(worker->take_requests()),
        (std::vector<std::string> {
            "channel:c3", "channel:c1", "channel:c7", "channel:c5", "channel:c2", "channel:c8"}));
    EXPECT_EQ(app->library().result_videos.size(), 20U);

    // Asked once per run, even though no reply brought the avatar.
    app->request_channel_once("c3");
    app->request_channel_once("c6");
    app->request_channel_once("c_known");
    app->request_channel_once("");
    EXPECT_EQ(request_kinds(worker->take_requests()), std::vector<std::string> {"channel:c6"});
}

TEST_F(RepliesTest, RepliesChangeTheLibraryAsTheyShould)
{
    auto library = app_test::empty_library();
    auto v = app_test::video("v", "c");
    v.dearrow_title = "Kept community title";
    library.videos.push_back(v);
    library.trending_loading = true;
    library.searching = true;
    app->with_library(std::move(library));
    app->submit_request(FetchRequest::Trending {});
    app->submit_request(FetchRequest::Enrich {"v"});

    // Branding without a title keeps the community title; its thumbnail is stored.
    worker->send(FetchReply::Branding {"v", std::nullopt, "https://img.invalid/t.jpg"});
    // Offline in capitals: the busy states end (not live).
    worker->send(FetchReply::Connection {"OFFLINE sample", false});
    static_cast<void>(app->take_structure_dirty());
    const auto& lib = app->library();
    EXPECT_EQ(lib.video("v")->dearrow_title, "Kept community title");
    EXPECT_TRUE(lib.video("v")->dearrow_thumb);
    EXPECT_EQ(lib.community_thumbnails.at("v"), "https://img.invalid/t.jpg");
    EXPECT_FALSE(lib.trending_loading);
    EXPECT_FALSE(lib.searching);
    EXPECT_EQ(lib.connection, "OFFLINE sample");

    // A live connection never ends the busy states.
    app->library_mut().searching = true;
    worker->send(FetchReply::Connection {"offline? no, live", true});
    static_cast<void>(app->take_structure_dirty());
    EXPECT_TRUE(app->library().searching);
    EXPECT_TRUE(app->library().live);
}

// A video the library keeps for the queue or the history, opened from its page: what comes before
// the page's own answer (segments, a community title, comments) is not lost when that answer
// lists the video in the feed.
TEST_F(RepliesTest, WhatComesForAKeptVideoBeforeItsAnswerIsKept)
{
    auto library = app_test::empty_library();
    library.queue.push_back("k");
    library.kept_videos.push_back(app_test::video("k", "c", 600));
    app->with_library(std::move(library));
    app->submit_request(FetchRequest::Enrich {"k"});
    app->submit_request(FetchRequest::Video {"k"});

    worker->send(
        FetchReply::Segments {"k", {model::Segment {model::SponsorCategory::Sponsor, 10.0, 40.0, 3}}});
    worker->send(FetchReply::Branding {"k", "Community title", std::nullopt});
    model::Comment comment;
    comment.author = "Someone";
    comment.text = "First";
    worker->send(FetchReply::Comments {"k", {comment}});
    auto answer = app_test::video("k", "c", 600);
    answer.title = "Fresh title";
    worker->send(FetchReply::Video {answer});
    static_cast<void>(app->take_structure_dirty());

    const auto& lib = app->library();
    const model::Video* listed = lib.videos.find("k");
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(lib.video("k"), listed);
    EXPECT_EQ(listed->title, "Fresh title");
    ASSERT_EQ(listed->sponsor.size(), 1U);
    EXPECT_EQ(listed->sponsor.front().start, 10.0);
    EXPECT_EQ(listed->dearrow_title, "Community title");
    ASSERT_EQ(listed->comments.size(), 1U);
    EXPECT_EQ(listed->comments.front().text, "First");
}

TEST_F(RepliesTest, AnAnsweredSearchIsShownAtOnceAndItsEnrichmentOnlyAddsToIt)
{
    go_live(app_test::empty_library());
    app->library_mut().search_query = "cats";
    app->library_mut().searching = true;
    app->submit_request(FetchRequest::Search {"cats"});
    worker->send(
        FetchReply::Search {"cats", {app_test::video("c1", "UC1"), app_test::video("c2", "UC2")}, {}, {}});
    static_cast<void>(app->take_structure_dirty());
    const auto& lib = app->library();
    EXPECT_FALSE(lib.searching);
    EXPECT_EQ(lib.result_videos, (std::vector<std::string> {"c1", "c2"}));

    // The web search's creators, playlists and avatars come later and replace nothing shown.
    auto with_avatar = app_test::video("c1", "UC1");
    with_avatar.channel_avatar_url = "https://img.invalid/uc1.jpg";
    FetchReply::Search enrichment {"cats", {with_avatar, app_test::video("other", "UC9")},
        {model::Channel {.id = "UC1", .name = "Name of UC1"}}, {model::Playlist {.id = "PLcats"}}};
    enrichment.enrichment = true;
    worker->send(enrichment);
    static_cast<void>(app->take_structure_dirty());
    EXPECT_EQ(lib.result_videos, (std::vector<std::string> {"c1", "c2"}));
    EXPECT_EQ(lib.result_channels, std::vector<std::string> {"UC1"});
    EXPECT_EQ(lib.result_playlists, std::vector<std::string> {"PLcats"});
    ASSERT_NE(lib.channel("UC1"), nullptr);
    EXPECT_EQ(lib.channel("UC1")->avatar_url, "https://img.invalid/uc1.jpg");
    EXPECT_FALSE(lib.search_error);
}

TEST_F(RepliesTest, AVideosSuggestionsFollowItsDetailsAndAFailedPartIsNamedUntilAskedAgain)
{
    auto library = app_test::empty_library();
    library.videos.push_back(app_test::video("v", "UCv"));
    go_live(std::move(library));
    app->submit_request(FetchRequest::Video {"v"});
    worker->send(FetchReply::Video {app_test::video("v", "UCv"), {}});
    worker->send(FetchReply::Related {"v", {app_test::video("r1", "UCr")}});
    worker->send(FetchReply::Comments {"v", {}, "comments: http status 500"});
    static_cast<void>(app->take_structure_dirty());
    const auto& lib = app->library();
    EXPECT_EQ(lib.related, std::vector<std::string> {"r1"});
    EXPECT_EQ(lib.related_for, "v");
    EXPECT_EQ(lib.load_failure("video:v"), nullptr);
    ASSERT_NE(lib.load_failure("comments:v"), nullptr);
    EXPECT_EQ(*lib.load_failure("comments:v"),
        "Lume couldn't load the comments: the video service ran into an error of its own. Try again later.");

    // Asked again, the page loads afresh: the failure no longer shows.
    app->submit_request(FetchRequest::Video {"v"});
    EXPECT_EQ(lib.load_failure("comments:v"), nullptr);
    worker->send(FetchReply::Video {app_test::video("v", "UCv"), {}, "live Video(\"v\"): http status 429"});
    static_cast<void>(app->take_structure_dirty());
    ASSERT_NE(lib.load_failure("video:v"), nullptr);
    EXPECT_NE(lib.load_failure("video:v")->find("limiting requests"), std::string::npos);
}

// What the screens say is true: failed loads show why and can be retried, loading shows as
// loading, the sample catalogue says what it cannot do and stays offline, notices come and
// go without moving the page, and the window and palette name things as the page does.

using model::Screen;
using orvo_ui::input::Key;
using orvo_ui::input::NamedKey;

// The live application on an empty library, one frame in.
std::unique_ptr<app_test::AppHarness> states_live_harness()
{
    auto harness = std::make_unique<app_test::AppHarness>(1280, 900, [](app::LumeApp& app) {
        app.start_services();
        app.with_image_store(nullptr);
    });
    harness->frame();
    return harness;
}

bool states_shows(app_test::AppHarness& harness, std::string_view text)
{
    return screens_test::has_text(harness.driver().root(), text);
}

TEST(AppStates, FailedSearchShowsWhyAndRetryAsksAgain)
{
    auto harness = states_live_harness();
    auto& app = harness->app();
    static_cast<void>(harness->worker().take_requests()); // the trending request
    harness->click("search_input");
    harness->type("teapot");
    harness->press(Key::named(NamedKey::Enter));
    EXPECT_EQ(app_test::request_kinds(harness->worker().take_requests()),
        std::vector<std::string> {"search:teapot"});
    EXPECT_TRUE(app.library().searching);

    // Both sources failed: the reason reaches the page, not "No results".
    FetchReply::Search failed {"teapot", {}, {}, {}, "could not resolve host"};
    harness->worker().send(failed);
    harness->frame();
    EXPECT_FALSE(app.library().searching);
    ASSERT_NE(harness->find("error_state"), nullptr);
    EXPECT_TRUE(states_shows(*harness, "Search delayed"));
    EXPECT_FALSE(states_shows(*harness, "No results"));
    ASSERT_TRUE(app.library().search_error);
    EXPECT_EQ(*app.library().search_error,
        "Lume couldn't reach the video service for this search. Check the connection, then try again.");
    EXPECT_TRUE(states_shows(*harness, *app.library().search_error));

    // A failure of an older search leaves the newer one alone.
    harness->worker().send(FetchReply::Search {"older", {}, {}, {}, "timed out"});
    harness->frame();
    EXPECT_NE(app.library().search_error->find("couldn't reach"), std::string::npos);

    // Try again asks once more and shows the search running; the answer fills the page.
    harness->click("retry_btn");
    EXPECT_EQ(app_test::request_kinds(harness->worker().take_requests()),
        std::vector<std::string> {"search:teapot"});
    EXPECT_TRUE(app.library().searching);
    EXPECT_EQ(harness->find("error_state"), nullptr);
    harness->worker().send(FetchReply::Search {"teapot", {app_test::video("tea1", "UCt")}, {}, {}});
    harness->frame();
    EXPECT_FALSE(app.library().search_error);
    EXPECT_NE(harness->find("video_card_tea1"), nullptr);
}

TEST(AppStates, HomeShowsLoadingThenTheFailureAndRetriesOnReturn)
{
    auto harness = states_live_harness();
    auto& app = harness->app();
    EXPECT_EQ(
        app_test::request_kinds(harness->worker().take_requests()), std::vector<std::string> {"trending"});
    // While the feed loads Home shows its loading grid, not "Nothing to show yet".
    EXPECT_TRUE(app.library().trending_loading);
    EXPECT_FALSE(states_shows(*harness, "Nothing to show yet"));

    harness->worker().send(FetchReply::Connection {"offline — no live data", false});
    harness->worker().send(FetchReply::Trending {{}, "yt-dlp exited with status 1."});
    harness->frame();
    EXPECT_FALSE(app.library().trending_loading);
    EXPECT_TRUE(states_shows(*harness, "Home refresh delayed"));
    ASSERT_TRUE(app.library().trending_error);
    // The program's own words stay in the log.
    EXPECT_EQ(app.library().trending_error->find("yt-dlp"), std::string::npos);
    ASSERT_NE(harness->find("retry_btn"), nullptr);

    // Try again asks for the feed and shows Home loading.
    harness->click("retry_btn");
    EXPECT_EQ(
        app_test::request_kinds(harness->worker().take_requests()), std::vector<std::string> {"trending"});
    EXPECT_TRUE(app.library().trending_loading);
    EXPECT_EQ(harness->find("retry_btn"), nullptr);
    harness->worker().send(FetchReply::Trending {{}, "timed out"});
    harness->frame();

    // Leaving Home and returning asks again; a loaded feed is not asked for again.
    const auto go = [&](const Screen& screen) {
        harness->intent(widgets::UiIntent {widgets::UiIntent::Navigate {screen}});
        harness->frame();
    };
    go(Screen::trending());
    EXPECT_TRUE(states_shows(*harness, "Trending delayed"));
    EXPECT_TRUE(harness->worker().take_requests().empty());
    go(Screen::home());
    EXPECT_EQ(
        app_test::request_kinds(harness->worker().take_requests()), std::vector<std::string> {"trending"});
    harness->worker().send(FetchReply::Trending {{app_test::video("hot", "UCh")}});
    harness->frame();
    EXPECT_NE(harness->find("video_card_hot"), nullptr);
    go(Screen::trending());
    go(Screen::home());
    EXPECT_TRUE(harness->worker().take_requests().empty());
    // Going back to a failed Home asks again too.
    harness->intent(widgets::UiIntent {widgets::UiIntent::Retry {}});
    EXPECT_EQ(
        app_test::request_kinds(harness->worker().take_requests()), std::vector<std::string> {"trending"});
    harness->worker().send(FetchReply::Trending {{}, "timed out"});
    harness->frame();
    EXPECT_TRUE(app.library().trending_error);
    go(Screen::settings());
    static_cast<void>(harness->worker().take_requests());
    harness->key(Key::named(NamedKey::Escape));
    harness->frame();
    EXPECT_EQ(app.screen(), Screen::home());
    EXPECT_EQ(
        app_test::request_kinds(harness->worker().take_requests()), std::vector<std::string> {"trending"});
}

TEST(AppStates, OnlyTheNewestSearchIsShownWhateverOrderTheRepliesCome)
{
    auto harness = states_live_harness();
    auto& app = harness->app();
    EXPECT_EQ(request_kinds(harness->worker().take_requests()), std::vector<std::string> {"trending"}); // 1
    const auto search = [&](const std::string& query) {
        harness->intent(widgets::UiIntent {widgets::UiIntent::Navigate {Screen::search(query)}});
        harness->intent(widgets::UiIntent {widgets::UiIntent::Search {}});
        harness->frame();
    };
    search("older"); // 2
    search("newer"); // 3
    EXPECT_EQ(request_kinds(harness->worker().take_requests()),
        (std::vector<std::string> {"search:older", "search:newer"}));

    // The older search answers late, with results and then with a failure: neither is shown.
    harness->worker().send(
        numbered(2, FetchReply::Search {"older", {app_test::video("old1", "UCo")}, {}, {}}));
    harness->worker().send(numbered(2, FetchReply::Search {"older", {}, {}, {}, "timed out"}));
    harness->frame();
    EXPECT_TRUE(app.library().searching);
    EXPECT_FALSE(app.library().search_error);
    EXPECT_EQ(harness->find("video_card_old1"), nullptr);
    EXPECT_FALSE(states_shows(*harness, "for older"));

    harness->worker().send(
        numbered(3, FetchReply::Search {"newer", {app_test::video("new1", "UCn")}, {}, {}}));
    harness->worker().send(
        numbered(2, FetchReply::Search {"older", {app_test::video("old1", "UCo")}, {}, {}}));
    harness->frame();
    EXPECT_FALSE(app.library().searching);
    EXPECT_NE(harness->find("video_card_new1"), nullptr);
    EXPECT_EQ(harness->find("video_card_old1"), nullptr);
    EXPECT_EQ(app.library().results_query, "newer");
}

TEST(AppStates, AStoppedRequestShowsNothingAndIsAskedAgainOnReturn)
{
    auto harness = states_live_harness();
    auto& app = harness->app();
    EXPECT_EQ(request_kinds(harness->worker().take_requests()), std::vector<std::string> {"trending"}); // 1
    const auto go = [&](const Screen& screen) {
        harness->intent(widgets::UiIntent {widgets::UiIntent::Navigate {screen}});
        harness->frame();
    };
    go(Screen::search("teapot"));
    harness->intent(widgets::UiIntent {widgets::UiIntent::Search {}});
    harness->frame();
    // Leaving Home stopped the feed before it came: Home is not left loading.
    EXPECT_FALSE(app.library().trending_loading);
    EXPECT_EQ(
        request_kinds(harness->worker().take_requests()), std::vector<std::string> {"search:teapot"}); // 2

    // Settings, then back: the stopped search is asked again and no failure is shown, not
    // even when the stopped one's failure arrives late.
    go(Screen::settings());
    EXPECT_FALSE(app.library().searching);
    harness->worker().send(numbered(2, FetchReply::Search {"teapot", {}, {}, {}, "search_items: stopped"}));
    harness->worker().send(numbered(2, FetchReply::Connection {"offline — no live data", false}));
    harness->intent(widgets::UiIntent {widgets::UiIntent::GoBack {}});
    harness->frame();
    EXPECT_EQ(app.screen(), Screen::search("teapot"));
    EXPECT_EQ(
        request_kinds(harness->worker().take_requests()), std::vector<std::string> {"search:teapot"}); // 3
    EXPECT_TRUE(app.library().searching);
    EXPECT_FALSE(app.library().search_error);
    EXPECT_FALSE(states_shows(*harness, "Search delayed"));
    harness->worker().send(
        numbered(3, FetchReply::Search {"teapot", {app_test::video("tea1", "UCt")}, {}, {}}));
    harness->frame();
    EXPECT_NE(harness->find("video_card_tea1"), nullptr);
    EXPECT_EQ(request_kinds(harness->worker().take_requests()), std::vector<std::string> {"channel:UCt"});

    // An answered search is not asked for again; the stopped feed is, on returning Home.
    go(Screen::settings());
    go(Screen::search("teapot"));
    EXPECT_TRUE(harness->worker().take_requests().empty());
    go(Screen::home());
    EXPECT_EQ(request_kinds(harness->worker().take_requests()), std::vector<std::string> {"trending"});
    EXPECT_TRUE(app.library().trending_loading);
}

TEST_F(RepliesTest, AFailureSaysWhatFailedAndWhyInTheUsersWords)
{
    go_live(model::Library {});
    struct Case {
        std::string reason; // as a backend words it
        std::string shown;
    };
    const std::vector<Case> cases {
        {"Could not resolve host: www.example.invalid",
            "Lume couldn't reach the video service for the trending feed. Check the connection, then try "
            "again."},
        {"yt-dlp failed: ERROR: Unable to download API page: <urlopen error [Errno -3] Temporary failure in "
         "name "
         "resolution>",
            "Lume couldn't reach the video service for the trending feed. Check the connection, then try "
            "again."},
        {"search_items: http status 500",
            "Lume couldn't load the trending feed: the video service ran into an error of its own. Try again "
            "later."},
        {"search_items: http status 403: forbidden",
            "Lume couldn't load the trending feed: the video service refused the request. Try again later."},
        {"trends: extraction error: invalid data: the service answered its consent page instead of data",
            "Lume couldn't load the trending feed: the video service answered with its consent page instead "
            "of data, which Lume can't get past from this network."},
        {"trends: extraction error: invalid data: [json.exception.parse_error.101] parse error at line 1",
            "Lume couldn't load the trending feed: the video service's answer couldn't be read."},
        {"search: http status 429",
            "Lume couldn't load the trending feed: the video service is limiting requests. Wait a minute, "
            "then try "
            "again."},
        {"yt-dlp failed: ERROR: [youtube] abc: HTTP Error 429: Too Many Requests",
            "Lume couldn't load the trending feed: the video service is limiting requests. Wait a minute, "
            "then try "
            "again."},
        {"SSL peer certificate or SSH remote key was not OK: SSL certificate problem: unable to get local "
         "issuer",
            "Lume couldn't load the trending feed: the video service's certificate is not trusted. Check the "
            "system "
            "clock and certificates, then try again."},
        {"popular_search \"science\": the response body exceeds the limit of 33554432 bytes",
            "Lume couldn't load the trending feed: the video service's answer was too large."},
        {"no answer within 30 s",
            "Lume couldn't load the trending feed: the video service took too long to answer. Try again in a "
            "moment."},
        {"yt-dlp exited with status 1.", "Lume couldn't load the trending feed. Try again in a moment."},
        // A port that reads like a status is not one.
        {"http error: Failed to connect to 127.0.0.1 port 42951 after 0 ms: Couldn't connect to server",
            "Lume couldn't reach the video service for the trending feed. Check the connection, then try "
            "again."},
    };
    std::vector<std::string> unused;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        app->apply_fetch_reply(FetchReply::Trending {{}, c.reason}, unused);
        ASSERT_TRUE(app->library().trending_error);
        EXPECT_EQ(*app->library().trending_error, c.shown);
    }
    // A search names itself.
    app->library_mut().search_query = "cats";
    app->apply_fetch_reply(FetchReply::Search {"cats", {}, {}, {}, "search_items: http status 503"}, unused);
    ASSERT_TRUE(app->library().search_error);
    EXPECT_EQ(*app->library().search_error,
        "Lume couldn't load this search: the video service ran into an error of its own. Try again later.");
    // A failure that asking again will not mend is not "delayed".
    EXPECT_TRUE(app->library().search_delayed);
    app->apply_fetch_reply(FetchReply::Search {"cats", {}, {}, {},
                               "invalid data: the service answered its consent page instead of data"},
        unused);
    EXPECT_FALSE(app->library().search_delayed);
}

TEST(AppStates, TheSampleCatalogueStaysOfflineAndSaysNothingPlays)
{
    app_test::AppHarness harness;
    harness.frame();
    auto& app = harness.app();
    EXPECT_TRUE(states_shows(harness, "Offline"));
    const auto cards = screens_test::find_prefixed(harness.driver().root(), "video_card_");
    ASSERT_FALSE(cards.empty());
    const std::string card(*cards.front()->id());
    harness.click(card);
    EXPECT_EQ(app.screen(), Screen::watch(card.substr(std::string_view("video_card_").size())));
    // No worker started: nothing reaches the community services, the chip stays put.
    EXPECT_EQ(harness.worker().started, 0);
    EXPECT_TRUE(states_shows(harness, "Offline"));
    EXPECT_FALSE(states_shows(harness, "Connecting…"));
    ASSERT_NE(harness.find("player_unavailable"), nullptr);
    EXPECT_TRUE(states_shows(harness, "Nothing can play in the sample catalogue"));
    EXPECT_EQ(harness.find("watch_video_surface"), nullptr);
}

TEST(AppStates, NoticesShowOnEveryScreenAboveThePageAndExpire)
{
    app_test::AppHarness harness(
        1280, 900, [](app::LumeApp& app) { app.with_notice_lifetime(std::chrono::milliseconds(300)); });
    harness.frame();
    auto& app = harness.app();
    // Each screen with an element of its page that must stay where it is.
    const std::vector<std::pair<Screen, std::string>> pages {
        {Screen::home(), "video_grid"},
        {Screen::settings(), "switch_autoplay"},
        {Screen::watch("vid_teapot"), "watch_title"},
    };
    for (const auto& [screen, element] : pages) {
        SCOPED_TRACE(element);
        harness.intent(widgets::UiIntent {widgets::UiIntent::Navigate {screen}});
        harness.frame();
        ASSERT_NE(harness.find(element), nullptr);
        const auto before = harness.find(element)->bounds();
        app.library_mut().push_notice("Something happened");
        harness.frame();
        auto* notices = harness.find("notices");
        ASSERT_NE(notices, nullptr);
        EXPECT_TRUE(screens_test::has_text(*notices, "Something happened"));
        // Below the page near the bottom of the window: nothing on the page moved.
        EXPECT_EQ(harness.find(element)->bounds(), before);
        EXPECT_GT(notices->bounds().y0, 900.0 / 2);
        app.library_mut().notices.clear();
        harness.frame();
    }

    // The page's cards still open with a notice shown.
    harness.intent(widgets::UiIntent {widgets::UiIntent::Navigate {Screen::home()}});
    app.library_mut().push_notice("Something happened");
    harness.frame();
    ASSERT_NE(harness.find("notices"), nullptr);
    const auto cards = screens_test::find_prefixed(harness.driver().root(), "video_card_");
    ASSERT_FALSE(cards.empty());
    const std::string card(*cards.front()->id());
    harness.click(card);
    EXPECT_EQ(app.screen().kind, Screen::Kind::Watch);
    app.library_mut().notices.clear();
    harness.frame();

    // A notice goes by itself after its time, and the frame loop is told when.
    app.library_mut().push_notice("Gone soon");
    harness.frame();
    const auto deadline = harness.driver().next_wake_deadline();
    ASSERT_TRUE(deadline);
    EXPECT_LE(*deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
    harness.frame();
    EXPECT_NE(harness.find("notices"), nullptr);
    std::this_thread::sleep_until(*deadline + std::chrono::milliseconds(20));
    harness.frame();
    EXPECT_TRUE(app.library().notices.empty());
    EXPECT_EQ(harness.find("notices"), nullptr);

    // A notice that stays (the demonstration's) outlives its time and asks for no wake-up:
    // one already past would keep the loop from sleeping.
    app.mark_demonstration();
    harness.frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(320));
    harness.frame();
    EXPECT_FALSE(app.library().notices.empty());
    const auto after = harness.driver().next_wake_deadline();
    EXPECT_TRUE(!after || *after > std::chrono::steady_clock::now()) << "a wake-up already past";
}

// The same notice four times is one toast; it covers none of the watch page's controls,
// whatever the window's height, and its button takes it away.
TEST(AppStates, NoticesMergeCoverNoControlAndCanBeDismissed)
{
    for (const double height : {900.0, 600.0, 420.0}) {
        SCOPED_TRACE(height);
        app_test::AppHarness harness(1280, height, [](app::LumeApp& app) {
            app.with_library(sample::catalogue());
            app.with_screen(Screen::watch("vid_teapot"));
        });
        harness.frame();
        auto& app = harness.app();
        for (int i = 0; i < 4; ++i) {
            app.library_mut().push_notice("The link could not be copied");
        }
        app.library_mut().push_notice("Skipped to 0:12");
        harness.frame();
        EXPECT_EQ(app.library().notices,
            (std::vector<std::string> {"Skipped to 0:12", "The link could not be copied"}));
        auto* notices = harness.find("notices");
        ASSERT_NE(notices, nullptr);
        EXPECT_EQ(screens_test::find_prefixed(*notices, "notice_dismiss_").size(), 2u);
        const auto strip = harness.find("notice_region")->bounds();
        const auto pages = screens_test::of_kind(harness.driver().root(), "Scrollable");
        ASSERT_EQ(pages.size(), 1u);
        const auto view = pages.front()->bounds();
        for (const char* id : {"like_btn", "share_btn", "watch_title", "search_input"}) {
            auto* control = harness.find(id);
            ASSERT_NE(control, nullptr) << id;
            // The part of the control in sight: a control below the fold is reached by
            // scrolling, which the strip must not take away either.
            auto box = control->bounds();
            if (std::string_view(id) != "search_input") {
                box = orvo_ui::Rect {box.x0, std::max(box.y0, view.y0), box.x1, std::min(box.y1, view.y1)};
            }
            const bool overlaps
                = box.x0 < strip.x1 && strip.x0 < box.x1 && box.y0 < strip.y1 && strip.y0 < box.y1;
            EXPECT_FALSE(overlaps) << id;
        }
        // The page still scrolls to its very end above the strip.
        EXPECT_LE(view.y1, strip.y0);
        harness.click("notice_dismiss_1");
        EXPECT_EQ(app.library().notices, std::vector<std::string> {"Skipped to 0:12"});
        harness.click("notice_dismiss_0");
        EXPECT_TRUE(app.library().notices.empty());
        EXPECT_EQ(harness.find("notice_region"), nullptr);
    }
}

// The strip of notices stays small in a small window and keeps every text whole; a notice that
// goes leaves the others where they were, under the pointer.
TEST(AppStates, NoticesStayInABandKeepTheirPlacesAndShowTheirWholeText)
{
    const std::string long_text
        = "Your library file was damaged and was kept as /home/someone/.local/share/orvo/lume/"
          "library.automerge.damaged-1765741600. Lume started a new library. To restore, "
          "quit Lume and copy a backup of library.automerge over it.";
    {
        app_test::AppHarness harness(600, 800, [](app::LumeApp& app) {
            app.with_library(sample::catalogue());
            app.with_screen(Screen::settings());
        });
        auto& app = harness.app();
        for (int i = 0; i < 4; ++i) {
            app.library_mut().push_notice("Notice number " + std::to_string(i));
        }
        harness.frame();
        EXPECT_EQ(screens_test::find_prefixed(*harness.find("notices"), "notice_dismiss_").size(), 2U);
        ASSERT_NE(harness.find("notices_more"), nullptr);
        EXPECT_TRUE(screens_test::has_text(*harness.find("notices_more"), "2 more"));
        EXPECT_LT(harness.find("notice_region")->bounds().height(), 800.0 / 4)
            << "a band, not half the window";
    }
    app_test::AppHarness harness(1280, 800, [](app::LumeApp& app) {
        app.with_library(sample::catalogue());
        app.with_screen(Screen::settings());
    });
    auto& app = harness.app();
    app.library_mut().push_notice("The older notice");
    app.library_mut().push_notice(long_text);
    harness.frame();
    const auto newer = harness.find("notice_0")->bounds();
    // The whole text is laid out: its lines fit the toast.
    auto texts = screens_test::of_kind(*harness.find("notice_0"), "Text");
    ASSERT_FALSE(texts.empty());
    const auto text_box = texts.front()->bounds();
    EXPECT_GT(text_box.height(), 13.0 * 3) << "more than three lines for this text";
    EXPECT_LE(text_box.y1, newer.y1);
    // The older one goes (it expires first): the newer stays where it was.
    std::erase(app.library_mut().notices, std::string("The older notice"));
    harness.frame();
    EXPECT_EQ(harness.find("notice_0")->bounds(), newer);
}

TEST(AppStates, TitlesAndPaletteNamesFollowWhatThePageShows)
{
    model::Library library = app_test::empty_library();
    auto video = app_test::video("vid", "UCraw");
    video.title = "YOU WON'T BELIEVE THIS";
    video.dearrow_title = "A calm explanation";
    video.channel_name = "Raw Channel Name";
    library.videos.push_back(video);
    library.ensure_channel("UCraw", "Raw Channel Name");
    app_test::AppHarness harness(1280, 900, [&](app::LumeApp& app) {
        app.with_library(library);
        app.with_screen(Screen::watch("vid"));
    });
    harness.frame();
    auto& app = harness.app();
    EXPECT_EQ(app.accessibility()->name, "Lume — A calm explanation");
    app.library_mut().settings.dearrow_titles = false;
    EXPECT_EQ(app.accessibility()->name, "Lume — YOU WON'T BELIEVE THIS");

    // A creator known only from its videos shows its name, and no raw id as a handle.
    harness.press(Key::character("k"), {.ctrl = true});
    harness.type("raw");
    auto* scrim = harness.find("palette_scrim");
    ASSERT_NE(scrim, nullptr);
    EXPECT_TRUE(screens_test::has_text(*scrim, "Raw Channel Name"));
    EXPECT_TRUE(screens_test::has_text(*scrim, "Channel"));
    for (const auto& text : screens_test::texts(*scrim)) {
        EXPECT_EQ(text.find("UCraw"), std::string::npos) << text;
    }
}

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kTookTooLong = "the video service took too long to answer";
// Short deadlines, so that the tests wait for them, yet long enough for the application to
// start and for a few frames on a loaded machine under the sanitizer: the deadline counts
// from the ask, which the application's start makes.
constexpr std::chrono::milliseconds kHeldDeadline = 2s;
constexpr std::chrono::milliseconds kStalledDeadline = 2s;

// The live application; `adjust` replaces the parts of its options a test needs.
std::unique_ptr<app_test::AppHarness> live_app(const std::function<void(app::LumeAppOptions&)>& adjust)
{
    auto harness = std::make_unique<app_test::AppHarness>(
        1280, 900,
        [](app::LumeApp& app) {
            app.start_services();
            app.with_image_store(nullptr);
        },
        adjust);
    harness->frame();
    return harness;
}

void search_for(app_test::AppHarness& harness, const std::string& query)
{
    harness.click("search_input");
    harness.type(query);
    harness.press(Key::named(NamedKey::Enter));
}

// Runs frames, as the window does, until `done` holds or `limit` passes; answers whether it
// held.
bool frames_until(app_test::AppHarness& harness, const std::function<bool()>& done, Clock::duration limit)
{
    const auto until = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
        harness.frame();
    }
    return true;
}

TEST(AppRequestDeadline, AWorkerThatNeverAnswersLeavesNoPageLoadingPastTheDeadline)
{
    const auto started = Clock::now();
    auto harness = live_app([](app::LumeAppOptions& options) { options.request_deadline = kHeldDeadline; });
    auto& app = harness->app();
    EXPECT_EQ(
        app_test::request_kinds(harness->worker().take_requests()), std::vector<std::string> {"trending"});
    ASSERT_TRUE(app.library().trending_loading);
    // The sleeping frame loop is woken for the deadline.
    const auto wake = app.next_wake_deadline();
    ASSERT_TRUE(wake);
    EXPECT_LE(*wake, Clock::now() + kHeldDeadline);

    // The held worker never answers: Home shows the failure at the deadline.
    ASSERT_TRUE(frames_until(
        *harness, [&] { return !app.library().trending_loading; }, 5s));
    EXPECT_GE(Clock::now() - started, kHeldDeadline);
    ASSERT_TRUE(app.library().trending_error);
    EXPECT_NE(app.library().trending_error->find(kTookTooLong), std::string::npos);

    // So does a search.
    const auto entered = Clock::now();
    search_for(*harness, "teapot");
    EXPECT_EQ(app_test::request_kinds(harness->worker().take_requests()),
        std::vector<std::string> {"search:teapot"});
    ASSERT_TRUE(app.library().searching);
    ASSERT_TRUE(frames_until(
        *harness, [&] { return !app.library().searching; }, 5s));
    EXPECT_GE(Clock::now() - entered, kHeldDeadline);
    ASSERT_TRUE(app.library().search_error);
    EXPECT_NE(app.library().search_error->find(kTookTooLong), std::string::npos)
        << *app.library().search_error;

    // What the given-up search still sends is shown nowhere.
    FetchReply late = FetchReply::Search {"teapot", {app_test::video("tea1", "UCt")}, {}, {}};
    late.request = 2;
    harness->worker().send(std::move(late));
    harness->frame();
    EXPECT_EQ(harness->find("video_card_tea1"), nullptr);
    EXPECT_TRUE(app.library().search_error);
}

// A video, a creator or a playlist opened while the worker never answers: its page shows why
// at the deadline rather than loading on.
TEST(AppRequestDeadline, AnOpenedPageThatGetsNoAnswerFailsAtTheDeadline)
{
    struct Case {
        widgets::UiIntent open;
        std::string request;
        std::string part;
    };
    const Case cases[] = {
        {widgets::UiIntent {widgets::UiIntent::OpenVideo {"vid_far"}}, "video:vid_far", "video:vid_far"},
        {widgets::UiIntent {widgets::UiIntent::OpenCreator {"ch_far"}}, "channel:ch_far", "channel:ch_far"},
        {widgets::UiIntent {widgets::UiIntent::OpenPlaylist {"pl_far"}}, "playlist:pl_far",
            "playlist:pl_far"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        auto harness
            = live_app([](app::LumeAppOptions& options) { options.request_deadline = kHeldDeadline; });
        auto& app = harness->app();
        // What a feed listed: the library knows them, but not their pages.
        auto library = app_test::empty_library();
        library.videos.push_back(app_test::video("vid_far", "ch_far", 60));
        model::Channel channel;
        channel.id = "ch_far";
        library.channels.push_back(channel);
        model::Playlist playlist;
        playlist.id = "pl_far";
        library.playlists.push_back(playlist);
        app.with_library(std::move(library));
        harness->frame();
        static_cast<void>(harness->worker().take_requests()); // the trending request
        const auto opened = Clock::now();
        harness->intent(c.open);
        harness->frame();
        const auto kinds = app_test::request_kinds(harness->worker().take_requests());
        EXPECT_NE(std::ranges::find(kinds, c.request), kinds.end())
            << fmt::format("{}", fmt::join(kinds, " "));
        EXPECT_EQ(app.library().load_failure(c.part), nullptr);
        ASSERT_TRUE(frames_until(
            *harness, [&] { return app.library().load_failure(c.part) != nullptr; }, 5s));
        EXPECT_GE(Clock::now() - opened, kHeldDeadline);
        EXPECT_NE(app.library().load_failure(c.part)->find(kTookTooLong), std::string::npos)
            << *app.library().load_failure(c.part);
    }
}

TEST(AppRequestDeadline, AgainstAStalledServiceHomeAndASearchEndWithinTheDeadline)
{
    // The service takes every search and feed and never answers until the test ends.
    auto gate = std::make_shared<lume_test::Gate>();
    lume_test::LiveServiceStub stub;
    struct OpenOnExit {
        std::shared_ptr<lume_test::Gate> gate;
        ~OpenOnExit() { gate->open(); }
    } const release {gate};
    stub.route([gate](std::string_view endpoint,
                   const nlohmann::json&) -> std::optional<lume_test::LiveServiceStub::Reply> {
        if (endpoint == "search" || endpoint == "browse") {
            gate->wait();
        }
        return std::nullopt;
    });
    auto harness = live_app([&stub](app::LumeAppOptions& options) {
        options.request_deadline = kStalledDeadline;
        options.start_fetch_worker = [&stub] {
            api::FetchWorkerSetup setup = lume_test::scripted_setup(std::nullopt, std::nullopt);
            setup.scope = std::make_shared<backend::RequestScope>();
            setup.backends.new_live
                = api::standard_backend_factory(setup.endpoints, stub.settings(), setup.scope).new_live;
            setup.request_deadline = kStalledDeadline;
            return api::spawn_fetch_worker(std::move(setup));
        };
    });
    // Home asked for the feed in the first frame, before this.
    const auto started = Clock::now();
    auto& app = harness->app();
    ASSERT_TRUE(app.library().trending_loading);

    // The bounds leave room for a loaded machine.
    ASSERT_TRUE(frames_until(
        *harness, [&] { return !app.library().trending_loading; }, 2 * kStalledDeadline));
    EXPECT_LT(Clock::now() - started, kStalledDeadline + 1500ms) << "Home kept loading past its deadline";
    ASSERT_TRUE(app.library().trending_error);
    EXPECT_NE(app.library().trending_error->find(kTookTooLong), std::string::npos);

    search_for(*harness, "teapot");
    const auto entered = Clock::now();
    ASSERT_TRUE(app.library().searching);
    ASSERT_TRUE(frames_until(
        *harness, [&] { return !app.library().searching; }, 2 * kStalledDeadline));
    EXPECT_LT(Clock::now() - entered, kStalledDeadline + 1500ms) << "the search outlived its deadline";
    ASSERT_TRUE(app.library().search_error);
    EXPECT_NE(app.library().search_error->find(kTookTooLong), std::string::npos)
        << *app.library().search_error;
    // A slow service is not an unreachable one.
    EXPECT_EQ(app.library().connection.find("ffline"), std::string::npos) << app.library().connection;
}

TEST(AppRequestDeadline, ARequestAskedAgainOnReturnHasAFreshDeadline)
{
    auto harness
        = live_app([](app::LumeAppOptions& options) { options.request_deadline = kStalledDeadline; });
    auto& app = harness->app();
    static_cast<void>(harness->worker().take_requests()); // the trending request
    search_for(*harness, "teapot");
    // The search is stopped by leaving its page, and asked again on returning after its
    // first deadline has passed.
    harness->intent(widgets::UiIntent {widgets::UiIntent::Navigate {Screen::settings()}});
    harness->frame();
    std::this_thread::sleep_for(kStalledDeadline + 50ms);
    const auto returned = Clock::now();
    harness->intent(widgets::UiIntent {widgets::UiIntent::GoBack {}});
    harness->frame();
    EXPECT_EQ(app_test::request_kinds(harness->worker().take_requests()),
        (std::vector<std::string> {"search:teapot", "search:teapot"}));
    harness->frame();
    EXPECT_TRUE(app.library().searching) << "the search asked again failed at once";
    EXPECT_FALSE(app.library().search_error);
    ASSERT_TRUE(frames_until(
        *harness, [&] { return !app.library().searching; }, 5s));
    EXPECT_GE(Clock::now() - returned, kStalledDeadline);
}

bool any_notice_says(const model::Library& library, std::string_view text)
{
    return std::any_of(library.notices.begin(), library.notices.end(),
        [text](const std::string& notice) { return notice.find(text) != std::string::npos; });
}

// A long queue synced from another device: the application asks for the details of every
// queued video it does not know, in the background. The stand-in backend holds each video
// lookup until the test lets it go, as a slow service does, yet stops when its request is
// stopped, as the real ones do.
TEST(AppQueuedVideos, ALongQueueIsAskedQuietlyBehindTheUsersSearchAndItsCountFallsToZero)
{
    constexpr int kQueued = 2000;
    model::Library library = app_test::empty_library();
    lume_test::BackendScript script;
    for (int i = 0; i < kQueued; ++i) {
        const std::string id = fmt::format("q{:05}", i);
        library.queue.push_back(id);
        script.video.emplace(id, backend::BackendResult::Video {lume_test::video(id, "UCq", "Queue maker")});
    }
    script.trending = lume_test::videos({"t1", "t2"});
    script.search.emplace("teapot", lume_test::videos({"tea1"}));
    auto scope = std::make_shared<backend::RequestScope>();
    auto held = std::make_shared<std::atomic<bool>>(true);
    script.before_video = [scope, held](std::string_view) {
        const std::stop_token stop = scope->current().stop;
        while (*held && !stop.stop_requested()) {
            std::this_thread::sleep_for(1ms);
        }
    };
    const auto video_calls = script.video_calls;
    app_test::AppHarness harness(
        1280, 900,
        [&library](app::LumeApp& app) {
            app.start_services();
            app.with_image_store(nullptr);
            app.with_library(std::move(library));
        },
        [&script, scope](app::LumeAppOptions& options) {
            options.start_fetch_worker = [script, scope] {
                api::FetchWorkerSetup setup = lume_test::scripted_setup(script, std::nullopt);
                setup.scope = scope;
                return api::spawn_fetch_worker(std::move(setup));
            };
        });
    auto& app = harness.app();
    harness.frame();
    ASSERT_TRUE(frames_until(
        harness, [&] { return app.library().live; }, 10s));

    // The background has work that does not move; the user's search is answered all the same.
    ASSERT_TRUE(frames_until(
        harness, [&] { return *video_calls > 0; }, 10s));
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(2ms);
        harness.frame();
    }
    search_for(harness, "teapot");
    ASSERT_TRUE(frames_until(
        harness, [&] { return !app.library().searching; }, 10s));
    EXPECT_FALSE(app.library().search_error) << *app.library().search_error;
    EXPECT_EQ(app.library().result_videos, std::vector<std::string> {"tea1"});
    const std::size_t waiting = app_test::queued_without_details(app.library());
    EXPECT_GT(waiting, 0U);

    // The Queue page counts what the library lacks.
    harness.intent(widgets::UiIntent {widgets::UiIntent::Navigate {Screen::queue()}});
    harness.frame();
    EXPECT_TRUE(states_shows(harness,
        fmt::format("{} queued item(s) need metadata before they can be shown.",
            app_test::queued_without_details(app.library()))));

    // Let the lookups go: the count falls to zero, each video asked once but for the few
    // stopped on the way to make room for the user.
    *held = false;
    harness.intent(widgets::UiIntent {widgets::UiIntent::Navigate {Screen::home()}});
    const auto until = Clock::now() + 120s;
    while (app_test::queued_without_details(app.library()) > 0 && Clock::now() < until) {
        std::this_thread::sleep_for(1ms);
        harness.frame();
    }
    ASSERT_EQ(app_test::queued_without_details(app.library()), 0U) << "queued videos still lack details";
    // Home lists the feed and what the user searched, not what the background asked for.
    std::vector<std::string> listed;
    for (const model::Video& video : app.library().videos) {
        listed.push_back(video.id);
    }
    EXPECT_EQ(listed, (std::vector<std::string> {"t1", "t2", "tea1"}));
    EXPECT_GE(*video_calls, kQueued);
    EXPECT_LE(*video_calls, kQueued + 4);
    EXPECT_FALSE(any_notice_says(app.library(), "pending")) << "background work was shown as a failure";
    harness.intent(widgets::UiIntent {widgets::UiIntent::Navigate {Screen::queue()}});
    harness.frame();
    EXPECT_FALSE(states_shows(harness, "need metadata"));
}

// Which queued videos are asked for in the background, how many at once, and which are
// asked again after their request ended without the video.

model::Library queue_of_unknown(int count)
{
    model::Library library = app_test::empty_library();
    for (int i = 0; i < count; ++i) {
        library.queue.push_back("q" + std::to_string(i));
    }
    return library;
}

// Asks for what is due, numbering the requests from `next`.
std::vector<std::string> ask_due(app::VideoLookups& lookups, const model::Library& library,
    std::uint64_t& next, app::VideoLookups::Clock::time_point now)
{
    auto due = lookups.due(library, now);
    for (const auto& id : due) {
        lookups.asked(next++, id);
    }
    return due;
}

TEST(VideoLookups, AsksUnknownVideosInQueueOrderNoMoreThanTheBoundAtOnce)
{
    model::Library library = queue_of_unknown(20);
    library.upsert_video(app_test::video("q1", "UC"));
    app::VideoLookups lookups;
    const auto now = app::VideoLookups::Clock::now();
    std::uint64_t next = 1;
    const auto first = ask_due(lookups, library, next, now);
    ASSERT_EQ(first.size(), app::VideoLookups::kInFlight);
    EXPECT_EQ(first.front(), "q0");
    EXPECT_EQ(first[1], "q2") << "a known video is not asked for";
    EXPECT_TRUE(lookups.due(library, now).empty()) << "nothing more while the bound is out";

    // An answer makes room at once; the requests before a later one have ended.
    library.upsert_video(app_test::video("q0", "UC"));
    lookups.answered(1);
    EXPECT_EQ(lookups.due(library, now), std::vector<std::string> {"q9"});
    EXPECT_EQ(lookups.ended_before(3, library, now), (std::vector<std::uint64_t> {1, 2}));
    EXPECT_EQ(ask_due(lookups, library, next, now), (std::vector<std::string> {"q9", "q10"}));
}

TEST(VideoLookups, WatchedVideosAreAskedAfterTheQueuedOnesNewestFirst)
{
    model::Library library = queue_of_unknown(2);
    library.upsert_video(app_test::video("h-known", "UC"));
    library.set_history({{"h-old", 100}, {"q1", 200}, {"h-known", 300}, {"h-new", 400}});
    app::VideoLookups lookups;
    const auto now = app::VideoLookups::Clock::now();
    std::uint64_t next = 1;
    EXPECT_EQ(ask_due(lookups, library, next, now), (std::vector<std::string> {"q0", "q1", "h-new", "h-old"}))
        << "a video both queued and watched is asked once; a known one not at all";
    EXPECT_TRUE(lookups.due(library, now).empty());
}

TEST(VideoLookups, AVideoIsAskedAgainOnlyWhenStoppedOrItsFailureIsWorthIt)
{
    struct Case {
        const char* name;
        std::optional<std::string> failure; // none: the request ended saying nothing
        bool asked_again;
        bool rests;
    };
    const std::vector<Case> cases {
        {"rate limited", "live Video(\"q0\"): http status 429", true, true},
        {"unreachable", "couldn't connect to server", true, true},
        {"deadline passed", "no answer within 30 s", true, true},
        {"gone from the service", "yt-dlp failed: ERROR: Video unavailable", false, false},
        {"no answer at all", std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const model::Library library = queue_of_unknown(1);
        app::VideoLookups lookups;
        const auto now = app::VideoLookups::Clock::now();
        std::uint64_t next = 1;
        ASSERT_EQ(ask_due(lookups, library, next, now).size(), 1U);
        if (c.failure) {
            lookups.failed(1, *c.failure);
        }
        static_cast<void>(lookups.ended_before(2, library, now));
        EXPECT_EQ(lookups.paused_until().has_value(), c.rests);
        // Asking rests for a while after such a failure, then takes the video up again.
        EXPECT_TRUE(lookups.due(library, now).empty());
        const auto later = now + app::VideoLookups::kRetryPause;
        EXPECT_EQ(lookups.due(library, later).size(), c.asked_again ? 1U : 0U);
    }

    // Stopped requests still count until they end. One that brought its video anyway (the
    // worker had finished it) is done; the others are asked again at once, without a pause.
    model::Library library = queue_of_unknown(3);
    app::VideoLookups lookups;
    const auto now = app::VideoLookups::Clock::now();
    std::uint64_t next = 5;
    ASSERT_EQ(ask_due(lookups, library, next, now).size(), 3U);
    EXPECT_EQ(lookups.stop(), (std::vector<std::uint64_t> {5, 6, 7}));
    EXPECT_TRUE(lookups.stop().empty()) << "a request is stopped once";
    EXPECT_EQ(lookups.in_flight(), 3U);
    EXPECT_TRUE(lookups.due(library, now).empty());
    library.upsert_video(app_test::video("q0", "UC"));
    lookups.answered(5);
    lookups.failed(6, "stopped");
    EXPECT_EQ(lookups.ended_before(8, library, now), (std::vector<std::uint64_t> {5, 6, 7}));
    EXPECT_FALSE(lookups.paused_until());
    EXPECT_EQ(lookups.due(library, now), (std::vector<std::string> {"q1", "q2"}));

    // When the worker is gone, whatever was out is asked again of the next one.
    lookups.asked(next++, "q1");
    lookups.take_back();
    EXPECT_EQ(lookups.in_flight(), 0U);
    EXPECT_EQ(lookups.due(library, now), (std::vector<std::string> {"q1", "q2"}));
}

// A service that stays away is asked less and less for the same video, and the videos not
// asked yet go before those that failed; nothing waits for a time already past.
TEST(VideoLookups, AVideoThatKeepsFailingWaitsLongerEachTimeAndTheOthersGoFirst)
{
    const model::Library library = queue_of_unknown(10);
    app::VideoLookups lookups;
    auto now = app::VideoLookups::Clock::now();
    std::uint64_t next = 1;
    const auto fail_all_out = [&] {
        const std::uint64_t end = next;
        for (std::uint64_t n = 1; n < end; ++n) {
            lookups.failed(n, "couldn't connect to server");
        }
        static_cast<void>(lookups.ended_before(end, library, now));
    };
    ASSERT_EQ(ask_due(lookups, library, next, now).size(), app::VideoLookups::kInFlight);
    fail_all_out();
    ASSERT_EQ(lookups.paused_until(), now + app::VideoLookups::kRetryPause);

    // A first failure waits as long as the rest: then every video is due again, in order.
    now += app::VideoLookups::kRetryPause - std::chrono::milliseconds(1);
    EXPECT_TRUE(lookups.due(library, now).empty()) << "still resting";
    now += std::chrono::milliseconds(1);
    EXPECT_EQ(ask_due(lookups, library, next, now),
        (std::vector<std::string> {"q0", "q1", "q2", "q3", "q4", "q5", "q6", "q7"}));
    fail_all_out();
    // Failed twice, q0 to q7 wait twice as long: after the rest the two never asked go first.
    now += app::VideoLookups::kRetryPause;
    EXPECT_EQ(ask_due(lookups, library, next, now), (std::vector<std::string> {"q8", "q9"}));
    EXPECT_EQ(lookups.in_flight(), 2U);
    EXPECT_TRUE(lookups.due(library, now + app::VideoLookups::kRetryPause / 2).empty());
    EXPECT_EQ(lookups.due(library, now + app::VideoLookups::kRetryPause).size(), 6U)
        << "their wait over, the eight are asked as room allows";
    fail_all_out();

    // The pauses grow up to their bound; a wait that passed is no wake-up any more.
    for (int failures = 0; failures < 12; ++failures) {
        now += app::VideoLookups::kLongestRetryPause;
        static_cast<void>(ask_due(lookups, library, next, now));
        fail_all_out();
    }
    const auto resume = lookups.paused_until();
    ASSERT_TRUE(resume);
    EXPECT_LE(*resume, now + app::VideoLookups::kLongestRetryPause);
    EXPECT_FALSE(lookups.due(library, now + app::VideoLookups::kLongestRetryPause).empty());
    const auto after = lookups.paused_until();
    EXPECT_TRUE(!after || *after > now + app::VideoLookups::kLongestRetryPause);
}

// A background request fills no place on screen: what it brings is taken even after it was
// stopped, and it never takes the place of the page's own request for the same video.
TEST(RequestLedger, ABackgroundRequestIsHeardToTheEndAndLeavesThePagesRequestHeard)
{
    using Hearing = app::RequestLedger::Hearing;
    app::RequestLedger ledger(30s);
    const auto video_reply = [](std::uint64_t number, const std::string& id) {
        api::FetchReply reply = api::FetchReply::Video {app_test::video(id, "UC"), {}};
        reply.request = number;
        return reply;
    };
    ledger.submitted(1, api::FetchRequest::Video {"page"});
    ledger.submitted(2, api::FetchRequest::Video {"page"}, Hearing::ToTheEnd);
    ledger.submitted(3, api::FetchRequest::Video {"queued"}, Hearing::ToTheEnd);
    ledger.submitted(4, api::FetchRequest::Video {"queued"}, Hearing::ToTheEnd);

    // Stopping everything forgets the page's request, which is asked again on return, and
    // keeps hearing the background.
    EXPECT_EQ(ledger.stopped(4), std::vector<std::string> {"video:page"});
    ledger.stopped_alone(2);
    EXPECT_FALSE(ledger.accepts(video_reply(1, "page")));
    EXPECT_TRUE(ledger.accepts(video_reply(2, "page")));
    EXPECT_FALSE(ledger.accepts(video_reply(3, "queued"))) << "superseded by the later lookup";
    EXPECT_TRUE(ledger.accepts(video_reply(4, "queued")));
    EXPECT_TRUE(ledger.take_stopped("video:page"));

    // The page's request asked again supersedes a background one for the same video.
    ledger.submitted(5, api::FetchRequest::Video {"page"});
    EXPECT_FALSE(ledger.accepts(video_reply(2, "page")));
    ledger.stopped_alone(5);
    EXPECT_FALSE(ledger.accepts(video_reply(5, "page")));
}

// A reply that names no request cannot be told from the answer of a stopped or superseded
// one: only the worker's news of itself is taken unnumbered, and it answers nothing.
TEST(RequestLedger, AReplyThatNamesNoRequestIsTakenOnlyAsTheWorkersOwnNews)
{
    app::RequestLedger ledger(30s);
    const auto start = Clock::now();
    api::FetchRequest search = api::FetchRequest::Search {"cats"};
    search.asked_at = start;
    ledger.submitted(1, search);
    const std::vector<api::FetchReply> refused {
        api::FetchReply::Search {"cats", {app_test::video("c1", "UC")}, {}, {}},
        api::FetchReply::Video {app_test::video("c1", "UC"), {}},
        api::FetchReply::Dislikes {"c1", 3},
        api::FetchReply::Stream {"c1", "https://media.invalid/c1.mp4", "720p", true},
    };
    for (const api::FetchReply& reply : refused) {
        SCOPED_TRACE(reply.value.index());
        EXPECT_FALSE(ledger.accepts(reply));
    }
    EXPECT_TRUE(ledger.accepts(api::FetchReply::Connection {"live (skimmer)", true}));
    EXPECT_TRUE(ledger.accepts(api::FetchReply::Note {"live backend ready: yt-dlp"}));
    // None of them answered the search: it is still overdue at its deadline.
    const auto overdue = ledger.take_overdue(start + 31s);
    ASSERT_EQ(overdue.size(), 1U);
    EXPECT_EQ(overdue.front().number, 1U);
}

} // namespace
