// The application's side of the fetch worker: submitting without blocking, what a full
// queue or an ended worker shows, and what each reply changes.

#include "app_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using api::FetchReply;
using api::FetchRequest;
using app_test::request_kinds;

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
        worker->send(FetchReply::Dislikes {"v" + std::to_string(i), 7});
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
    worker->send(FetchReply::Dislikes {"v", 3});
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
    app->with_player(std::make_shared<orvo_ui::widget::VideoPlayer>(
        orvo_ui::widget::VideoPlayer::with_engine({}, orvo::media::MediaEngine::create_synthesized().value())));
    app->with_screen(model::Screen::watch("vid_teapot"));
    app->submit_request(FetchRequest::Trending {});
    app->library_mut().playing = false;

    worker->send(FetchReply::Stream {"vid_donut", "https://media.invalid/donut.mp4", "720p", true});
    static_cast<void>(app->take_structure_dirty());
    EXPECT_FALSE(app->stream_video());
    EXPECT_FALSE(app->library().playing);
    EXPECT_TRUE(app->player()->state().playback.now_playing.video_id.empty());

    for (const std::string url : {"file:///etc/passwd", "rtsp://media.invalid/x", "/tmp/clip.mp4"}) {
        worker->send(FetchReply::Stream {"vid_teapot", url, "720p", true});
        static_cast<void>(app->take_structure_dirty());
        EXPECT_FALSE(app->stream_video()) << url;
        EXPECT_FALSE(app->library().playing) << url;
    }
    EXPECT_EQ(app->library().notices.front(), "This video's stream could not be opened.");

    worker->send(FetchReply::Stream {"vid_teapot", "https://media.invalid/teapot.mp4", "720p", true});
    static_cast<void>(app->take_structure_dirty());
    EXPECT_EQ(app->stream_video(), "vid_teapot");
    EXPECT_TRUE(app->library().playing);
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
    app->submit_request(FetchRequest::Trending {});
    static_cast<void>(worker->take_requests());

    // 20 videos from 8 channels without avatars (several each), and the known channel early on.
    FetchReply::Search reply;
    reply.query = "q";
    reply.videos.push_back(app_test::video("k1", "c_known"));
    const std::vector<std::string> order {"c3", "c3", "c1", "c7", "c1", "c5", "c2", "c8", "c6", "c4", "c4", "c2",
        "c8", "c6", "c5", "c7", "c1", "c3", "c2"};
    for (std::size_t i = 0; i < order.size(); ++i) {
        reply.videos.push_back(app_test::video("v" + std::to_string(i), order[i]));
    }
    worker->send(std::move(reply));
    static_cast<void>(app->take_structure_dirty());

    EXPECT_EQ(request_kinds(worker->take_requests()),
        (std::vector<std::string> {"channel:c3", "channel:c1", "channel:c7", "channel:c5", "channel:c2", "channel:c8"}));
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

} // namespace
