/*
 * Runs the fetch worker against a temporary executable named yt-dlp, written from a Python
 * shebang, a FIXTURES line naming the test data's ytdlp folder, and the text of stand_in.py. That
 * folder is put first on PATH in SetUp, and TearDown restores PATH and deletes it. Each test
 * builds a worker from setup(), submits requests and collects replies with replies_through up to
 * an expected summary line. The second test points PATH at a directory with no yt-dlp, so the
 * worker reports both backends unavailable.
 */
#include "fetch_worker_harness.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using api::FetchRequest;
using lume_test::replies_through;
using lume_test::submit;
using lume_test::summaries;

// Reads the whole file unchanged in binary mode; a file that cannot be opened gives an empty
// string.
std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program's own backend setup, with the stand-in yt-dlp (answering from the recorded
// listings) first on PATH for the test's lifetime.
class FetchWorkerWithYtDlp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so the buffer must be writable; a null
        // return stops SetUp here.
        std::string pattern = ::testing::TempDir() + "lume-fetch-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        const fs::path data = fs::path(LUME_TEST_DATA_DIR) / "ytdlp";
        const fs::path program = folder_ / "yt-dlp";
        // The temporary stream is closed at the end of this statement, so the script is complete
        // before it is made executable or run.
        std::ofstream(program, std::ios::binary)
            << "#!/usr/bin/python3\nFIXTURES = \"" << data.string() << "\"\n"
            << read_text(data / "stand_in.py");
        fs::permissions(program, fs::perms(0755));
        // An unset PATH is saved as empty, and TearDown restores that empty value.
        const char* path = std::getenv("PATH");
        saved_path_ = path != nullptr ? path : "";
        ::setenv("PATH", (folder_.string() + ":" + saved_path_).c_str(), 1);
        ::unsetenv("ORVO_LUME_INVIDIOUS");
    }

    void TearDown() override
    {
        ::setenv("PATH", saved_path_.c_str(), 1);
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // The backend factory is built from endpoints before they are moved into the setup, so it
    // reads the filled-in site and the emptied instance list.
    static api::FetchWorkerSetup setup()
    {
        model::ServiceEndpoints endpoints;
        endpoints.site = "https://site.test";
        endpoints.invidious_instances.clear();
        api::BackendFactory backends = api::standard_backend_factory(endpoints);
        return api::FetchWorkerSetup {std::move(endpoints), std::move(backends)};
    }

private:
    fs::path folder_;
    std::string saved_path_;
};

TEST_F(FetchWorkerWithYtDlp, EveryContentRequestIsAnsweredByYtDlp)
{
    auto handle = api::spawn_fetch_worker(setup());
    submit(handle, FetchRequest::Search {"tiling window manager"});
    submit(handle, FetchRequest::Video {"Kq3vTz8LmP0"});
    submit(handle, FetchRequest::Channel {"@keyboardnomad"});
    submit(handle, FetchRequest::Playlist {"PLq2Wv8Xn4Rt6Ym1Kb3Lc5Pd7Fh9Js0Ae"});
    submit(handle, FetchRequest::Trending {});
    submit(handle, FetchRequest::Stream {"Kq3vTz8LmP0"});

    // The first call drains replies up to the trending connection line; the second continues from
    // there and stops at the stream reply.
    const auto replies = replies_through(handle, "Connection live · trending live");
    const auto stream = replies_through(handle,
        "Stream Kq3vTz8LmP0 "
            + std::string("https://rr4---sn-example.googlevideo.com/"
                          "videoplayback?expire=1765741600&ei=example&ip=127.0.0.1&id=o-example&itag=18&"
                          "source=youtube&mime=video%2Fmp4")
            + " 360p audio");
    EXPECT_EQ(summaries(replies),
        (std::vector<std::string> {
            "Note live backend ready: yt-dlp 2024.12.23",
            "Connection connecting… not live",
            "Connection live (skimmer) live",
            "Note skimmer enrichment unavailable (the live service client is not built in)",
            "Search tiling window manager [Kq3vTz8LmP0 w9Xr_2bN-Jc] channels [] playlists []",
            "Connection live (skimmer) live",
            "Video Kq3vTz8LmP0 related []",
            "Connection live (skimmer) live",
            "Channel UCs8Yh2kQpLm4Nw7Rt1Vb3Xz uploads [Kq3vTz8LmP0 Hb6Wq1Ze4Tn]",
            "Playlist PLq2Wv8Xn4Rt6Ym1Kb3Lc5Pd7Fh9Js0Ae [Hb6Wq1Ze4Tn Kq3vTz8LmP0]",
            "Trending [Pm7Rk2Vx9Qa Zt5Nc8Hw1Ye]",
            "Connection live · trending live",
        }));
    // The stream request yields two replies, and the first is the note naming the quality and
    // host.
    ASSERT_EQ(stream.size(), 2U);
    EXPECT_EQ(
        lume_test::summary(stream[0]), "Note stream: 360p video+audio [rr4---sn-example.googlevideo.com]");
}

// PATH is replaced after SetUp, so TearDown still restores the saved value.
TEST_F(FetchWorkerWithYtDlp, WithoutYtDlpTheLiveBackendIsMissingToo)
{
    ::setenv("PATH", "/nonexistent", 1);
    auto handle = api::spawn_fetch_worker(setup());
    const auto replies = replies_through(handle, "Connection offline not live");
    // The first two replies are the notes checked below.
    ASSERT_EQ(replies.size(), 3U);
    EXPECT_TRUE(lume_test::summary(replies[0]).starts_with("Note yt-dlp unavailable (yt-dlp not runnable: "));
    EXPECT_TRUE(lume_test::summary(replies[0]).ends_with("); falling back to skimmer"));
    EXPECT_EQ(lume_test::summary(replies[1]),
        "Note live backend unavailable (the live service client is not built in); no live catalogue "
        "available");
}

} // namespace
