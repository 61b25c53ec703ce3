// The diagnostic probes against a stand-in yt-dlp, a stand-in proxy instance on loopback
// serving a real clip, and backends that answer what a case needs.

#include "entry/probes.hpp"
#include "loopback_server.hpp"
#include "orvo/runtime/bounded_command.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"
#include "stand_in_ytdlp.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <numeric>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using backend::Answer;
using backend::BackendError;
using backend::BackendResult;

// Bundles the status with both captured streams so each test can check all three.
struct Outcome {
    entry::ModeResult result;
    std::string out;
    std::string err;
};

// Any callable taking the captured output works, so lambdas can close over a scripted backend or
// fixed limits.
template<class Probe> Outcome run(Probe probe)
{
    auto output = entry::ModeOutput::captured();
    auto result = probe(output);
    return {std::move(result), output.out_text(), output.err_text()};
}

bool probe_has(const std::string& text, std::string_view part)
{
    return text.find(part) != std::string::npos;
}

// Sets only id, title, a fixed channel and seven views; the backend probe prints these as "[v1]
// First  — Chan (7 views)".
model::Video probe_video(std::string id, std::string title)
{
    model::Video v;
    v.id = std::move(id);
    v.title = std::move(title);
    v.channel_id = "UCchan";
    v.channel_name = "Chan";
    v.views = 7;
    return v;
}

// A backend whose answers a case sets; an unset answer fails.
class ScriptedBackend final : public backend::Backend {
public:
    // Each optional holds the answer for one kind of call; an empty one fails with "service
    // unreachable". video, channel and related never have an answer, so they always fail.
    std::optional<BackendResult> search_answer;
    std::optional<BackendResult> trending_answer;
    std::optional<BackendResult> popular_answer;

    [[nodiscard]] std::string_view name() const override { return "scripted"; }
    [[nodiscard]] Answer<BackendResult> search(std::string_view) const override
    {
        return or_fail(search_answer);
    }
    [[nodiscard]] Answer<BackendResult> video(std::string_view) const override
    {
        return or_fail(std::nullopt);
    }
    [[nodiscard]] Answer<BackendResult> channel(std::string_view) const override
    {
        return or_fail(std::nullopt);
    }
    [[nodiscard]] Answer<BackendResult> related(std::string_view) const override
    {
        return or_fail(std::nullopt);
    }
    [[nodiscard]] Answer<BackendResult> trending() const override { return or_fail(trending_answer); }
    [[nodiscard]] Answer<BackendResult> popular_search(std::string_view) const override
    {
        return or_fail(popular_answer);
    }

private:
    // Returns a copy of the stored answer, so repeated calls get the same result.
    static Answer<BackendResult> or_fail(const std::optional<BackendResult>& answer)
    {
        if (!answer) {
            return std::unexpected(BackendError {"service unreachable"});
        }
        return *answer;
    }
};

// A Channel answer with one upload, for cases where a probe expects Videos and must treat this as
// a different variant.
BackendResult channel_answer()
{
    model::Channel channel;
    channel.id = "UCchan";
    channel.name = "Chan";
    return BackendResult::Channel {channel, {probe_video("u1", "Upload")}};
}

TEST(ProbeYtdlp, ReportsSearchDetailsAndChannelFromYtDlp)
{
    const lume_test::StandInYtDlp ytdlp;
    const auto outcome = run([](auto& output) { return entry::probe_ytdlp("tiling wm", output); });
    ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error();
    EXPECT_EQ(*outcome.result, 0);
    // The output follows the order of lookups: search, then details of the first result, then that
    // result's channel with its uploads.
    EXPECT_EQ(outcome.out,
        "probe-ytdlp: backend = yt-dlp 2024.12.23\n"
        "probe-ytdlp: searching YouTube for \"tiling wm\" …\n"
        "  2 REAL results from YouTube:\n"
        "   1. [Kq3vTz8LmP0] Tiling window managers, one month later — Keyboard Nomad (48213 views)\n"
        "        thumb=https://i.ytimg.com/vi/Kq3vTz8LmP0/hq720.jpg\n"
        "   2. [w9Xr_2bN-Jc] Live: building a compositor — Render Hour (312 views)\n"
        "        thumb=https://i.ytimg.com/vi/w9Xr_2bN-Jc/hq720_live.jpg\n"
        "\n"
        "probe-ytdlp: video_details [Kq3vTz8LmP0] …\n"
        "  title=\"Tiling window managers, one month later\" channel=\"Keyboard Nomad\" views=48213 "
        "likes=1934 "
        "desc_len=38\n"
        "  thumb=https://i.ytimg.com/vi/Kq3vTz8LmP0/hqdefault.jpg\n"
        "\n"
        "probe-ytdlp: channel [UCs8Yh2kQpLm4Nw7Rt1Vb3Xz] …\n"
        "  \"Keyboard Nomad\" (184000 subscribers, verified=true); 2 uploads\n"
        "  avatar_url = https://yt3.googleusercontent.com/avatar-example=s0\n"
        "  banner_url = https://yt3.googleusercontent.com/banner-example=s0\n"
        "    upload [Kq3vTz8LmP0] Tiling window managers, one month later — "
        "thumb=https://i.ytimg.com/vi/Kq3vTz8LmP0/hqdefault.jpg\n"
        "    upload [Hb6Wq1Ze4Tn] My status bar in 40 lines — "
        "thumb=https://i.ytimg.com/vi/Hb6Wq1Ze4Tn/hqdefault.jpg\n");
    // On success only the construction notice goes to err.
    EXPECT_EQ(outcome.err, "probe-ytdlp: constructing the yt-dlp backend…\n");
}

TEST(ProbeYtdlp, NothingFoundAndFailuresEndWithTheirStatus)
{
    struct Case {
        const char* behaviour;
        bool runnable;
        entry::ModeResult result;
        const char* out_part;
        const char* err_part;
    };
    // Nothing found ends with status 2; a yt-dlp that fails or is missing becomes a quoted error
    // string instead of a status.
    const Case cases[] = {
        // The count line comes before the verdict.
        {"empty-search", true, 2, "  0 REAL results from YouTube:\n",
            "probe-ytdlp: EMPTY result set — reached yt-dlp but nothing parsed.\n"},
        {"fail", true, std::unexpected("\"yt-dlp backend: yt-dlp --version failed\""), "", ""},
        {"answer", false,
            std::unexpected("\"yt-dlp backend: yt-dlp not runnable: yt-dlp: not found on the search path\""),
            "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Each case builds its own yt-dlp and sets its behaviour, and removes it when the case
        // says it is not runnable, before the probe runs.
        const lume_test::StandInYtDlp ytdlp;
        ytdlp.behave(c.behaviour);
        if (!c.runnable) {
            ytdlp.remove();
        }
        const auto outcome = run([](auto& output) { return entry::probe_ytdlp("q", output); });
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_TRUE(probe_has(outcome.out, c.out_part)) << outcome.out;
        EXPECT_TRUE(probe_has(outcome.err, c.err_part)) << outcome.err;
    }
}

// A search that answers with something other than videos found nothing to show: the
// probes say so and end with the nothing-found status, not success.
TEST(ProbeSearch, AnotherResultVariantIsNothingFound)
{
    ScriptedBackend backend;
    // The search answers with a Channel where both probes expect Videos.
    backend.search_answer = channel_answer();
    const auto ytdlp = run([&](auto& output) { return entry::probe_ytdlp_with(backend, "q", output); });
    // A different variant ends with the nothing-found status 2, not 0.
    EXPECT_EQ(ytdlp.result, 2);
    EXPECT_TRUE(ytdlp.out.ends_with("probe-ytdlp: unexpected result variant\n")) << ytdlp.out;

    const auto live = run([&](auto& output) { return entry::probe_backend_with(backend, "q", output); });
    EXPECT_EQ(live.result, 2);
    EXPECT_TRUE(
        probe_has(live.out, "probe: unexpected result variant: Channel { channel: Channel { id: \"UCchan\""))
        << live.out;
}

TEST(ProbeBackend, LaterLookupsReportFailuresAndGoOn)
{
    ScriptedBackend backend;
    // Two videos show the numbered listing; the later lookups use the first video's id and its
    // channel id.
    backend.search_answer = BackendResult::Videos {{probe_video("v1", "First"), probe_video("v2", "Second")}};
    backend.trending_answer = BackendResult::Videos {{}};
    const auto outcome = run([&](auto& output) { return entry::probe_backend_with(backend, "q", output); });
    // The failing lookups go to err without changing the status, which stays 0 because the search
    // found videos.
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.out,
        "probe: backend = scripted\n"
        "probe: searching YouTube for \"q\" …\n"
        "probe: 2 REAL results from YouTube:\n"
        "   1. [v1] First  — Chan (7 views)\n"
        "   2. [v2] Second  — Chan (7 views)\n"
        "\n"
        "probe: video_details [v1] …\n"
        "probe: related [v1] …\n"
        "probe: channel_videos [UCchan] …\n"
        "probe: trending …\n"
        "  0 videos; first: \"<none>\"\n");
    EXPECT_EQ(outcome.err,
        "  video_details failed: service unreachable\n"
        "  related failed: service unreachable\n"
        "  channel_videos failed: service unreachable\n");
}

TEST(ProbeBackend, FailedOrEmptySearchAndConstructionFailure)
{
    ScriptedBackend failing;
    // No answers are set, so even the search fails, and the probe stops there with status 2.
    auto failed = run([&](auto& output) { return entry::probe_backend_with(failing, "q", output); });
    EXPECT_EQ(failed.result, 2);
    EXPECT_EQ(failed.err, "probe: LIVE SEARCH FAILED (network/parse): service unreachable\n");

    ScriptedBackend empty;
    empty.search_answer = BackendResult::Videos {{}};
    auto none = run([&](auto& output) { return entry::probe_backend_with(empty, "q", output); });
    EXPECT_EQ(none.result, 2);
    EXPECT_TRUE(none.out.ends_with("probe: 0 REAL results from YouTube:\n")) << none.out;
    EXPECT_EQ(none.err, "probe: EMPTY result set — network reached YouTube but no videos parsed.\n");

    // A maker that fails before any backend exists; its message comes back wrapped and quoted in
    // the error string.
    const entry::BackendMaker broken = [] {
        return std::expected<std::unique_ptr<backend::Backend>, std::string>(std::unexpected("no runtime"));
    };
    auto unbuilt = run([&](auto& output) { return entry::probe_backend(broken, "q", output); });
    EXPECT_EQ(
        unbuilt.result, std::unexpected(std::string("\"live backend construction failed: no runtime\"")));
}

TEST(ProbeTrending, ComposesThePopularFeedFromTopicSearches)
{
    const lume_test::StandInYtDlp ytdlp;
    // Uses the real yt-dlp maker, so the probe builds the backend itself from the yt-dlp in place.
    const auto outcome
        = run([](auto& output) { return entry::probe_trending(entry::ytdlp_backend_maker(), output); });
    EXPECT_EQ(outcome.result, 0);
    EXPECT_TRUE(probe_has(outcome.out,
        "probe-trending: calling the dedicated trending endpoint (FEtrending)…\n"
        "  REAL trending returned 2 videos:\n"
        "   1. [Pm7Rk2Vx9Qa] "))
        << outcome.out;
    EXPECT_TRUE(probe_has(outcome.out,
        "\nprobe-trending: composing a REAL popular feed via view-count-sorted, last-week search…\n"
        "        news: 2 popular videos; top: [Kq3vTz8LmP0] Tiling window managers, one month later (48213 "
        "views)\n"))
        << outcome.out;
    EXPECT_TRUE(probe_has(outcome.out, "     science: 2 popular videos;")) << outcome.out;
    // The summary counts 12 videos over 6 topics; news and science each give 2 of them above.
    EXPECT_TRUE(outcome.out.ends_with(
        "probe-trending: composed feed draws on 12 real popular videos across 6 topics.\n"))
        << outcome.out;
}

TEST(ProbeTrending, NoPopularVideoAtAllIsNothingFound)
{
    ScriptedBackend backend;
    // Trending has no answer and fails; every popular search answers empty, so no topic yields a
    // video and the status is 2.
    backend.popular_answer = BackendResult::Videos {{}};
    const auto outcome = run([&](auto& output) { return entry::probe_trending_with(backend, output); });
    EXPECT_EQ(outcome.result, 2);
    EXPECT_TRUE(probe_has(
        outcome.out, "  dedicated endpoint FAILED (as expected, it is retired): service unreachable\n"));
    EXPECT_TRUE(probe_has(outcome.out, "     science: empty\n")) << outcome.out;
    EXPECT_TRUE(
        outcome.err.ends_with("probe-trending: no popular results at all — network/parse failure.\n"));
}

// Makes a three-second WebM clip of a moving picture with gst-launch-1.0.
std::string make_clip()
{
    const orvo::testing::TempFolder folder;
    if (folder.path().empty()) {
        return {};
    }
    const std::string path = (folder.path() / "clip.webm").string();
    // 320x240, 90 frames at 30 a second; the moving ball makes successive frames differ, so the
    // probe can count distinct ones.
    const std::vector<std::string> arguments = {"-q", "-e", "videotestsrc", "num-buffers=90", "pattern=ball",
        "!", "video/x-raw,width=320,height=240,framerate=30/1", "!", "vp8enc", "deadline=1",
        "keyframe-max-dist=10", "!", "webmmux", "!", "filesink", "location=" + path};
    const auto outcome = orvo::bounded_command::run("gst-launch-1.0", arguments, 60s, 1 << 20);
    // A failed command is reported, but the file is still read; a short result then fails the size
    // check in the caller.
    EXPECT_TRUE(outcome && outcome->succeeded());
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// A proxy instance on loopback that serves `body` for every stream it is asked for.
struct ProxyInstance {
    lume_test::LoopbackServer server;

    // The server's base goes into ORVO_LUME_INVIDIOUS for the whole process and stays set after
    // this object is gone, so each test that needs it builds its own instance before running a
    // probe.
    explicit ProxyInstance(std::string body)
    {
        server.http().Get("/latest_version", [body](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, "video/webm");
        });
        server.start();
        ::setenv("ORVO_LUME_INVIDIOUS", server.base().c_str(), 1);
    }
};

// Six seconds of watching keeps a case with no frame short; every other limit keeps its default.
entry::EngineProbeLimits quick_limits()
{
    entry::EngineProbeLimits limits;
    limits.watch = 6s;
    return limits;
}

TEST(ProbeEngine, PlaysTheProxyStreamWhenYtDlpResolvesNone)
{
    const std::string clip = make_clip();
    ASSERT_GT(clip.size(), 1000U);
    const lume_test::StandInYtDlp ytdlp;
    // yt-dlp resolves no stream, so the only stream is the one from the instance named in the
    // environment.
    ytdlp.behave("no-stream");
    const ProxyInstance proxy(clip);
    const auto outcome
        = run([](auto& output) { return entry::probe_engine("Kq3vTz8LmP0", output, quick_limits()); });
    ASSERT_EQ(outcome.result, 0) << outcome.out << outcome.err;
    EXPECT_TRUE(probe_has(outcome.out,
        "probe-engine: resolved 720p; url(host)=" + proxy.server.base() + "/latest_version\n"
            + "probe-engine: engine real_decode=true (decode compiled=true)\n"))
        << outcome.out;
    EXPECT_TRUE(probe_has(outcome.out, "probe-engine: duration known = ")) << outcome.out;
    // The clip moves: several distinct pictures, the first three listed.
    EXPECT_TRUE(probe_has(outcome.out, "  frame 1: 320x240 pts=")) << outcome.out;
    EXPECT_TRUE(probe_has(outcome.out, "  frame 3: 320x240 pts=")) << outcome.out;
    EXPECT_FALSE(probe_has(outcome.out, "  frame 4:")) << outcome.out;
    EXPECT_TRUE(probe_has(outcome.out, "probe-engine: REAL playback through the media engine — "))
        << outcome.out;
    EXPECT_FALSE(probe_has(outcome.err, "ENGINE ERROR")) << outcome.err;
}

TEST(ProbeEngine, BytesThatAreNoVideoGiveNoFrameStatus)
{
    const lume_test::StandInYtDlp ytdlp;
    ytdlp.behave("no-stream");
    const ProxyInstance proxy(std::string(4096, 'x'));
    const auto outcome
        = run([](auto& output) { return entry::probe_engine("Kq3vTz8LmP0", output, quick_limits()); });
    // Status 3 is the engine's no-frame outcome, distinct from 2 for nothing found.
    EXPECT_EQ(outcome.result, 3) << outcome.out << outcome.err;
    EXPECT_TRUE(probe_has(outcome.out, "probe-engine: 0 DISTINCT frames; final pos=")) << outcome.out;
    EXPECT_TRUE(probe_has(outcome.err, "probe-engine: ENGINE ERROR: ")) << outcome.err;
    EXPECT_TRUE(outcome.err.ends_with(
        "probe-engine: the media engine produced NO frame (errored=true) — reported honestly, not faked.\n"))
        << outcome.err;
}

TEST(ProbeEngine, WithoutYtDlpTheProxyIsNeverAsked)
{
    const lume_test::StandInYtDlp ytdlp;
    const ProxyInstance proxy("unused");
    // yt-dlp is removed after the proxy is up; the probe stops on the missing binary before any
    // request reaches the proxy, and prints nothing on out.
    ytdlp.remove();
    const auto outcome
        = run([](auto& output) { return entry::probe_engine("Kq3vTz8LmP0", output, quick_limits()); });
    ASSERT_FALSE(outcome.result.has_value());
    EXPECT_TRUE(outcome.result.error().starts_with("\"yt-dlp backend: yt-dlp not runnable: "))
        << outcome.result.error();
    EXPECT_TRUE(proxy.server.requests().empty());
    EXPECT_EQ(outcome.out, "");
}

TEST(ProbeEngine, NoStreamAnywhereIsAnError)
{
    const lume_test::StandInYtDlp ytdlp;
    ytdlp.behave("no-stream");
    lume_test::LoopbackServer refusing;
    // This server refuses every stream with 403; passing it in limits.instances makes the probe
    // ask it, and the refusal leaves no stream to play.
    refusing.http().Get("/latest_version",
        [](const httplib::Request&, httplib::Response& response) { response.status = 403; });
    refusing.start();
    auto limits = quick_limits();
    limits.instances = std::vector<std::string> {refusing.base()};
    const auto outcome
        = run([&](auto& output) { return entry::probe_engine("Kq3vTz8LmP0", output, limits); });
    EXPECT_EQ(outcome.result, std::unexpected(std::string("\"no directly-playable stream resolved\"")));
    // The request log shows the instance was actually tried before the probe gave up.
    EXPECT_FALSE(refusing.requests().empty());
}

TEST(ProbeEngine, ChecksumReadsEveryNinetySeventhByte)
{
    // Bytes 0..199: the checksum reads 0, 97 and 194 (worked out separately).
    std::vector<std::uint8_t> pixels(200);
    // Fills the pixels with their own indices, 0 to 199.
    std::iota(pixels.begin(), pixels.end(), std::uint8_t {0});
    EXPECT_EQ(entry::frame_checksum(pixels), 0xaa87614f3ba50edeULL);
    // Bytes 1 and 96 lie between the positions the checksum reads, so zeroing them leaves the
    // value unchanged.
    pixels[1] = 0;
    pixels[96] = 0;
    EXPECT_EQ(entry::frame_checksum(pixels), 0xaa87614f3ba50edeULL);
    // An empty frame still gives a fixed value that differs from the filled frame's.
    EXPECT_EQ(entry::frame_checksum({}), 0x14650FB0739D0383ULL);
}

} // namespace
