// Each part of a page keeps a state of its own: a part still loading says so (never a count of
// nothing), and a page left while a part loads asks for every part it lacks when it is shown
// again, and only for those.

#include "app_test_support.hpp"
#include "screens_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using api::FetchReply;
using api::FetchRequest;
using model::Screen;
using widgets::UiIntent;

std::unique_ptr<app_test::AppHarness> live_harness()
{
    auto harness = std::make_unique<app_test::AppHarness>(1280, 900, [](app::LumeApp& app) {
        app.start_services();
        app.with_image_store(nullptr);
    });
    harness->frame();
    static_cast<void>(harness->worker().take_requests());
    return harness;
}

bool shows(app_test::AppHarness& harness, std::string_view text)
{
    return screens_test::has_text(harness.driver().root(), text);
}

// The video page requests among those asked.
std::vector<FetchRequest::Video> video_requests(const std::vector<FetchRequest>& requests)
{
    std::vector<FetchRequest::Video> out;
    for (const FetchRequest& request : requests) {
        if (const auto* video = std::get_if<FetchRequest::Video>(&request.value)) {
            out.push_back(*video);
        }
    }
    return out;
}

model::Video details()
{
    model::Video video = app_test::video("w1", "UCw");
    video.title = "The watched video";
    return video;
}

// The watch page's parts in the order they come; the page is left after `arrived` of them.
struct WatchCase {
    std::string name;
    std::size_t arrived;
    FetchRequest::VideoParts asked_again;
};

class WatchPageParts : public ::testing::TestWithParam<WatchCase> { };

TEST_P(WatchPageParts, APageLeftWhileAPartLoadsAsksForWhatItLacksOnReturn)
{
    const WatchCase& c = GetParam();
    auto harness = live_harness();
    auto& worker = harness->worker();
    const std::vector<FetchReply> parts {
        FetchReply::Video {details(), {}},
        FetchReply::Related {"w1", {app_test::video("r1", "UCr")}},
        FetchReply::Comments {"w1", {{.author = "Ann", .text = "One"}, {.author = "Bo", .text = "Two"}}},
    };

    // The video as a feed lists it, before its page brings its details.
    harness->app().library_mut().videos.push_back(app_test::video("w1", "UCw"));
    harness->intent(UiIntent {UiIntent::OpenVideo {"w1"}});
    harness->frame();
    const auto first = video_requests(worker.take_requests());
    ASSERT_EQ(first.size(), 1U);
    EXPECT_EQ(first.front().parts, (FetchRequest::VideoParts {}));
    for (std::size_t i = 0; i < c.arrived; ++i) {
        worker.send(parts[i]);
    }
    harness->frame();
    // Comments that have not come are not counted.
    EXPECT_FALSE(shows(*harness, "0 Comments"));
    EXPECT_NE(harness->find("comments_loading"), nullptr);

    // The creator's page, then back while the part was out: only what is missing is asked.
    harness->intent(UiIntent {UiIntent::Navigate {Screen::channel("UCw")}});
    harness->frame();
    static_cast<void>(worker.take_requests());
    harness->intent(UiIntent {UiIntent::GoBack {}});
    harness->frame();
    ASSERT_EQ(harness->app().screen(), Screen::watch("w1"));
    const auto again = video_requests(worker.take_requests());
    ASSERT_EQ(again.size(), 1U);
    EXPECT_EQ(again.front().parts, c.asked_again);
    EXPECT_FALSE(shows(*harness, "0 Comments"));

    for (std::size_t i = c.arrived; i < parts.size(); ++i) {
        worker.send(parts[i]);
    }
    harness->frame();
    // Every part arrived.
    EXPECT_TRUE(shows(*harness, "The watched video"));
    EXPECT_TRUE(shows(*harness, "2 Comments"));
    EXPECT_TRUE(shows(*harness, "Title of r1"));
    EXPECT_EQ(harness->find("comments_loading"), nullptr);
    for (const char* part : {"video:w1", "related:w1", "comments:w1"}) {
        EXPECT_EQ(harness->app().library().page_parts.state(part), model::PartState::Done) << part;
    }

    // Shown again with every part in, the page asks for nothing more.
    harness->intent(UiIntent {UiIntent::Navigate {Screen::settings()}});
    harness->frame();
    harness->intent(UiIntent {UiIntent::GoBack {}});
    harness->frame();
    EXPECT_TRUE(video_requests(worker.take_requests()).empty());
}

INSTANTIATE_TEST_SUITE_P(EachPart, WatchPageParts,
    ::testing::Values(WatchCase {"Details", 0, {true, true, true}},
        WatchCase {"Suggestions", 1, {false, true, true}}, WatchCase {"Comments", 2, {false, false, true}}),
    [](const auto& info) { return info.param.name; });

TEST(PageParts, AChannelOrAPlaylistLeftWhileLoadingIsAskedAgainAndArrives)
{
    auto harness = live_harness();
    auto& worker = harness->worker();
    harness->app().library_mut().channels.push_back(model::Channel {.id = "UCc", .name = "Creator"});
    harness->app().library_mut().channels.push_back(model::Channel {.id = "UCd", .name = "Other"});
    harness->app().library_mut().playlists.push_back(model::Playlist {.id = "PLp", .title = "Mixes"});

    harness->intent(UiIntent {UiIntent::OpenCreator {"UCc"}});
    harness->frame();
    EXPECT_EQ(app_test::request_kinds(worker.take_requests()), std::vector<std::string> {"channel:UCc"});
    EXPECT_NE(harness->find("channel_loading"), nullptr);
    harness->intent(UiIntent {UiIntent::OpenPlaylist {"PLp"}});
    harness->frame();
    EXPECT_EQ(app_test::request_kinds(worker.take_requests()), std::vector<std::string> {"playlist:PLp"});

    // Back on the creator's page: asked again; forward to the playlist: asked again.
    harness->intent(UiIntent {UiIntent::GoBack {}});
    harness->frame();
    EXPECT_EQ(app_test::request_kinds(worker.take_requests()), std::vector<std::string> {"channel:UCc"});
    worker.send(FetchReply::Channel {
        model::Channel {.id = "UCc", .name = "Creator"}, {app_test::video("u1", "UCc")}});
    harness->frame();
    EXPECT_NE(harness->find("video_card_u1"), nullptr);
    EXPECT_EQ(harness->find("channel_loading"), nullptr);

    harness->intent(UiIntent {UiIntent::OpenPlaylist {"PLp"}});
    harness->frame();
    EXPECT_EQ(app_test::request_kinds(worker.take_requests()), std::vector<std::string> {"playlist:PLp"});
    model::Playlist playlist {.id = "PLp", .title = "Mixes", .video_count = 1, .video_ids = {"p1"}};
    worker.send(FetchReply::Playlist {playlist, {app_test::video("p1", "UCc")}});
    harness->frame();
    EXPECT_TRUE(shows(*harness, "Title of p1"));

    // A part that failed is asked again too when its page is shown again.
    harness->intent(UiIntent {UiIntent::OpenCreator {"UCd"}});
    harness->frame();
    static_cast<void>(worker.take_requests());
    worker.send(FetchReply::Channel {model::Channel {.id = "UCd"}, {}, "channel: http status 500"});
    harness->frame();
    harness->intent(UiIntent {UiIntent::Navigate {Screen::settings()}});
    harness->frame();
    harness->intent(UiIntent {UiIntent::GoBack {}});
    harness->frame();
    EXPECT_EQ(app_test::request_kinds(worker.take_requests()), std::vector<std::string> {"channel:UCd"});
}

} // namespace
