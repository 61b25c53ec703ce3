/*
 * Tests the fetch worker end to end through its request and reply channels. One test runs with no
 * backends against a loopback server that answers the community lookups and a stream path. The
 * others use `ScriptedWorker`, which fills a primary and a live script and spawns the worker from
 * them. Replies are compared as summary lines; stream replies and community lookups arrive beside
 * the worker's own replies, so the tests split or sort them by lane. Further tests cover the
 * popular feed composed from topics, back-pressure when the reply queue is full, and a worker that
 * ends because its probe throws.
 */
#include "fetch/worker_replies.hpp"
#include "fetch_worker_harness.hpp"
#include "loopback_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
using api::FetchReply;
using api::FetchRequest;
using backend::BackendError;
using backend::BackendResult;
using lume_test::BackendScript;
using lume_test::replies_through;
using lume_test::scripted_setup;
using lume_test::submit;
using lume_test::summaries;
using lume_test::video;
using lume_test::videos;

using Lines = std::vector<std::string>;

TEST(FetchWorker, WithoutBackendsEveryRequestStillAnswers)
{
    ::unsetenv("ORVO_LUME_INVIDIOUS");
    lume_test::LoopbackServer server;
    // Only "vid" gets segments; "gone" gets a 500, which the test expects as "Note SponsorBlock:
    // HTTP status 500".
    server.http().Get("/api/skipSegments", [](const httplib::Request& request, httplib::Response& response) {
        if (request.get_param_value("videoID") != "vid") {
            response.status = 500;
            return;
        }
        // The segments are served out of order, yet the expected summary is "10-20 30-40", so the
        // reply is checked to be ordered by start.
        response.set_content(
            R"([{"category":"intro","segment":[30,40]},{"category":"sponsor","segment":[10,20]}])",
            "application/json");
    });
    server.http().Get("/api/branding", [](const httplib::Request& request, httplib::Response& response) {
        if (request.get_param_value("videoID") != "vid") {
            response.status = 404;
            return;
        }
        response.set_content(
            R"({"titles":[{"title":"Better","votes":2}],"thumbnails":[]})", "application/json");
    });
    server.http().Get("/votes", [](const httplib::Request& request, httplib::Response& response) {
        // "vid" gets an integer, 7. Any other id gets 7.5, which the test expects to produce the
        // "no dislikes field in RYD response" note.
        response.set_content(
            request.get_param_value("videoId") == "vid" ? R"({"dislikes":7})" : R"({"dislikes":7.5})",
            "application/json");
    });
    server.http().Get(
        "/inv/latest_version", [](const httplib::Request& request, httplib::Response& response) {
            // Only id "vid" with itag 18 is served, so "gone" has no instance bytes and ends with
            // the unresolved-stream note.
            if (request.get_param_value("id") != "vid" || request.get_param_value("itag") != "18") {
                response.status = 404;
                return;
            }
            response.set_content(std::string(4096, 'm'), "video/mp4");
        });
    server.start();

    // Neither script is given, so both builders fail and every content request ends with
    // `api::kNoBackendText`.
    auto setup = scripted_setup(std::nullopt, std::nullopt);
    setup.endpoints.sponsorblock = server.base();
    setup.endpoints.return_youtube_dislike = server.base();
    setup.endpoints.dearrow_thumbnails = "https://thumbs.test";
    setup.endpoints.invidious_instances = {server.base() + "/inv"};
    auto handle = api::spawn_fetch_worker(std::move(setup));

    submit(handle, FetchRequest::Search {"cats"});
    submit(handle, FetchRequest::Trending {});
    submit(handle, FetchRequest::Video {"v1"});
    submit(handle, FetchRequest::Channel {"c1"});
    submit(handle, FetchRequest::Playlist {"p1"});
    submit(handle, FetchRequest::Stream {"vid"});
    submit(handle, FetchRequest::Enrich {"vid"});
    submit(handle, FetchRequest::Enrich {"gone"});
    submit(handle, FetchRequest::Stream {"gone"});

    const std::string host = server.base().substr(7);
    const std::string no_stream
        = "Note could not resolve a playable stream (no Invidious instance served bytes, and "
          "no direct URL was available)";
    // The community lookups run beside the worker: their answers come in any order, among
    // the others.
    const auto is_community = [](const std::string& line) {
        return line.starts_with("Segments") || line.starts_with("Branding") || line.starts_with("Dislikes")
            || line.starts_with("Note SponsorBlock") || line.starts_with("Note DeArrow")
            || line.starts_with("Note Dislikes");
    };
    Lines in_order;
    Lines community;
    Lines streams;
    // A stream that cannot be resolved is answered last in its lane, with its failure.
    const std::string no_stream_reply = "Stream gone   no audio";
    const std::string last_page = "Playlist p1 [] failed: " + std::string(api::kNoBackendText);
    // The loop stops once all six community lines are in, the stream lane has ended with "gone"'s
    // empty reply, and the ordered lane has ended with p1's page. A 20-second silence stops it
    // early with a failure.
    while (community.size() < 6 || streams.empty() || streams.back() != no_stream_reply || in_order.empty()
        || in_order.back() != last_page) {
        auto reply = handle.replies.recv_timeout(std::chrono::seconds(20));
        if (!reply) {
            ADD_FAILURE() << "replies stopped after " << in_order.size() + community.size() + streams.size();
            break;
        }
        const std::string line = lume_test::summary(*reply);
        (is_community(line)                         ? community
                : lume_test::from_stream_lane(line) ? streams
                                                    : in_order)
            .push_back(line);
    }
    // Four startup lines come first, then one or more lines per request in the order submitted.
    // The playlist gets an "unavailable" note before its failed reply.
    EXPECT_EQ(in_order,
        (Lines {
            "Note yt-dlp unavailable (yt-dlp not runnable: not found); falling back to skimmer",
            "Note live backend unavailable (no network); no live catalogue available",
            "Connection offline not live",
            "Note skimmer enrichment unavailable (no network)",
            "Search cats [] channels [] playlists [] failed: " + std::string(api::kNoBackendText),
            "Connection offline — no live data not live",
            "Trending [] failed: " + std::string(api::kNoBackendText),
            "Video v1 related [] failed: " + std::string(api::kNoBackendText),
            "Channel c1 uploads [] failed: " + std::string(api::kNoBackendText),
            "Note playlist p1: unavailable",
            last_page,
        }));
    EXPECT_EQ(streams,
        (Lines {
            "Note stream: 360p video+audio [" + host + "]",
            "Stream vid " + server.base() + "/inv/latest_version?id=vid&itag=18&local=true 360p audio",
            no_stream,
            no_stream_reply,
        }));
    // Community answers arrive in no fixed order, so they are sorted before comparison.
    std::ranges::sort(community);
    EXPECT_EQ(community,
        (Lines {
            "Branding vid Better -",
            "Dislikes vid 7",
            "Note DeArrow: HTTP status 404",
            "Note Dislikes: no dislikes field in RYD response",
            "Note SponsorBlock: HTTP status 500",
            "Segments vid [10-20 30-40]",
        }));
}

// A primary backend and a live enrichment backend that both answer from tables.
class ScriptedWorker : public ::testing::Test {
protected:
    // Tests fill these tables before calling `start()`, because `scripted_setup` copies both
    // scripts when the worker is spawned.
    BackendScript primary_;
    BackendScript live_ {.name = "live table"};

    api::FetchHandle start() { return api::spawn_fetch_worker(scripted_setup(primary_, live_)); }
};

TEST_F(ScriptedWorker, SearchFillsAvatarsFromTheLiveSearch)
{
    // Expected avatars: v1 (UC1) takes "a1-video" from e1, the first UC1 entry, ahead of the
    // channel's "a1-channel". v2 matches "Cooking Lab" by trimmed, lower-cased name and takes
    // "cook". v3 (UC3) finds only e2, which has no avatar. v4 keeps its own.
    primary_.search.insert_or_assign("q",
        BackendResult::Videos {{
            video("v1", "UC1", "Alpha"),
            video("v2", "UC2", "  Cooking LAB "),
            video("v3", "UC3", "Nobody"),
            video("v4", "UC1", "Alpha", "own"),
        }});
    // "empty" finds nothing in the primary backend, so the live items become its answer, with no
    // enrichment suffix. "broken" has no live entry, so its enrichment ends with the "no entry"
    // note.
    primary_.search.insert_or_assign("empty", BackendResult::Videos {});
    primary_.search.insert_or_assign("broken", videos({"v9"}));
    api::SearchItems items;
    items.videos = {video("e1", "UC1", "Alpha", "a1-video"), video("e2", "UC3", "Nobody")};
    items.channels = {model::Channel {.id = "UC1", .name = "Alpha", .avatar_url = "a1-channel"},
        model::Channel {.id = "", .name = "Cooking Lab", .avatar_url = "cook"},
        model::Channel {.id = "UC5", .name = "Quiet"}};
    items.playlists = {model::Playlist {.id = "PL1"}};
    live_.search_items.insert_or_assign("q", items);
    live_.search_items.insert_or_assign("empty", items);
    auto handle = start();

    submit(handle, FetchRequest::Search {"q"});
    submit(handle, FetchRequest::Search {"empty"});
    submit(handle, FetchRequest::Search {"broken"});
    const auto replies = replies_through(handle, "Note search enrich: no entry");
    // What the primary backend found is sent at once; the live search adds to it afterwards,
    // and is the answer only when the primary one had nothing.
    EXPECT_EQ(summaries(replies),
        (Lines {
            "Note live backend ready: table",
            "Connection connecting… not live",
            "Connection live (skimmer) live",
            "Search q [v1 v2 v3 v4] channels [] playlists []",
            "Search q [v1 v2 v3 v4] channels [UC1  UC5] playlists [PL1] (enrichment)",
            "Connection live (skimmer) live",
            "Search empty [e1 e2] channels [UC1  UC5] playlists [PL1]",
            "Connection live (skimmer) live",
            "Search broken [v9] channels [] playlists []",
            "Note search enrich: no entry",
        }));
    ASSERT_EQ(replies.size(), 10U);
    // Index 4 is the enriched reply for "q"; it comes after the two startup replies, the
    // connection line and the primary answer.
    const auto* search = replies[4].get_if<FetchReply::Search>();
    ASSERT_NE(search, nullptr);
    std::vector<std::string> avatars;
    for (const model::Video& found : search->videos) {
        avatars.push_back(found.channel_avatar_url);
    }
    // By channel id first (the first entry wins), else by trimmed lower-case name.
    EXPECT_EQ(avatars, (Lines {"a1-video", "cook", "", "own"}));
}

TEST_F(ScriptedWorker, ContentRequestsAnswerInOrder)
{
    primary_.trending = videos({"t1"});
    primary_.related.insert_or_assign("v1", videos({"r1", "r2"}));
    primary_.video.insert_or_assign("v1", BackendResult::Video {video("v1")});
    primary_.video.insert_or_assign("v2", BackendResult::Video {video("v2")});
    primary_.video.insert_or_assign("v3", BackendResult::Video {video("v3")});
    // Comments come only from the live script, and related videos only from the primary one for
    // v1. So v2 and v3 show failed related lookups, and v3's comments fail with "quota".
    live_.comments.insert_or_assign("v1", std::vector<model::Comment> {{.author = "Ann"}, {.author = "Bo"}});
    live_.comments.insert_or_assign("v2", std::vector<model::Comment> {});
    live_.comments.insert_or_assign("v3", std::unexpected(BackendError {"quota"}));
    primary_.channel.insert_or_assign(
        "c1", BackendResult::Channel {model::Channel {.id = "c1"}, {video("u1")}});
    // c2 returns the `Videos` alternative instead of a channel, which the worker reports as having
    // no channel for this address.
    primary_.channel.insert_or_assign("c2", videos({"x"}));
    primary_.playlist.insert_or_assign(
        "p1", backend::PlaylistContents {model::Playlist {.id = "p1"}, {video("a"), video("b")}});
    // p2 exists only in the live script's playlist table, so its page comes from the live
    // catalogue. p3 is in neither script and fails.
    live_.live_playlist.insert_or_assign(
        "p2", backend::PlaylistContents {model::Playlist {.id = "p2"}, {video("c")}});
    primary_.source.insert_or_assign("s1",
        backend::PlaybackSource {.url = "https://rr1.example/videoplayback?x=1://y", .quality = "720p"});
    primary_.source.insert_or_assign("s2", backend::PlaybackSource {.url = "", .quality = "720p"});
    primary_.source.insert_or_assign(
        "s3", backend::PlaybackSource {.url = "videoplayback/s3", .quality = "480p", .has_audio = true});
    auto handle = start();

    submit(handle, FetchRequest::Trending {});
    submit(handle, FetchRequest::Video {"v1"});
    submit(handle, FetchRequest::Video {"v2"});
    submit(handle, FetchRequest::Video {"v3"});
    submit(handle, FetchRequest::Video {"v4"});
    submit(handle, FetchRequest::Channel {"c1"});
    submit(handle, FetchRequest::Channel {"c2"});
    submit(handle, FetchRequest::Playlist {"p1"});
    submit(handle, FetchRequest::Playlist {"p2"});
    submit(handle, FetchRequest::Playlist {"p3"});
    submit(handle, FetchRequest::Stream {"s1"});
    submit(handle, FetchRequest::Stream {"s3"});
    submit(handle, FetchRequest::Stream {"s2"});

    const std::string no_stream
        = "Note could not resolve a playable stream (no Invidious instance served bytes, and "
          "no direct URL was available)";
    // Each lane has its own final reply, s2's empty stream and p3's failed page, so waiting for
    // both covers every request.
    const auto [worker, streams] = lume_test::by_lane(
        lume_test::replies_through_all(handle, {"Stream s2   no audio", "Playlist p3 [] failed: no entry"}));
    EXPECT_EQ(worker,
        (Lines {
            "Note live backend ready: table",
            "Connection connecting… not live",
            "Trending [t1]",
            "Connection live · trending live",
            // A video's own details first, then what is suggested beside it and its comments;
            // each part that fails says so.
            "Connection live (skimmer) live",
            "Video v1 related []",
            "Related v1 [r1 r2]",
            "Comments v1 [Ann Bo]",
            "Connection live (skimmer) live",
            "Video v2 related []",
            R"(Note live Related("v2"): no entry)",
            "Related v2 [] failed: no entry",
            // A video without comments says so: its page does not wait for them.
            "Comments v2 []",
            "Connection live (skimmer) live",
            "Video v3 related []",
            R"(Note live Related("v3"): no entry)",
            "Related v3 [] failed: no entry",
            "Note comments: quota",
            "Comments v3 [] failed: quota",
            R"(Note live Video("v4"): no entry)",
            "Video v4 related [] failed: no entry",
            "Connection live (skimmer) live",
            "Channel c1 uploads [u1]",
            "Channel c2 uploads [] failed: the video service gave no channel for this address",
            "Connection live (skimmer) live",
            "Playlist p1 [a b]",
            "Connection live (skimmer) live",
            "Playlist p2 [c]",
            "Note playlist p3: unavailable",
            "Playlist p3 [] failed: no entry",
        }));
    // Streams are answered in their own lane, in the order asked.
    EXPECT_EQ(streams,
        (Lines {
            "Note stream: 720p video only [rr1.example]",
            "Stream s1 https://rr1.example/videoplayback?x=1://y 720p no audio",
            "Note stream: 480p video+audio [stream]",
            "Stream s3 videoplayback/s3 480p audio",
            no_stream,
            "Stream s2   no audio",
        }));
}

TEST_F(ScriptedWorker, AStreamIsAnsweredWhileItsPageHoldsTheWorker)
{
    std::promise<void> release;
    // The hook blocks every `video` call on a shared future until `release` is set.
    // `shared_future` is copyable, so the lambda fits in a `std::function`.
    primary_.before_video = [held = release.get_future().share()](std::string_view) { held.wait(); };
    primary_.video.insert_or_assign("v1", BackendResult::Video {video("v1")});
    primary_.source.insert_or_assign(
        "v1", backend::PlaybackSource {.url = "https://media.example/v1", .quality = "720p"});
    auto setup = scripted_setup(primary_, live_);
    // A stream queued behind the held page would run out of time there.
    setup.request_deadline = 400ms;
    auto handle = api::spawn_fetch_worker(std::move(setup));

    submit(handle, FetchRequest::Video {"v1"});
    submit(handle, FetchRequest::Stream {"v1"});
    // Succeeds only if the stream reply arrives while the video call is still blocked; a stream
    // queued behind it would miss the 400 ms deadline.
    const auto stream = replies_through(handle, "Stream v1 https://media.example/v1 720p no audio");
    for (const FetchReply& reply : stream) {
        EXPECT_EQ(reply.get_if<FetchReply::Video>(), nullptr) << "the page's details came before its stream";
    }
    // Lets the blocked video call return, so the worker is not left waiting when the test ends.
    release.set_value();
}

TEST_F(ScriptedWorker, CommentsThatFailBesideAServingSourceLeaveTheChipAlone)
{
    primary_.video.insert_or_assign("v1", BackendResult::Video {video("v1")});
    primary_.related.insert_or_assign("v1", videos({}));
    // The comments fail with a `TimedOut` cause, while the primary backend serves the video
    // itself.
    live_.comments.insert_or_assign(
        "v1", std::unexpected(BackendError {"comments page v1: no answer", backend::FailureCause::TimedOut}));
    auto handle = start();
    submit(handle, FetchRequest::Video {"v1"});
    const auto lines
        = summaries(replies_through(handle, "Comments v1 [] failed: comments page v1: no answer"));
    EXPECT_EQ(std::ranges::count(lines, std::string("Connection not answering not live")), 0)
        << "the source served the page; only the comments, from elsewhere, were slow";
}

TEST_F(ScriptedWorker, PopularFeedIsInterleavedWithoutRepeats)
{
    // yt-dlp is missing, so a live backend is the primary one; a second one enriches.
    live_.trending = BackendResult::Videos {};
    // The six topics hold a b, b c, an error, nothing, a, and d. The repeats of a and b are
    // dropped, leaving 4 videos, reported as "4 videos … across 6 topics" and expected in the
    // order [a b d c].
    live_.popular.insert_or_assign("news", videos({"a", "b"}));
    live_.popular.insert_or_assign("music", videos({"b", "c"}));
    live_.popular.insert_or_assign("gaming", std::unexpected(BackendError {"quota"}));
    live_.popular.insert_or_assign("technology", BackendResult::Videos {});
    live_.popular.insert_or_assign("sports", videos({"a"}));
    live_.popular.insert_or_assign("science", videos({"d"}));
    auto handle = api::spawn_fetch_worker(scripted_setup(std::nullopt, live_));

    submit(handle, FetchRequest::Trending {});
    EXPECT_EQ(summaries(replies_through(handle, "Connection live · popular live")),
        (Lines {
            "Note yt-dlp unavailable (yt-dlp not runnable: not found); falling back to skimmer",
            "Note live backend ready (fallback): live table",
            "Connection connecting… not live",
            R"(Note popular seed "gaming": quota)",
            "Note dedicated trending endpoint retired — composed real popular feed (4 videos, view-sorted "
            "across 6 "
            "topics)",
            "Trending [a b d c]",
            "Connection live · popular live",
        }));
}

TEST_F(ScriptedWorker, PopularFeedWithNothingFailsTheFeedButIsNotOffline)
{
    // Trending fails and the primary script has no popular topics, so every topic fails with "no
    // entry" and the feed fails without an offline connection line.
    primary_.trending = std::unexpected(BackendError {"gone"});
    auto handle = start();
    submit(handle, FetchRequest::Trending {});
    // The service answered, with nothing: the feed fails, and nothing claims it cannot be
    // reached. A topic's failure may be its own: every topic is asked.
    EXPECT_EQ(summaries(replies_through(handle, "Trending [] failed: no entry")),
        (Lines {
            "Note live backend ready: table",
            "Connection connecting… not live",
            "Note live Trending: gone",
            R"(Note popular seed "news": no entry)",
            R"(Note popular seed "music": no entry)",
            R"(Note popular seed "gaming": no entry)",
            R"(Note popular seed "technology": no entry)",
            R"(Note popular seed "sports": no entry)",
            R"(Note popular seed "science": no entry)",
            "Trending [] failed: no entry",
        }));
}

// Polls up to 2000 times, every 5 ms, about 10 seconds in all, then returns a final check so the
// caller sees the true state.
bool eventually(const std::function<bool()>& condition)
{
    for (int i = 0; i < 2000 && !condition(); ++i) {
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

TEST_F(ScriptedWorker, UndrainedRepliesHoldTheWorkerBack)
{
    for (int i = 0; i < 200; ++i) {
        const std::string id = "p" + std::to_string(i);
        // Each playlist is empty, so the worker sends exactly two replies per request: the
        // connection line and the page.
        primary_.playlist.insert_or_assign(id, backend::PlaylistContents {model::Playlist {.id = id}, {}});
    }
    // The counter is copied out before `start()` copies the script; both copies point at the same
    // atomic.
    const auto calls = primary_.playlist_calls;
    auto handle = start();
    // Two replies at start, then two per playlist (the connection state, the playlist): the
    // 63rd playlist's is the 128th reply, and the 64th playlist's state waits for room.
    constexpr int kFull = 64;
    int submitted = 0;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // `submit` fails while the request queue is full, so the loop retries every millisecond until
    // the 64th playlist call has started or 60 seconds pass.
    while (*calls < kFull && std::chrono::steady_clock::now() < deadline) {
        if (handle.submit(FetchRequest::Playlist {"p" + std::to_string(submitted)})) {
            ++submitted;
        } else {
            std::this_thread::sleep_for(1ms);
        }
    }
    ASSERT_EQ(*calls, kFull) << "the worker stopped before its reply queue was full";
    // The pause gives the worker time to go further, if it could; the count must still be 64.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(*calls, kFull) << "the worker went on past a full reply queue";

    // The worker no longer takes requests, so the request queue fills up.
    int queued = 0;
    // The bound of 40 stops the loop if the request queue never refuses a request.
    while (handle.submit(FetchRequest::Playlist {"p" + std::to_string(submitted + queued)})) {
        ++queued;
        ASSERT_LE(queued, 40);
    }
    const auto refused = handle.submit(FetchRequest::Playlist {"p0"});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), api::SubmitError::Full);
    // After 64 playlists have been taken, 32 accepted requests are still waiting in the request
    // queue, which then refuses p0 as `Full`.
    EXPECT_EQ(submitted - kFull + queued, 32);

    // Room for the 64th playlist's two replies lets the worker take the next request.
    ASSERT_TRUE(handle.replies.try_recv().has_value());
    ASSERT_TRUE(handle.replies.try_recv().has_value());
    EXPECT_TRUE(eventually([&] { return *calls == kFull + 1; }));

    const int total = submitted + queued;
    // Two startup replies plus two per playlist, minus the two already taken, leaves 2 × total.
    // The page for playlist i is then at index 2i + 1.
    const auto replies = replies_through(handle, "Playlist p" + std::to_string(total - 1) + " []");
    ASSERT_EQ(replies.size(), static_cast<std::size_t>(2 * total));
    for (int i = 0; i < total; ++i) {
        EXPECT_EQ(lume_test::summary(replies[static_cast<std::size_t>(2 * i + 1)]),
            "Playlist p" + std::to_string(i) + " []");
    }
}

TEST(FetchWorker, AnEndedWorkerIsReportedAndReplaced)
{
    auto setup = scripted_setup(std::nullopt, std::nullopt);
    // The probe throws on the worker thread. The test expects the reply channel to disconnect and
    // later submits to fail with `WorkerEnded`.
    setup.backends.probe_yt_dlp = []() -> backend::Answer<std::unique_ptr<backend::Backend>> {
        throw std::runtime_error("probe crashed");
    };
    auto ended = api::spawn_fetch_worker(std::move(setup));
    EXPECT_EQ(ended.replies.recv_timeout(20s).error(), orvo::channel::RecvTimeoutError::Disconnected);
    // Once the replies are gone, the request channel is closed as well.
    const auto sent = ended.submit(FetchRequest::Trending {});
    ASSERT_FALSE(sent.has_value());
    EXPECT_EQ(sent.error(), api::SubmitError::WorkerEnded);

    // A fresh worker still works after the first has ended. Its five replies are the four startup
    // lines and the playlist's "unavailable" note.
    auto fresh = api::spawn_fetch_worker(scripted_setup(std::nullopt, std::nullopt));
    submit(fresh, FetchRequest::Playlist {"p1"});
    const auto replies = replies_through(fresh, "Note playlist p1: unavailable");
    EXPECT_EQ(replies.size(), 5U);
}

} // namespace
