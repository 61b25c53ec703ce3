#include "fetch_worker_harness.hpp"
#include "live_service_stub.hpp"
#include "orvo/net/testing/loopback_server.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

namespace fs = std::filesystem;
using api::FetchRequest;
using lume_test::replies_through;
using lume_test::submit;
using lume_test::summaries;

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using lume_test::LiveServiceStub;
using Reply = LiveServiceStub::Reply;

Reply json_reply(std::string body)
{
    return {200, {{"Content-Type", "application/json"}}, std::move(body)};
}

// A search answer holding the fixture's channel and playlist and one video per id.
std::string search_answer(
    const std::vector<std::string>& video_ids, std::string_view channel_id, std::string_view channel_name)
{
    auto answer = nlohmann::json::parse(LiveServiceStub::fixture("search.json"));
    auto& items = answer["contents"]["twoColumnSearchResultsRenderer"]["primaryContents"]
                        ["sectionListRenderer"]["contents"][0]["itemSectionRenderer"]["contents"];
    const nlohmann::json video = items[0];
    nlohmann::json kept = nlohmann::json::array();
    for (const std::string& id : video_ids) {
        kept.push_back(video);
        kept.back()["videoRenderer"]["videoId"] = id;
    }
    kept.push_back(items[1]);
    kept.back()["channelRenderer"]["channelId"] = channel_id;
    kept.back()["channelRenderer"]["title"]["simpleText"] = channel_name;
    kept.push_back(items[2]);
    items = std::move(kept);
    return answer.dump();
}

// The live service on loopback, from the hand-written answers: a search knows the channel
// behind the yt-dlp listing's first video, every watch page has a two-comment page, the
// playlist and channel of the fixtures browse, and the trending page is retired (404), so
// the popular feed is composed from one filtered search per topic.
std::optional<Reply> live_service(std::string_view endpoint, const nlohmann::json& body)
{
    if (endpoint == "search") {
        const std::string query = body.value("query", "");
        if (body.value("params", "") != "8AEB") {
            // Filtered (popular) searches: one video per topic, named after it.
            std::string id = query.substr(0, 10);
            id += std::string(10 - id.size(), '0') + "1";
            return json_reply(search_answer({id}, "UCsynthlab00000000000000", "Synth Lab"));
        }
        return json_reply(search_answer({"tinySynth01"}, "UCs8Yh2kQpLm4Nw7Rt1Vb3Xz", "Keyboard Nomad"));
    }
    if (endpoint == "next" && body.contains("continuation")) {
        return json_reply(LiveServiceStub::comment_page(2));
    }
    if (endpoint == "next") {
        auto watch = nlohmann::json::parse(LiveServiceStub::fixture("watch.json"));
        watch["currentVideoEndpoint"]["watchEndpoint"]["videoId"] = body.value("video_id", "");
        return json_reply(watch.dump());
    }
    if (endpoint == "browse") {
        const std::string id = body.value("browseId", "");
        if (id == "VLPLsynthBasics01") {
            return json_reply(LiveServiceStub::fixture("playlist.json"));
        }
        if (id == "UCsynthlab00000000000000") {
            return json_reply(LiveServiceStub::fixture("channel.json"));
        }
    }
    return std::nullopt;
}

// The program's own backend setup, with a stand-in yt-dlp first on PATH for the test's
// lifetime and the live service's addresses on a loopback stand-in. By default the stand-in
// answers from the recorded listings; `unrunnable` writes one whose interpreter is missing.
class FetchWorkerWithYtDlp : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = temp_.path();
        ASSERT_FALSE(folder_.empty());
        const fs::path data = fs::path(LUME_TEST_DATA_DIR) / "ytdlp";
        const fs::path program = folder_ / "yt-dlp";
        std::ofstream(program, std::ios::binary)
            << "#!/usr/bin/python3\nFIXTURES = \"" << data.string() << "\"\n"
            << read_text(data / "stand_in.py");
        fs::permissions(program, fs::perms(0755));
        const char* path = std::getenv("PATH");
        saved_path_ = path != nullptr ? path : "";
        ::setenv("PATH", (folder_.string() + ":" + saved_path_).c_str(), 1);
        ::unsetenv("ORVO_LUME_INVIDIOUS");
        stub_.route(live_service);
    }

    void TearDown() override { ::setenv("PATH", saved_path_.c_str(), 1); }

    // Replaces the stand-in with one that cannot start, alone on PATH (the machine may
    // have a real yt-dlp further along).
    void unrunnable()
    {
        std::ofstream(folder_ / "yt-dlp", std::ios::binary | std::ios::trunc) << "#!/nonexistent/python3\n";
        ::setenv("PATH", folder_.c_str(), 1);
    }

    // Replaces the stand-in with one whose every run writes its process id to `pid_file` and
    // then hangs.
    void hanging(const fs::path& pid_file)
    {
        std::ofstream(folder_ / "yt-dlp", std::ios::binary | std::ios::trunc)
            << "#!/bin/sh\ncase \"$1\" in --version) echo 2024.12.23; exit 0;; esac\n"
            << "echo $$ > '" << pid_file.string() << "'\nexec sleep 30\n";
    }
    [[nodiscard]] fs::path folder() const { return folder_; }

    api::FetchWorkerSetup setup() const
    {
        model::ServiceEndpoints endpoints;
        endpoints.site = "https://site.test";
        endpoints.sponsorblock = "http://127.0.0.1:9";
        endpoints.dearrow_thumbnails = "http://127.0.0.1:9";
        endpoints.return_youtube_dislike = "http://127.0.0.1:9";
        endpoints.invidious_instances.clear();
        api::BackendFactory backends = api::standard_backend_factory(endpoints, stub_.settings());
        return api::FetchWorkerSetup {std::move(endpoints), std::move(backends)};
    }

    LiveServiceStub stub_;

private:
    orvo::testing::TempFolder temp_;
    fs::path folder_;
    std::string saved_path_;
};

// The last search reply: the enrichment, when one followed the answer.
const api::FetchReply::Search* search_reply(const std::vector<api::FetchReply>& replies)
{
    const api::FetchReply::Search* last = nullptr;
    for (const api::FetchReply& reply : replies) {
        if (const auto* found = std::get_if<api::FetchReply::Search>(&reply.value)) {
            last = found;
        }
    }
    return last;
}

TEST_F(FetchWorkerWithYtDlp, YtDlpAnswersContentAndTheLiveServiceEnrichesIt)
{
    auto handle = api::spawn_fetch_worker(setup());
    submit(handle, FetchRequest::Search {"tiling window manager"});
    submit(handle, FetchRequest::Video {"Kq3vTz8LmP0"});
    submit(handle, FetchRequest::Channel {"@keyboardnomad"});
    submit(handle, FetchRequest::Playlist {"PLq2Wv8Xn4Rt6Ym1Kb3Lc5Pd7Fh9Js0Ae"});
    submit(handle, FetchRequest::Trending {});
    submit(handle, FetchRequest::Stream {"Kq3vTz8LmP0"});

    const std::string stream_line = "Stream Kq3vTz8LmP0 "
        + std::string("https://rr4---sn-example.googlevideo.com/"
                      "videoplayback?expire=1765741600&ei=example&ip=127.0.0.1&id=o-example&itag=18&"
                      "source=youtube&mime=video%2Fmp4")
        + " 360p audio";
    const auto replies
        = lume_test::replies_through_all(handle, {"Connection live · trending live", stream_line});
    const auto [worker, stream] = lume_test::by_lane(replies);
    EXPECT_EQ(worker,
        (std::vector<std::string> {
            "Note live backend ready: yt-dlp 2024.12.23",
            "Connection connecting… not live",
            "Connection live (skimmer) live",
            // yt-dlp's answer at once, then what the live search adds to it.
            "Search tiling window manager [Kq3vTz8LmP0 w9Xr_2bN-Jc] channels [] playlists []",
            "Search tiling window manager [Kq3vTz8LmP0 w9Xr_2bN-Jc] channels [UCs8Yh2kQpLm4Nw7Rt1Vb3Xz] "
            "playlists [PLsynthBasics01] (enrichment)",
            "Connection live (skimmer) live",
            "Video Kq3vTz8LmP0 related []",
            "Related Kq3vTz8LmP0 []",
            "Comments Kq3vTz8LmP0 [quiet river studio @viewer2]",
            "Connection live (skimmer) live",
            "Channel UCs8Yh2kQpLm4Nw7Rt1Vb3Xz uploads [Kq3vTz8LmP0 Hb6Wq1Ze4Tn]",
            "Connection live (skimmer) live",
            "Playlist PLq2Wv8Xn4Rt6Ym1Kb3Lc5Pd7Fh9Js0Ae [Hb6Wq1Ze4Tn Kq3vTz8LmP0]",
            "Trending [Pm7Rk2Vx9Qa Zt5Nc8Hw1Ye]",
            "Connection live · trending live",
        }));
    // The live search knows the avatar of the first video's channel (by id); the second
    // video's channel is unknown to it and keeps none.
    const auto* search = search_reply(replies);
    ASSERT_NE(search, nullptr);
    ASSERT_EQ(search->videos.size(), 2U);
    EXPECT_EQ(search->videos[0].channel_avatar_url, "https://yt3.ggpht.com/synthlab=s176");
    EXPECT_EQ(search->videos[1].channel_avatar_url, "");
    // The stream was asked last and answered beside the rest, in a lane of its own.
    EXPECT_EQ(stream,
        (std::vector<std::string> {
            "Note stream: 360p video+audio [rr4---sn-example.googlevideo.com]", stream_line}));
}

TEST_F(FetchWorkerWithYtDlp, WhenYtDlpCannotRunTheLiveServiceAnswersEverything)
{
    unrunnable();
    auto handle = api::spawn_fetch_worker(setup());
    submit(handle, FetchRequest::Search {"tiny synth"});
    submit(handle, FetchRequest::Video {"tinySynth01"});
    submit(handle, FetchRequest::Channel {"UCsynthlab00000000000000"});
    submit(handle, FetchRequest::Playlist {"PLsynthBasics01"});
    submit(handle, FetchRequest::Trending {});

    const auto replies = replies_through(handle, "Connection live · popular live");
    auto lines = summaries(replies);
    ASSERT_GE(lines.size(), 3U);
    EXPECT_TRUE(lines[0].starts_with("Note yt-dlp unavailable (yt-dlp not runnable: ")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("); falling back to skimmer")) << lines[0];
    // Failures from the retired trending page and the trait's playlist carry the stub's
    // error text; only their beginnings are compared.
    for (std::string& line : lines) {
        for (const std::string_view kept : {"Note live Trending: ", "Note live Playlist"}) {
            if (line.starts_with(kept)) {
                line = std::string(kept) + "…";
            }
        }
    }
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
        (std::vector<std::string> {
            "Note live backend ready (fallback): no_botguard (metadata only)",
            "Connection connecting… not live",
            "Connection live (skimmer) live",
            "Search tiny synth [tinySynth01] channels [] playlists []",
            "Search tiny synth [tinySynth01] channels [UCs8Yh2kQpLm4Nw7Rt1Vb3Xz] playlists [PLsynthBasics01] "
            "(enrichment)",
            "Connection live (skimmer) live",
            "Video tinySynth01 related []",
            "Related tinySynth01 [relA0000001]",
            "Comments tinySynth01 [quiet river studio @viewer2]",
            "Connection live (skimmer) live",
            "Channel UCsynthlab00000000000000 uploads [tinySynth01 tinySynth02]",
            "Connection live (skimmer) live",
            "Playlist PLsynthBasics01 [tinySynth01 tinySynth02]",
            "Note live Trending: …",
            "Note dedicated trending endpoint retired — composed real popular feed (6 videos, view-sorted "
            "across 6 topics)",
            "Trending [news0000001 music000001 gaming00001 technology1 sports00001 science0001]",
            "Connection live · popular live",
        }));
    const auto* search = search_reply(replies);
    ASSERT_NE(search, nullptr);
    ASSERT_EQ(search->videos.size(), 1U);
    EXPECT_EQ(search->videos[0].channel_avatar_url, "https://yt3.ggpht.com/synthlab=s68");
    ASSERT_EQ(search->channels.size(), 1U);
    EXPECT_EQ(search->channels[0].avatar_url, "https://yt3.ggpht.com/synthlab=s176");
}

TEST_F(FetchWorkerWithYtDlp, WithoutYtDlpOrTheLiveServiceNothingIsLive)
{
    unrunnable();
    // A live service that answers nothing: building the backend succeeds, every query fails.
    stub_.route([](std::string_view, const nlohmann::json&) {
        return std::optional<Reply> {Reply {503, {}, "{}"}};
    });
    auto worker = setup();
    worker.request_deadline = 3s; // the service's refusals are repeated with real waits
    auto handle = api::spawn_fetch_worker(std::move(worker));
    submit(handle, FetchRequest::Trending {});
    std::vector<api::FetchReply> replies;
    while (auto reply = handle.replies.recv_timeout(20s)) {
        replies.push_back(std::move(*reply));
        if (std::holds_alternative<api::FetchReply::Trending>(replies.back().value)) {
            break;
        }
    }
    ASSERT_GE(replies.size(), 3U);
    EXPECT_EQ(
        lume_test::summary(replies[1]), "Note live backend ready (fallback): no_botguard (metadata only)");
    // The feed fails; a service that refuses is reachable, so nothing says it is offline.
    const auto* feed = replies.back().get_if<api::FetchReply::Trending>();
    ASSERT_NE(feed, nullptr);
    EXPECT_TRUE(feed->videos.empty());
    EXPECT_TRUE(feed->error);
    for (const auto& reply : replies) {
        const auto* connection = reply.get_if<api::FetchReply::Connection>();
        EXPECT_FALSE(connection != nullptr && connection->label.find("offline") != std::string::npos)
            << lume_test::summary(reply);
    }
}

TEST_F(FetchWorkerWithYtDlp, EndingTheProgramEndsTheWorkerItsRunAndItsLookupsAtOnce)
{
    using Clock = std::chrono::steady_clock;
    const fs::path pid_file = folder() / "run.pid";
    hanging(pid_file);
    // The community services take every lookup and never answer.
    auto release = std::make_shared<lume_test::Gate>();
    orvo::net::testing::LoopbackServer community([release](const orvo::net::testing::RecordedRequest&) {
        release->wait();
        return orvo::net::testing::Reply {404};
    });
    struct OpenOnExit {
        std::shared_ptr<lume_test::Gate> gate;
        ~OpenOnExit() { gate->open(); }
    } const open_on_exit {release};
    // The program's own wiring: the backends watch the scope the handle stops.
    auto scope = std::make_shared<backend::RequestScope>();
    model::ServiceEndpoints endpoints = setup().endpoints;
    endpoints.sponsorblock = community.origin();
    endpoints.return_youtube_dislike = community.origin();
    api::BackendFactory backends = api::standard_backend_factory(endpoints, stub_.settings(), scope);
    auto handle = api::spawn_fetch_worker(api::FetchWorkerSetup {endpoints, std::move(backends), scope});
    submit(handle, FetchRequest::Enrich {"Kq3vTz8LmP0"});
    submit(handle, FetchRequest::Search {"tiling window manager"});
    const auto until = Clock::now() + 10s;
    while ((!fs::exists(pid_file) || fs::file_size(pid_file) == 0 || community.request_count() < 2)
        && Clock::now() < until) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(fs::exists(pid_file)) << "yt-dlp never ran";
    ASSERT_GE(community.request_count(), 2U) << "the lookups never started";
    std::ifstream pid_text(pid_file);
    pid_t pid = 0;
    pid_text >> pid;
    ASSERT_GT(pid, 0);

    // What the application does as it ends: stop what runs, then drop the handle.
    const auto ending = Clock::now();
    handle.stop_running();
    {
        auto dropped = std::move(handle.requests);
    }
    ASSERT_NE(handle.thread, nullptr);
    EXPECT_TRUE(handle.thread->join_within(5s)) << "the worker thread never ended";
    EXPECT_LT(Clock::now() - ending, 2s) << "the worker outlived the program's end";
    EXPECT_NE(::kill(pid, 0), 0) << "the yt-dlp run outlived the program's end";
}

} // namespace
