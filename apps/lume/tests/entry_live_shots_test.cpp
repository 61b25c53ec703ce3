// The screenshot mode against loopback stand-ins: yt-dlp, a proxy instance serving a real
// clip, the live service and an image host.

#include "app/image_loading.hpp"
#include "entry/live_shots.hpp"
#include "history_store/owner_history_store.hpp"
#include "live_service_stub.hpp"
#include "loopback_server.hpp"
#include "orvo/media/image_decode.hpp"
#include "orvo/runtime/bounded_command.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"
#include "orvo/ui/widget/avatar.hpp"
#include "stand_in_ytdlp.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using orvo::net::testing::Reply;

// Reads the whole file as bytes; a file that cannot be opened yields an empty string, which the
// callers' size checks then catch.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs gst-launch-1.0 with `pipeline` ending in a file sink, and answers the file.
std::string gst_file(std::vector<std::string> pipeline, const std::string& name)
{
    // The folder lives only for this call, so the file is read before it goes; an empty path means
    // the folder could not be made, and an empty result follows.
    const orvo::testing::TempFolder folder;
    if (folder.path().empty()) {
        return {};
    }
    const std::string path = (folder.path() / name).string();
    // -q silences progress output and -e sends end-of-stream before shutdown so the muxer can
    // finish the file; both must come before the pipeline elements.
    pipeline.insert(pipeline.begin(), {"-q", "-e"});
    // The file sink is appended as the last element, so callers pass a pipeline that ends in an
    // encoder or muxer.
    pipeline.insert(pipeline.end(), {"!", "filesink", "location=" + path});
    // The command gets 60 seconds and a second bound of 1 << 20; a failure is reported, but the
    // file is still read, so the caller may get a short or empty string.
    const auto outcome = orvo::bounded_command::run("gst-launch-1.0", pipeline, 60s, 1 << 20);
    EXPECT_TRUE(outcome && outcome->succeeded()) << "gst-launch-1.0 " << name;
    return read_file(path);
}

// Three seconds of colour bars: a decoded picture is easy to tell from the page around it.
const std::string& bars_clip()
{
    // Function-local static: the clip is made once per process on first use and shared by every
    // test; 90 buffers at 30 frames a second give three seconds, with a key frame at most every
    // ten frames.
    static const std::string clip
        = gst_file({"videotestsrc", "num-buffers=90", "pattern=smpte", "!",
                       "video/x-raw,width=640,height=360,framerate=30/1", "!", "vp8enc", "deadline=1",
                       "keyframe-max-dist=10", "!", "webmmux"},
            "clip.webm");
    return clip;
}

const std::string& picture()
{
    // Also made once: a single pinwheel frame encoded as JPEG, which the image host serves for
    // every picture URL.
    static const std::string jpeg = gst_file({"videotestsrc", "num-buffers=1", "pattern=pinwheel", "!",
                                                 "video/x-raw,width=480,height=360", "!", "jpegenc"},
        "picture.jpg");
    return jpeg;
}

// Pixels of a PNG for which `wanted` holds, given red, green and blue.
template<class Wanted> std::size_t pixels_where(const fs::path& png, Wanted wanted)
{
    // The PNG is decoded with the program's own image decoder, then scanned four bytes per pixel.
    const std::string bytes = read_file(png);
    auto image = orvo::media::decode_image(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_TRUE(image.has_value()) << png;
    // A still that fails to decode counts zero matches; the expectation above has already failed
    // the test.
    if (!image) {
        return 0;
    }
    std::size_t found = 0;
    // The bound i + 3 < size keeps all four bytes of a pixel in range, so a trailing partial pixel
    // is skipped.
    for (std::size_t i = 0; i + 3 < image->pixels.size(); i += 4) {
        // Cairo's byte order: blue, green, red, alpha.
        found += wanted(image->pixels[i + 2], image->pixels[i + 1], image->pixels[i]) ? 1 : 0;
    }
    return found;
}

// Pixels of the colour bars' yellow.
std::size_t yellow_pixels(const fs::path& png)
{
    // Yellow means strong red and green with little blue: (200, 200, 30) counts, (200, 200, 100)
    // does not.
    return pixels_where(
        png, [](int red, int green, int blue) { return red > 150 && green > 150 && blue < 70; });
}

// Pixels of the disc an avatar with these initials shows while it has no picture.
std::size_t placeholder_pixels(const fs::path& png, std::string_view initials)
{
    // The colour comes from the same function the avatar widget uses. Its channels run from 0 to
    // 1, so they are scaled to 0..255 and matched within 2 for rounding; for example, a channel of
    // 0.5 (127.5) matches byte values 126 to 129.
    const auto color = orvo_ui::widget::Avatar::color_for_initials(initials);
    const auto near = [](int value, float channel) { return std::abs(value - channel * 255.0f) <= 2.0f; };
    return pixels_where(png, [&](int red, int green, int blue) {
        return near(red, color.r) && near(green, color.g) && near(blue, color.b);
    });
}

bool has(const std::string& text, std::string_view part)
{
    return text.find(part) != std::string::npos;
}

// Every picture URL of the fixtures is fetched, over real HTTP, from one loopback host.
struct ImageHost {
    lume_test::LoopbackServer server;

    ImageHost()
    {
        // Any path under /img/ answers with the same JPEG, whatever the URL named.
        server.http().Get(R"(/img/.*)", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(picture(), "image/jpeg");
        });
        server.start();
    }

    // Each call gives a new store, so a run starts with nothing cached; only the fetch function is
    // shared.
    [[nodiscard]] std::shared_ptr<orvo::media::ImageStore> new_store() const
    {
        auto fetch = app::image_fetcher();
        const std::string base = server.base() + "/img/";
        return std::make_shared<orvo::media::ImageStore>([fetch, base](const std::string& url) {
            const auto host = url.find("//");
            return fetch(base + (host == std::string::npos ? url : url.substr(host + 2)));
        });
    }
};

std::optional<Reply> live_fixtures(std::string_view endpoint, const nlohmann::json& body)
{
    // Only a search for exactly "tiny synth" gets the fixture; every other endpoint or query gets
    // no reply from here, which the failed-search test relies on.
    if (endpoint == "search" && body.value("query", "") == "tiny synth") {
        return Reply {
            200, {{"Content-Type", "application/json"}}, lume_test::LiveServiceStub::fixture("search.json")};
    }
    return std::nullopt;
}

class LiveShots : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fails early if either media file could not be made, since every shot depends on them;
        // yt-dlp is then told to resolve no stream, so the watch stream comes from the loopback
        // proxy that serve_stream starts.
        ASSERT_GT(bars_clip().size(), 1000U);
        ASSERT_GT(picture().size(), 100U);
        folder_ = temp_.path();
        ASSERT_FALSE(folder_.empty());
        ytdlp_.behave("no-stream");
        stub_.route(live_fixtures);
        serve_stream(bars_clip());
    }

    // LUME_TEST_KEEP_SHOTS=<folder> keeps a copy of the shots there, to look at.
    void TearDown() override
    {
        // Runs after each test into the same folder, so with overwrite on, a later test's shots
        // replace earlier ones of the same name.
        if (const char* keep = std::getenv("LUME_TEST_KEEP_SHOTS"); keep != nullptr && *keep != '\0') {
            std::error_code failed;
            fs::copy(
                folder_, keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing, failed);
            EXPECT_FALSE(failed) << "could not keep the shots in " << keep << ": " << failed.message();
        }
    }

    void serve_stream(std::string body)
    {
        // Replaces any earlier proxy with a new server on a new base, so a test can call this
        // after SetUp to serve other bytes; setup() reads proxy_ only when run() calls it, so the
        // newest server is used.
        proxy_ = std::make_unique<lume_test::LoopbackServer>();
        proxy_->http().Get("/latest_version", [body](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, "video/webm");
        });
        proxy_->start();
    }

    // Backend, image store and in-memory history are made through these factories when the mode
    // asks for them; the current loopback proxy is the only instance offered.
    entry::LiveShotsSetup setup()
    {
        entry::LiveShotsSetup setup;
        setup.live = [this] { return backend::live::LiveBackend::create(stub_.settings()); };
        setup.new_image_store = [this] { return images_.new_store(); };
        setup.app_options.owner = "shots";
        setup.app_options.open_history
            = [](std::string_view) { return history_store::OwnerHistoryStore::in_memory(); };
        setup.instances = std::vector<std::string> {proxy_->base()};
        return setup;
    }

    struct Outcome {
        entry::ModeResult result;
        std::string out;
        std::string err;
    };

    Outcome run(std::string_view query)
    {
        // Output is captured rather than printed, so the tests can match exact text on both
        // streams.
        auto output = entry::ModeOutput::captured();
        auto result = entry::run_live_shots(folder_ / "shots", query, output, setup());
        return {std::move(result), output.out_text(), output.err_text()};
    }

    [[nodiscard]] fs::path shot(std::string_view name) const { return folder_ / "shots" / name; }

    orvo::testing::TempFolder temp_;
    fs::path folder_;
    lume_test::StandInYtDlp ytdlp_;
    lume_test::LiveServiceStub stub_;
    ImageHost images_;
    std::unique_ptr<lume_test::LoopbackServer> proxy_;
};

TEST_F(LiveShots, WritesTheFourStillsFromRealContent)
{
    // The query matches the one fixture search, so all four stills draw on fixture content and the
    // served clip.
    const auto outcome = run("tiny synth");
    ASSERT_EQ(outcome.result, 0) << outcome.out << outcome.err;
    const std::string dir = (folder_ / "shots").string();
    EXPECT_TRUE(has(outcome.out,
        "live-shots[watch]: metadata + rangeable stream for [jNQXAC9IVRw]…\n"
        "  resolved 720p stream; decoding a real frame via the media engine…\n"
        "  creator avatar: https://yt3.googleusercontent.com/avatar-example=s0\n"
        "lume: wrote shot to "
            + dir + "/watch.png\n"))
        << outcome.out;
    EXPECT_TRUE(has(outcome.out,
        "live-shots[search]: skimmer search for \"tiny synth\"…\n"
        "  1 videos, 1 playlists, 1 creators\n"
        "  prewarming 3 thumbnails + avatars…\n"
        "  images settled: 0 still pending\n"
        "  -- render-time channel-record state --\n"
        "     id=\"UCsynthlab00000000000000\" name=\"Synth Lab\" avatar=set store=DECODED\n"))
        << outcome.out;
    EXPECT_TRUE(has(outcome.out, "live-shots[playlist]: fetching PLsynthBasics01 via yt-dlp…\n"))
        << outcome.out;
    EXPECT_TRUE(has(outcome.out, dir + "/playlist.png (2 videos)\n")) << outcome.out;
    EXPECT_TRUE(outcome.out.ends_with("live-shots: done (" + dir + ")\n")) << outcome.out;
    EXPECT_EQ(outcome.err, "");
    // All four stills must exist as regular files; the order of names here does not matter.
    for (const char* name : {"watch.png", "search.png", "home.png", "playlist.png"}) {
        EXPECT_TRUE(fs::is_regular_file(shot(name))) << name;
    }
    // The watch page shows the decoded colour bars; the search page shows none.
    EXPECT_GT(yellow_pixels(shot("watch.png")), 5000U);
    EXPECT_EQ(yellow_pixels(shot("search.png")), 0U);
    // Every channel avatar shows the decoded picture, none the initials it has without one.
    for (const auto& [name, initials] :
        {std::pair {"watch.png", "KN"}, std::pair {"search.png", "SL"}, std::pair {"home.png", "SL"}}) {
        EXPECT_EQ(placeholder_pixels(shot(name), initials), 0U) << name;
    }
}

// A stream that decodes to nothing still gives the watch page, and says so; a failed
// search skips its stills and the mode still ends well.
TEST_F(LiveShots, NoPictureIsReportedAndAFailedSearchSkipsItsStills)
{
    // A run of one repeated byte is not a video, so the engine decodes nothing; the query matches
    // no fixture, so the search fails too.
    serve_stream(std::string(8192, 'x'));
    const auto outcome = run("nothing here");
    // Both failures still end with status 0: they are reported on err and the mode goes on to the
    // remaining stills.
    ASSERT_EQ(outcome.result, 0) << outcome.out << outcome.err;
    EXPECT_TRUE(has(outcome.err,
        "live-shots[watch]: the media engine decoded no picture in time — the watch still shows the player "
        "without "
        "one (not faked).\n"))
        << outcome.err;
    EXPECT_TRUE(fs::is_regular_file(shot("watch.png")));
    // The watch still exists but shows no bars, so nothing was drawn in place of a picture.
    EXPECT_EQ(yellow_pixels(shot("watch.png")), 0U);
    EXPECT_TRUE(has(outcome.err, "live-shots[search]: skimmer search failed: ")) << outcome.err;
    EXPECT_FALSE(fs::exists(shot("search.png")));
    EXPECT_TRUE(outcome.out.ends_with("live-shots: done (" + (folder_ / "shots").string() + ")\n"))
        << outcome.out;
}

TEST_F(LiveShots, WithoutYtDlpNothingIsDrawn)
{
    // With yt-dlp gone, the mode returns an error string instead of a status and writes no still
    // at all.
    ytdlp_.remove();
    const auto outcome = run("tiny synth");
    ASSERT_FALSE(outcome.result.has_value());
    EXPECT_TRUE(outcome.result.error().starts_with("\"yt-dlp backend: yt-dlp not runnable: "));
    EXPECT_FALSE(fs::exists(shot("watch.png")));
}

// The avatar probe over the same stand-ins: the yt-dlp search names two channels, the live
// search one other with avatars, which are fetched and decoded for real.
TEST_F(LiveShots, AvatarProbeReportsWhatEachSourceGives)
{
    // The answer behaviour makes the yt-dlp search return results, which the probe matches against
    // the live search by channel id.
    ytdlp_.behave("answer");
    entry::AvatarProbeSetup probe;
    probe.live = setup().live;
    probe.new_image_store = [this] { return images_.new_store(); };
    const auto fetch = app::image_fetcher();
    const std::string base = images_.server.base() + "/img/";
    // Like the store's fetcher, this maps host and path under /img/, so the probe's own fetches
    // reach the same host and get the same JPEG.
    probe.fetcher
        = [fetch, base](const std::string& url) { return fetch(base + url.substr(url.find("//") + 2)); };
    auto output = entry::ModeOutput::captured();
    const auto result = entry::probe_avatars("tiny synth", output, probe);
    ASSERT_EQ(result, 0) << output.out_text() << output.err_text();
    const std::string& out = output.out_text();
    EXPECT_TRUE(has(out,
        "== skimmer search_items \"tiny synth\" ==\n"
        "  1 videos, 1 playlists, 1 creators\n"
        "  vid [tinySynth01] chan_id=\"UCsynthlab00000000000000\" name=\"Synth Lab\" "
        "avatar=https://yt3.ggpht.com/synthlab=s68\n"))
        << out;
    // The video row's avatar is entered first and stays.
    EXPECT_TRUE(has(out,
        "== fetch-test skimmer avatar URLs through the real ImageStore ==\n"
        "  DECODED id=\"UCsynthlab00000000000000\"\n"
        "     https://yt3.ggpht.com/synthlab=s68\n\n"))
        << out;
    EXPECT_TRUE(has(out, "== by-CHANNEL-ID fold match: 0/2 yt-dlp videos would get an avatar ==\n")) << out;
    EXPECT_TRUE(has(out,
        "== dominant yt-dlp channel: \"Keyboard Nomad\" id=\"UCs8Yh2kQpLm4Nw7Rt1Vb3Xz\" (1 videos) ==\n"
        "  yt-dlp channel(UCs8Yh2kQpLm4Nw7Rt1Vb3Xz) → id=\"UCs8Yh2kQpLm4Nw7Rt1Vb3Xz\" name=\"Keyboard "
        "Nomad\" subs=184000 "
        "avatar=https://yt3.googleusercontent.com/avatar-example=s0\n"
        "  skimmer channel FAILED: "))
        << out;
    // The printed byte count equals the size of the served JPEG, which shows the probe fetched
    // from the image host and recognised the format.
    EXPECT_TRUE(has(out,
        "  skimmer video-item avatar: " + std::to_string(picture().size())
            + " bytes, format=JPEG, ImageStore.decode=OK — https://yt3.ggpht.com/synthlab=s68\n"
              "  skimmer creator-row avatar: "))
        << out;
    EXPECT_TRUE(has(out, "  video thumbnail (control): ")) << out;
}

TEST(AvatarProbe, FormatIsTakenFromTheFirstBytes)
{
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        std::string_view format;
    };
    // Formats are told apart by their leading marks; a RIFF container counts as WEBP only when the
    // WEBP mark is at its place. The s suffix keeps the embedded zero bytes, which a plain literal
    // would cut off.
    const Case cases[] = {
        {"\xFF\xD8\xFF\xE0rest", "JPEG"},
        {"\x89PNG\r\n", "PNG"},
        {"RIFF\x10\0\0\0WEBPVP8 "s, "WEBP"},
        {"GIF89a", "GIF"},
        {"RIFF\x10\0\0\0WAVE"s, "OTHER"},
        {"RIFF\x10\0\0\0WEB"s, "OTHER"}, // too short to hold the mark
        {"", "OTHER"},
    };
    for (const auto& c : cases) {
        // The bytes are viewed, not copied, as unsigned values for the check.
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(entry::image_format_name(bytes), c.format) << c.bytes;
    }
}

TEST(AvatarProbe, EachUrlIsTestedOnceAndAnEmptyOneNever)
{
    std::atomic<int> fetches {0};
    entry::FetchTest test;
    test.fetcher = [&](const std::string&) -> std::optional<std::vector<std::uint8_t>> {
        ++fetches;
        return std::nullopt;
    };
    test.store = std::make_shared<orvo::media::ImageStore>(test.fetcher);
    auto output = entry::ModeOutput::captured();
    // The second call repeats the URL under another name and the third passes an empty URL;
    // neither adds a line, and the one printed line drops the query string.
    entry::probe_avatar_fetch(test, "a", "https://img.test/a.jpg?size=9", output);
    entry::probe_avatar_fetch(test, "again", "https://img.test/a.jpg?size=9", output);
    entry::probe_avatar_fetch(test, "empty", "", output);
    EXPECT_EQ(output.out_text(), "  a: FETCH FAILED (store.decode=false) — https://img.test/a.jpg\n");
    EXPECT_EQ(fetches.load(), 2); // once by the store, once by the probe
}

TEST(LiveShotsTheme, OnlyTheExactNamesChooseATheme)
{
    struct Case {
        const char* value;
        orvo_ui::theme::Theme expected;
    };
    // Matching is case-sensitive: Light and an unset variable both give dark.
    const Case cases[] = {
        {"light", orvo_ui::theme::Theme::light()},
        {"high-contrast", orvo_ui::theme::Theme::high_contrast()},
        {"Light", orvo_ui::theme::Theme::dark()},
        {nullptr, orvo_ui::theme::Theme::dark()},
    };
    for (const auto& c : cases) {
        // Each case sets or clears the variable for this whole process before the theme is read;
        // it is cleared at the end so later tests see it unset.
        if (c.value != nullptr) {
            ::setenv("ORVO_SHOTS_THEME", c.value, 1);
        } else {
            ::unsetenv("ORVO_SHOTS_THEME");
        }
        // Themes are compared by background colour only.
        EXPECT_EQ(entry::shots_theme().background, c.expected.background) << (c.value ? c.value : "unset");
    }
    ::unsetenv("ORVO_SHOTS_THEME");
}

} // namespace
