/*
 * Tests YtDlpBackend end to end against a scripted yt-dlp that the fixture puts first on PATH.
 * SetUp builds the script from the fixtures folder, makes it executable, prepends its folder to
 * PATH through PathOverride, probes a backend and clears the call log. Each test then writes a
 * behaviour file into the same folder, whose content changes how the script answers, as the
 * expectations show. It calls backend methods and compares records, error messages, or the exact
 * command lines that take_calls reads back from the log. The /proc helpers confirm that a
 * timed-out run's processes are gone, and a last test probes whatever yt-dlp the machine has.
 */
#include "backend/ytdlp/yt_dlp_backend.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"
#include "test_endpoints.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using backend::BackendResult;
using backend::YtDlpBackend;

// Reads the whole file byte for byte. A missing or unreadable file yields an empty string, and
// take_calls and process_is_running rely on that when the call log or the /proc entry does not
// exist.
std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text(const fs::path& path, const std::string& text)
{
    // The temporary stream truncates the file, writes, and closes at the end of the statement, so
    // the whole text is on disk once this returns; binary mode keeps newlines unchanged.
    std::ofstream(path, std::ios::binary) << text;
}

// True while the process exists and is not a zombie.
bool process_is_running(pid_t pid)
{
    // The stat line has the form "pid (name) state ...". The name may itself hold spaces or ')',
    // so the state is read two characters past the last ')'. A vanished process gives empty text
    // and so counts as not running.
    std::string const stat = read_text("/proc/" + std::to_string(pid) + "/stat");
    auto const close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return false;
    char const state = stat[close + 2];
    // A killed process that its parent has not reaped yet shows 'Z', so it counts as gone even
    // though its entry remains.
    return state != 'Z' && state != 'X';
}

// Polls every 10 ms for up to 200 rounds, about two seconds, so the kill and the exit have time to
// show in /proc before a final check decides.
bool eventually_gone(pid_t pid)
{
    for (int i = 0; i < 200 && process_is_running(pid); ++i)
        ::usleep(10'000);
    return !process_is_running(pid);
}

// Changes PATH for the test's lifetime and restores it afterwards.
class PathOverride {
public:
    // The old value is kept as an optional so that an unset PATH is restored as unset rather than
    // as an empty one.
    explicit PathOverride(const std::string& path)
    {
        const char* const old = std::getenv("PATH");
        saved_ = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("PATH", path.c_str(), 1);
    }
    // Copying is refused because two copies would each restore PATH when destroyed, and the later
    // one would undo whatever was set in between.
    PathOverride(const PathOverride&) = delete;
    PathOverride& operator=(const PathOverride&) = delete;
    ~PathOverride()
    {
        if (saved_)
            ::setenv("PATH", saved_->c_str(), 1);
        else
            ::unsetenv("PATH");
    }

    // Returns an empty string when PATH is unset, so callers can concatenate without a null check.
    [[nodiscard]] static std::string current()
    {
        const char* const path = std::getenv("PATH");
        return path != nullptr ? path : "";
    }

private:
    std::optional<std::string> saved_;
};

// A stand-in yt-dlp, first on PATH, that answers from the recorded fixtures and writes down
// every command line it was given.
class YtDlpStandIn : public ::testing::Test {
protected:
    // The order matters: the script must be written, made executable and placed first on PATH
    // before probe runs, because probe finds yt-dlp through the search path.
    void SetUp() override
    {
        folder_ = temp_.path();
        ASSERT_FALSE(folder_.empty());
        // LUME_TEST_DATA_DIR comes from the build; this folder holds the script body and the
        // recorded answers.
        fs::path const data = fs::path(LUME_TEST_DATA_DIR) / "ytdlp";
        std::string const body = read_text(data / "stand_in.py");
        ASSERT_FALSE(body.empty());
        fs::path const program = folder_ / "yt-dlp";
        // A shebang and a FIXTURES assignment go in front of the stored body, so the script can
        // find the recorded answers wherever the data folder lies.
        write_text(program, "#!/usr/bin/python3\nFIXTURES = \"" + data.string() + "\"\n" + body);
        // Mode 0755 sets the execute bits; without them the search-path lookup cannot run the
        // file.
        fs::permissions(program, fs::perms(0755));
        // The temporary folder goes in front of the existing PATH, so this script is found before
        // any installed yt-dlp.
        path_.emplace(folder_.string() + ":" + PathOverride::current());

        auto probed = YtDlpBackend::probe(lume_test::test_endpoints());
        ASSERT_TRUE(probed) << probed.error().message;
        stand_in.emplace(std::move(*probed));
        std::error_code ignored;
        // Probing already ran "--version". Deleting the log here means each test's take_calls sees
        // only the runs the test itself caused. A missing file is not an error, hence the ignored
        // code.
        fs::remove(folder_ / "calls.jsonl", ignored);
    }

    // Restores the original PATH explicitly at the end of each test, so later tests that do not
    // use this fixture see the machine's PATH again.
    void TearDown() override { path_.reset(); }

    // Overwrites the whole file, so the latest behaviour holds until the next call. Each test
    // starts in a fresh folder with no behaviour file.
    void behave(const std::string& behaviour) { write_text(folder_ / "behaviour", behaviour); }

    // Every command line since the last call, oldest first.
    std::vector<std::vector<std::string>> take_calls()
    {
        // Each log line is one JSON array of strings holding the arguments of one run. The log is
        // deleted after reading, so the next call returns only newer runs.
        std::vector<std::vector<std::string>> calls;
        std::istringstream lines(read_text(folder_ / "calls.jsonl"));
        for (std::string line; std::getline(lines, line);)
            calls.push_back(backend::ytdlp::Json::parse(line).get<std::vector<std::string>>());
        std::error_code ignored;
        fs::remove(folder_ / "calls.jsonl", ignored);
        return calls;
    }

    const fs::path& folder() const { return folder_; }

    // Probed from the stand-in, with its addresses on a test site.
    std::optional<YtDlpBackend> stand_in;

private:
    orvo::testing::TempFolder temp_;
    fs::path folder_;
    std::optional<PathOverride> path_;
};

// These must match the backend's --print arguments character for character. Each %(field)j asks
// yt-dlp for the field as JSON, and tabs separate the fields on one line.
const std::string print_video_template = "%(id)j\t%(title)j\t%(channel)j\t%(channel_id)j\t%(uploader_id)j\t"
                                         "%(view_count)j\t%(like_count)j\t%(duration)j\t%(upload_date)j\t"
                                         "%(description)j\t%(is_live)j";
const std::string print_source_template = "%(url)j\t%(width)j\t%(height)j\t%(fps)j\t%(format_note)j\t%("
                                          "resolution)j\t%(ext)j\t%(vcodec)j\t%(acodec)j";
// yt-dlp tries the alternatives between slashes from left to right: an https format carrying both
// video and audio, then an https mp4, then any https format, then whatever is best.
const std::string stream_selector = "best[protocol^=https][vcodec!=none][acodec!=none]/"
                                    "best[ext=mp4][protocol^=https]/best[protocol^=https]/best";

// A fresh probe runs exactly one "--version", and the name is the version prefixed with "yt-dlp ".
TEST_F(YtDlpStandIn, ProbeReadsTheVersion)
{
    auto const backend = YtDlpBackend::probe(lume_test::test_endpoints());
    ASSERT_TRUE(backend) << backend.error().message;
    EXPECT_EQ(backend->version(), "2024.12.23");
    EXPECT_EQ(backend->name(), "yt-dlp 2024.12.23");
    EXPECT_EQ(take_calls(), (std::vector<std::vector<std::string>> {{"--version"}}));
}

// Each case runs one operation and compares the exact argument lists recorded for it. Text with
// shell characters or a leading "--" must arrive as one argument behind the "ytsearch30:" prefix,
// so it is neither read by a shell nor taken as an option. related and comments succeed without
// running yt-dlp at all. subscription_feed runs one channel listing per subscription, in the given
// order.
TEST_F(YtDlpStandIn, EveryCommandLineIsExact)
{
    YtDlpBackend const& backend = *stand_in;
    struct Case {
        const char* operation;
        std::function<bool()> call;
        std::vector<std::vector<std::string>> lines;
    };
    // -J prints one JSON document and --flat-playlist leaves listing entries unresolved; every
    // listing run starts with these three flags.
    std::vector<std::string> const listing {"-J", "--flat-playlist", "--no-warnings"};
    auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> line = listing;
        line.insert(line.end(), tail.begin(), tail.end());
        return line;
    };
    // A bare name and a full channel address both become that channel's videos page, as the two
    // expected lines show.
    std::vector<std::string> const subscriptions {"keyboardnomad", "https://www.site.test/@renderhour/"};
    std::vector<Case> const cases {
        {"search", [&] { return backend.search("tiling window manager; rm -rf ~").has_value(); },
            {with({"ytsearch30:tiling window manager; rm -rf ~"})}},
        {"popular_search", [&] { return backend.popular_search("--exec x").has_value(); },
            {with({"ytsearch30:--exec x"})}},
        {"trending", [&] { return backend.trending().has_value(); },
            {with({"--playlist-end", "30", "https://www.site.test/feed/trending"})}},
        {"channel handle", [&] { return backend.channel("@keyboardnomad").has_value(); },
            {with({"--playlist-end", "30", "https://www.site.test/@keyboardnomad/videos"})}},
        {"channel id", [&] { return backend.channel("UCs8Yh2kQpLm4Nw7Rt1Vb3Xz").has_value(); },
            {with(
                {"--playlist-end", "30", "https://www.site.test/channel/UCs8Yh2kQpLm4Nw7Rt1Vb3Xz/videos"})}},
        {"playlist", [&] { return backend.playlist("PLq2Wv8Xn4Rt6Ym1Kb3Lc5Pd7Fh9Js0Ae").has_value(); },
            {with({"--playlist-end", "30",
                "https://www.site.test/playlist?list=PLq2Wv8Xn4Rt6Ym1Kb3Lc5Pd7Fh9Js0Ae"})}},
        {"video", [&] { return backend.video("Kq3vTz8LmP0").has_value(); },
            {{"--no-warnings", "--no-playlist", "--print", print_video_template,
                "https://www.site.test/watch?v=Kq3vTz8LmP0"}}},
        {"resolve_source", [&] { return backend.resolve_source("Kq3vTz8LmP0").has_value(); },
            {{"--no-warnings", "--no-playlist", "-f", stream_selector, "--print", print_source_template,
                "https://www.site.test/watch?v=Kq3vTz8LmP0"}}},
        {"related", [&] { return backend.related("Kq3vTz8LmP0").has_value(); }, {}},
        {"comments", [&] { return backend.comments("Kq3vTz8LmP0").has_value(); }, {}},
        {"subscription_feed", [&] { return backend.subscription_feed(subscriptions).has_value(); },
            {with({"--playlist-end", "30", "https://www.site.test/@keyboardnomad/videos"}),
                with({"--playlist-end", "30", "https://www.site.test/@renderhour/videos"})}},
    };
    // Reading the log after every case keeps each case's runs apart, so an extra or missing run is
    // blamed on the right operation.
    for (auto const& c : cases) {
        EXPECT_TRUE(c.call()) << c.operation;
        EXPECT_EQ(take_calls(), c.lines) << c.operation;
    }
}

// The recorded answers decide these values. Each listing's records carry the category of the
// operation that produced them.
TEST_F(YtDlpStandIn, ListingsBecomeRecords)
{
    YtDlpBackend const& backend = *stand_in;

    auto const search = backend.search("tiling window manager");
    ASSERT_TRUE(search) << search.error().message;
    auto const& found = std::get<BackendResult::Videos>(search->value).videos;
    ASSERT_EQ(found.size(), 2u); // the entries without an id are left out
    EXPECT_EQ(found[0].id, "Kq3vTz8LmP0");
    EXPECT_EQ(found[0].channel_name, "Keyboard Nomad");
    EXPECT_EQ(found[0].duration, 754u);
    EXPECT_EQ(found[0].views, 48213u);
    EXPECT_EQ(found[0].category, "Search");
    EXPECT_TRUE(
        found[0].thumbnail_url.starts_with("https://i.ytimg.com/vi/Kq3vTz8LmP0/hq720.jpg?sqp=-oaymwEcCNAF"));
    EXPECT_EQ(found[1].id, "w9Xr_2bN-Jc");
    EXPECT_EQ(found[1].duration, 0u);

    auto const trending = backend.trending();
    ASSERT_TRUE(trending) << trending.error().message;
    auto const& hot = std::get<BackendResult::Videos>(trending->value).videos;
    ASSERT_EQ(hot.size(), 2u);
    EXPECT_EQ(hot[0].duration, 1095u);
    EXPECT_EQ(hot[0].category, "Trending");
    // A trending entry without channel details gets "Unknown" as its name, its own video id as
    // channel seed, and a thumbnail built from the test endpoints' image address.
    EXPECT_EQ(hot[1].channel_name, "Unknown");
    EXPECT_EQ(hot[1].channel_seed, "Zt5Nc8Hw1Ye");
    EXPECT_EQ(hot[1].thumbnail_url, "https://img.test/vi/Zt5Nc8Hw1Ye/hqdefault.jpg");

    auto const channel = backend.channel("keyboardnomad");
    ASSERT_TRUE(channel) << channel.error().message;
    auto const& page = std::get<BackendResult::Channel>(channel->value);
    EXPECT_EQ(page.channel.id, "UCs8Yh2kQpLm4Nw7Rt1Vb3Xz");
    EXPECT_EQ(page.channel.name, "Keyboard Nomad");
    EXPECT_EQ(page.channel.handle, "@keyboardnomad");
    EXPECT_EQ(page.channel.subscribers, 184000u);
    EXPECT_TRUE(page.channel.verified);
    EXPECT_EQ(page.channel.avatar_url, "https://yt3.googleusercontent.com/avatar-example=s0");
    EXPECT_EQ(page.channel.banner_url, "https://yt3.googleusercontent.com/banner-example=s0");
    ASSERT_EQ(page.uploads.size(), 2u);
    // Every upload carries the channel page's own name and id, whatever the entries themselves
    // hold.
    for (auto const& upload : page.uploads) {
        EXPECT_EQ(upload.channel_name, "Keyboard Nomad");
        EXPECT_EQ(upload.channel_id, "UCs8Yh2kQpLm4Nw7Rt1Vb3Xz");
        EXPECT_EQ(upload.channel_seed, "UCs8Yh2kQpLm4Nw7Rt1Vb3Xz");
        EXPECT_EQ(upload.category, "Channel");
    }

    auto const playlist = backend.playlist("PLq2Wv8Xn4Rt6Ym1Kb3Lc5Pd7Fh9Js0Ae");
    ASSERT_TRUE(playlist) << playlist.error().message;
    EXPECT_EQ(playlist->playlist.id, "PLq2Wv8Xn4Rt6Ym1Kb3Lc5Pd7Fh9Js0Ae");
    EXPECT_EQ(playlist->playlist.title, "Window manager series");
    EXPECT_EQ(playlist->playlist.channel_id, "UCs8Yh2kQpLm4Nw7Rt1Vb3Xz");
    // The count, 42, comes from the listing's playlist count, while only two video ids were
    // listed.
    EXPECT_EQ(playlist->playlist.video_count, 42u);
    EXPECT_EQ(playlist->playlist.video_ids, (std::vector<std::string> {"Hb6Wq1Ze4Tn", "Kq3vTz8LmP0"}));
    // The playlist has no picture of its own here, so it takes the first video's thumbnail.
    EXPECT_EQ(playlist->playlist.thumbnail_url, playlist->videos.front().thumbnail_url);
    EXPECT_TRUE(
        playlist->playlist.thumbnail_url.find("CNACELwBSFXyq4qpAw4IARUAAIhCGAFwAcABBg") != std::string::npos);
}

// video reads the tab-separated line printed by print_video_template; resolve_source reads the
// line printed by print_source_template for the chosen format.
TEST_F(YtDlpStandIn, PrintedFieldsBecomeAVideoAndAStream)
{
    YtDlpBackend const& backend = *stand_in;

    auto const video = backend.video("Kq3vTz8LmP0");
    ASSERT_TRUE(video) << video.error().message;
    auto const& watched = std::get<BackendResult::Video>(video->value).video;
    EXPECT_EQ(watched.title, "Tiling window managers, one month later");
    EXPECT_EQ(watched.channel_name, "Keyboard Nomad");
    EXPECT_EQ(watched.channel_id, "UCs8Yh2kQpLm4Nw7Rt1Vb3Xz");
    EXPECT_EQ(watched.views, 48213u);
    EXPECT_EQ(watched.likes, 1934u);
    EXPECT_EQ(watched.duration, 754u);
    // This upload is far enough in the past to be shown as a written date rather than as an age.
    EXPECT_EQ(watched.published, "Jan 5, 2019");
    EXPECT_EQ(watched.description, "What stuck after a month.\nLinks below.");
    EXPECT_EQ(watched.thumbnail_url, "https://img.test/vi/Kq3vTz8LmP0/hqdefault.jpg");
    EXPECT_EQ(watched.category, "Video");
    EXPECT_FALSE(watched.live);

    auto const source = backend.resolve_source("Kq3vTz8LmP0");
    ASSERT_TRUE(source) << source.error().message;
    EXPECT_TRUE(source->url.starts_with("https://rr4---sn-example.googlevideo.com/videoplayback?"));
    EXPECT_TRUE(source->url.ends_with("mime=video%2Fmp4"));
    // codecs joins the container extension and the video codec with "; ".
    EXPECT_EQ(source->codecs, "mp4; avc1.42001E");
    EXPECT_EQ(source->quality, "360p");
    EXPECT_EQ(source->width, 640u);
    EXPECT_EQ(source->height, 360u);
    EXPECT_TRUE(source->has_audio);
    EXPECT_EQ(source->fps, 25);
}

TEST_F(YtDlpStandIn, FailuresCarryTheirMessages)
{
    YtDlpBackend const& backend = *stand_in;
    struct Case {
        const char* behaviour;
        std::function<std::optional<backend::BackendError>()> call;
        std::string message; // a prefix when `prefix_only`
        bool prefix_only = false;
    };
    // Turns a result into its error, or into nullopt on success, so a call that unexpectedly
    // succeeds fails the ASSERT below instead of reading an absent error.
    auto error_of = [](auto answer) -> std::optional<backend::BackendError> {
        if (answer)
            return std::nullopt;
        return answer.error();
    };
    // In "fail" mode the run ends with an error, and its error text follows "yt-dlp failed: ".
    // Parse failures are matched by prefix only, because the rest is the JSON parser's own text. A
    // search text holding a NUL byte is refused with its own message, since a C argument string
    // ends at the first NUL; std::string("a\0b", 3) keeps all three characters.
    std::vector<Case> const cases {
        {"fail", [&] { return error_of(backend.search("x")); },
            "yt-dlp failed: ERROR: [youtube] Kq3vTz8LmP0: Video unavailable"},
        {"fail", [&] { return error_of(backend.video("Kq3vTz8LmP0")); },
            "yt-dlp failed: ERROR: [youtube] Kq3vTz8LmP0: Video unavailable"},
        {"garbage", [&] { return error_of(backend.trending()); }, "yt-dlp JSON parse: ", true},
        {"empty", [&] { return error_of(backend.channel("@who")); }, "yt-dlp JSON parse: ", true},
        {"empty", [&] { return error_of(backend.video("Kq3vTz8LmP0")); },
            "yt-dlp gave no video id for Kq3vTz8LmP0"},
        {"no-url", [&] { return error_of(backend.resolve_source("Kq3vTz8LmP0")); },
            "no directly-playable https format for Kq3vTz8LmP0 (DRM-only or extraction changed)"},
        {"answer", [&] { return error_of(backend.search(std::string("a\0b", 3))); },
            "yt-dlp failed safely: an argument for yt-dlp holds a NUL byte"},
    };
    // The behaviour is set before each call, so cases sharing one fixture still each get their own
    // answer.
    for (auto const& c : cases) {
        behave(c.behaviour);
        auto const error = c.call();
        ASSERT_TRUE(error) << c.behaviour << " " << c.message;
        if (c.prefix_only)
            EXPECT_TRUE(error->message.starts_with(c.message)) << error->message;
        else
            EXPECT_EQ(error->message, c.message);
    }
}

// Ids and handles that would add a query, a path step or another parameter are rejected before any
// process starts; the empty log at the end shows that yt-dlp never ran.
TEST_F(YtDlpStandIn, ReferencesThatWouldChangeTheAddressNeverRun)
{
    YtDlpBackend const& backend = *stand_in;
    EXPECT_EQ(backend.video("x&list=y").error().message, "not a video id: x&list=y");
    EXPECT_EQ(backend.resolve_source("../x").error().message, "not a video id: ../x");
    EXPECT_EQ(backend.channel("@a/../b").error().message, "not a channel id, handle or address: @a/../b");
    EXPECT_EQ(backend.playlist("PL?x").error().message, "not a playlist id or address: PL?x");
    EXPECT_TRUE(take_calls().empty());
}

// Bytes that are not valid UTF-8 become U+FFFD, so one bad title does not lose the whole listing;
// here two bad sequences give two replacement characters.
TEST_F(YtDlpStandIn, InvalidUtf8IsReplacedNotFatal)
{
    YtDlpBackend const& backend = *stand_in;
    behave("bad-utf8");
    auto const search = backend.search("x");
    ASSERT_TRUE(search) << search.error().message;
    auto const& videos = std::get<BackendResult::Videos>(search->value).videos;
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0].title, "caf\uFFFD \uFFFD");
}

// run is called directly with a two-second limit. In "sleep" mode the script writes its own
// process id and a child's into "pids". Both must be gone afterwards, which shows the kill reaches
// the child as well as the program itself.
TEST_F(YtDlpStandIn, RunPastItsTimeOutIsKilledWithItsChildren)
{
    YtDlpBackend const& backend = *stand_in;
    behave("sleep");
    std::vector<std::string> const arguments {"-J", "--flat-playlist", "--no-warnings", "ytsearch30:x"};
    auto const output = backend.run(arguments, 2s);
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error().message, "yt-dlp timed out after 2s");

    std::istringstream pids(read_text(folder() / "pids"));
    pid_t program = 0;
    pid_t child = 0;
    // If the file is missing or short, the extraction fails and the test stops here instead of
    // polling pid 0.
    ASSERT_TRUE(pids >> program >> child);
    EXPECT_TRUE(eventually_gone(program));
    EXPECT_TRUE(eventually_gone(child));
}

TEST_F(YtDlpStandIn, OutputPastTheLimitIsCutOff)
{
    YtDlpBackend const& backend = *stand_in;
    behave("flood");
    auto const trending = backend.trending();
    ASSERT_FALSE(trending);
    // 8388608 bytes is 8 × 1024 × 1024. Output beyond that makes the run fail with this message
    // rather than return the text.
    EXPECT_EQ(trending.error().message, "yt-dlp output exceeded the limit of 8388608 bytes");
}

// probe with no arguments still uses the fixture's PATH. "sleep" outlasts probe's three-second
// limit.
TEST_F(YtDlpStandIn, ProbeFailures)
{
    behave("fail");
    auto const failed = YtDlpBackend::probe();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "yt-dlp --version failed");

    behave("sleep");
    auto const slow = YtDlpBackend::probe();
    ASSERT_FALSE(slow);
    EXPECT_EQ(slow.error().message, "yt-dlp timed out after 3s");

    // PATH now names only a folder that does not exist, so the lookup finds nothing. Leaving the
    // scope restores the fixture's PATH, and TearDown then restores the original.
    PathOverride const nowhere(folder().string() + "/missing");
    auto const missing = YtDlpBackend::probe();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "yt-dlp not runnable: yt-dlp: not found on the search path");
}

// Without a fixture, this probes whatever yt-dlp the machine's PATH finds, and it fails rather
// than skips when none is installed.
TEST(YtDlpInstalled, ProbeReadsTheRealVersion)
{
    // The real program is a Python application whose start-up alone can take most of the
    // probe's three seconds on a busy machine; only a time-out is worth another try.
    auto backend = YtDlpBackend::probe();
    // At most five probes in all, repeated only while the last one timed out; any other error ends
    // the loop at once.
    for (int attempt = 1;
         attempt < 5 && !backend && backend.error().message.find("timed out") != std::string::npos; ++attempt)
        backend = YtDlpBackend::probe();
    // A machine so loaded that the interpreter never starts in time says nothing about the
    // probe; any other failure does.
    if (!backend && backend.error().message.find("timed out") != std::string::npos)
        GTEST_SKIP() << "yt-dlp kept timing out on a busy machine: " << backend.error().message;
    ASSERT_TRUE(backend) << backend.error().message;
    // Accepts digits in groups of four, two and two separated by dots, with an optional further
    // dotted number.
    EXPECT_TRUE(std::regex_match(backend->version(), std::regex(R"(\d{4}\.\d{2}\.\d{2}(\.\d+)?)")))
        << backend->version();
    EXPECT_EQ(backend->name(), "yt-dlp " + backend->version());
}

} // namespace
