// The details of queued videos fetched in the background are kept in a file between runs:
// the file's form and its bounds, what a damaged file does (nothing but being fetched again),
// and the application asking for a video once, not once per start.

#include "app/video_details_file.hpp"
#include "app_test_support.hpp"
#include "fetch/fetch_worker.hpp"
#include "fetch_worker_harness.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using app::StoredVideoDetails;
using app::VideoDetailsFile;
using Clock = std::chrono::steady_clock;

StoredVideoDetails stored(std::string id, std::string title)
{
    return {
        std::move(id), {std::move(title), "Maker", "UCm", 61, "https://i.example/" + std::string("t.jpg")}};
}

// What the file object read, waiting for its reading thread.
std::vector<StoredVideoDetails> wait_read(VideoDetailsFile& file)
{
    const auto until = Clock::now() + 10s;
    while (Clock::now() < until) {
        if (auto read = file.take_read()) {
            return std::move(*read);
        }
        std::this_thread::sleep_for(1ms);
    }
    ADD_FAILURE() << "the file was never read";
    return {};
}

// What a fresh file object reads from `path`.
std::vector<StoredVideoDetails> read_back(const std::filesystem::path& path)
{
    VideoDetailsFile file(path, {});
    return wait_read(file);
}

TEST(VideoDetailsFile, KeepsWhatWasKeptAcrossRunsNewestLastAndWithinItsBound)
{
    const orvo::testing::TempFolder folder;
    const auto path = folder.path() / "cache" / "video-details.json";
    {
        VideoDetailsFile file(path, {}, 1ms);
        EXPECT_TRUE(wait_read(file).empty()) << "a missing file holds nothing";
        file.keep("a", stored("a", "First").details);
        file.keep("b", stored("b", "Second").details);
        file.keep("a", stored("a", "First, renamed").details);
        // Details without a title show nothing and are not read back.
        file.keep("c", {});
        ASSERT_TRUE(file.flush());
    }
    EXPECT_EQ(read_back(path), (std::vector {stored("b", "Second"), stored("a", "First, renamed")}));

    // What is kept before the file has been read joins what it held rather than replacing it.
    {
        VideoDetailsFile file(path, {}, 1ms);
        file.keep("d", stored("d", "Fourth").details);
        ASSERT_TRUE(file.flush());
    }
    EXPECT_EQ(read_back(path),
        (std::vector {stored("b", "Second"), stored("a", "First, renamed"), stored("d", "Fourth")}));

    // Past its bound the oldest go.
    {
        VideoDetailsFile file(path, {}, 1ms);
        for (std::size_t i = 0; i < VideoDetailsFile::kMaxVideos; ++i) {
            file.keep(fmt::format("v{}", i), stored("", fmt::format("Video {}", i)).details);
        }
        ASSERT_TRUE(file.flush());
    }
    const auto bounded = read_back(path);
    ASSERT_EQ(bounded.size(), VideoDetailsFile::kMaxVideos);
    EXPECT_EQ(bounded.front().video_id, "v0");
    EXPECT_EQ(bounded.back().video_id, fmt::format("v{}", VideoDetailsFile::kMaxVideos - 1));
}

TEST(VideoDetailsFile, ADamagedFileIsIgnoredAndReplacedByTheNextWrite)
{
    const std::string readable = app::encode_video_details(std::vector {stored("ok", "Fine")});
    struct Case {
        const char* label;
        std::string text;
        std::vector<StoredVideoDetails> read;
    };
    const Case cases[] = {
        {"not JSON", "\x01\x02 not json", {}},
        {"cut short", readable.substr(0, readable.size() / 2), {}},
        {"another version", R"({"version":2,"videos":[]})", {}},
        {"no list", R"({"version":1,"videos":{}})", {}},
        {"a list alone", R"([{"id":"x","title":"X"}])", {}},
        {"entries that do not read are left out",
            R"({"version":1,"videos":[{"title":"no id"},{"id":"x"},7,{"id":"ok","title":"Fine","channel_name":"Maker",)"
            R"("channel_id":"UCm","duration_s":61,"thumbnail_url":"https://i.example/t.jpg","later":true}]})",
            {stored("ok", "Fine")}},
    };
    for (const auto& c : cases) {
        const orvo::testing::TempFolder folder;
        const auto path = folder.path() / "video-details.json";
        orvo::testing::write_file(path, c.text);
        EXPECT_EQ(read_back(path), c.read) << c.label;
        {
            VideoDetailsFile file(path, {}, 1ms);
            file.keep("new", stored("new", "New").details);
            ASSERT_TRUE(file.flush()) << c.label;
        }
        auto expected = c.read;
        expected.push_back(stored("new", "New"));
        EXPECT_EQ(read_back(path), expected) << c.label;
    }

    // A file too large to be one of ours, or a folder in its place, is not read either.
    const orvo::testing::TempFolder folder;
    const auto large = folder.path() / "large.json";
    orvo::testing::write_file(large, std::string(VideoDetailsFile::kMaxFileBytes + 1, ' '));
    EXPECT_TRUE(read_back(large).empty());
    std::filesystem::create_directories(folder.path() / "folder.json");
    EXPECT_TRUE(read_back(folder.path() / "folder.json").empty());
}

// A write stopped mid-way (a kill) leaves its temporary file in the cache folder: the next
// run removes it, but not one young enough to be another window's write at work.
TEST(VideoDetailsFile, TemporariesLeftByStoppedWritesAreRemovedWhenRead)
{
    const orvo::testing::TempFolder folder;
    const auto path = folder.path() / "video-details.json";
    const auto stale = folder.path() / ".video-details.json.0123456789abcdef.tmp";
    const auto fresh = folder.path() / ".video-details.json.fedcba9876543210.tmp";
    const auto other = folder.path() / "notes.tmp";
    for (const auto& file : {stale, fresh, other}) {
        orvo::testing::write_file(file, "{\"version\":1,\"vid");
    }
    std::filesystem::last_write_time(
        stale, std::filesystem::file_time_type::clock::now() - VideoDetailsFile::kStaleTemporaryAge - 1min);
    std::filesystem::last_write_time(other, std::filesystem::file_time_type::clock::now() - 24h);
    VideoDetailsFile file(path, {});
    static_cast<void>(wait_read(file));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(fresh));
    EXPECT_TRUE(std::filesystem::exists(other)) << "not a temporary of ours";
}

// The live application (no pictures) over the library, which it takes.
std::function<void(app::LumeApp&)> live_over(model::Library& library)
{
    return [&library](app::LumeApp& app) {
        app.start_services();
        app.with_image_store(nullptr);
        app.with_library(std::move(library));
    };
}

// One run of the application over a queue of videos the feed does not hold, with a scripted
// backend that knows them all: runs frames until the library knows every queued video, and
// answers how many videos the backend was asked for.
int run_until_queue_known(const std::filesystem::path& details_file, int queued)
{
    model::Library library = app_test::empty_library();
    lume_test::BackendScript script;
    for (int i = 0; i < queued; ++i) {
        const std::string id = fmt::format("q{:05}", i);
        library.queue.push_back(id);
        auto video = lume_test::video(id, "UCq", "Queue maker");
        video.title = fmt::format("Queued video {}", i);
        script.video.emplace(id, backend::BackendResult::Video {std::move(video)});
    }
    script.trending = lume_test::videos({"t1"});
    const auto video_calls = script.video_calls;
    {
        app_test::AppHarness harness(
            1280, 900, live_over(library), [&script, &details_file](app::LumeAppOptions& options) {
                options.video_details_file = details_file;
                options.start_fetch_worker = [script] {
                    return api::spawn_fetch_worker(lume_test::scripted_setup(script, std::nullopt));
                };
            });
        const auto until = Clock::now() + 60s;
        while (app_test::queued_without_details(harness.app().library()) > 0 && Clock::now() < until) {
            std::this_thread::sleep_for(1ms);
            harness.frame();
        }
        EXPECT_EQ(app_test::queued_without_details(harness.app().library()), 0U);
        // Shown as the service gave it.
        if (const auto* last = harness.app().library().video(fmt::format("q{:05}", queued - 1))) {
            EXPECT_EQ(last->title, fmt::format("Queued video {}", queued - 1));
            EXPECT_EQ(last->channel_name, "Queue maker");
        }
    }
    return video_calls->load();
}

// Offline, whatever the file holds shows at once for every queued video, also behind videos it
// lacks, which are asked for (and go unanswered) at the lookups' own pace.
TEST(AppVideoDetails, EverythingTheFileHoldsShowsAtOnceWhateverIsAskedFor)
{
    constexpr int kQueued = 300;
    constexpr int kMissing = 10;
    const orvo::testing::TempFolder folder;
    const auto details_file = folder.path() / "video-details.json";
    model::Library library = app_test::empty_library();
    std::vector<StoredVideoDetails> kept;
    for (int i = 0; i < kQueued; ++i) {
        const std::string id = fmt::format("q{:05}", i);
        library.queue.push_back(id);
        if (i >= kMissing) {
            kept.push_back(stored(id, fmt::format("Queued video {}", i)));
        }
    }
    orvo::testing::write_file(details_file, app::encode_video_details(kept));
    library.set_history({{"q00001", 100}, {"q00299", 200}});

    app_test::AppHarness harness(1280, 900, live_over(library),
        [&details_file](app::LumeAppOptions& options) { options.video_details_file = details_file; });
    const auto until = Clock::now() + 10s;
    while (app_test::queued_without_details(harness.app().library()) == kQueued && Clock::now() < until) {
        std::this_thread::sleep_for(1ms);
        harness.frame();
    }
    EXPECT_EQ(app_test::queued_without_details(harness.app().library()), static_cast<std::size_t>(kMissing))
        << "the file's details came in one frame";
    ASSERT_NE(harness.app().library().video("q00299"), nullptr);
    EXPECT_EQ(harness.app().library().video("q00299")->title, "Queued video 299");
    // Only what the file lacks is asked for, no more than the lookups' bound at once.
    std::vector<std::string> asked;
    for (const auto& request : harness.worker().take_requests()) {
        if (const auto* video = std::get_if<api::FetchRequest::Video>(&request.value)) {
            asked.push_back(video->video_id);
        }
    }
    EXPECT_EQ(asked.size(), app::VideoLookups::kInFlight);
    EXPECT_EQ(asked.front(), "q00000");
    EXPECT_TRUE(std::ranges::all_of(asked, [](const std::string& id) { return id < "q00010"; }));
}

TEST(AppVideoDetails, AQueueAnsweredInOneRunIsNotAskedForInTheNext)
{
    constexpr int kQueued = 300;
    const orvo::testing::TempFolder folder;
    const auto details_file = folder.path() / "cache" / "orvo" / "lume" / "video-details.json";
    // Each asked once, but for a few stopped on the way to make room for Home's feed.
    const int first_run = run_until_queue_known(details_file, kQueued);
    EXPECT_GE(first_run, kQueued);
    EXPECT_LE(first_run, kQueued + 8);
    EXPECT_EQ(run_until_queue_known(details_file, kQueued), 0) << "the next run asked again";

    // A file damaged between runs costs the lookups again, nothing more, and is written anew.
    orvo::testing::write_file(details_file, "{\"version\":1,\"vid");
    EXPECT_GE(run_until_queue_known(details_file, kQueued), kQueued);
    EXPECT_EQ(run_until_queue_known(details_file, kQueued), 0);
}

} // namespace
