/*
 * Runs the built skimmer-read program as a child process on fixture bodies written to a temporary
 * folder. It checks the exit status, standard output and standard error of each run. The fixture
 * class supplies write(), which places a body in the folder, and run(), which starts the program
 * under a time and size bound and returns its status and both streams. One test reads each kind of
 * body and looks up one value in the printed JSON by pointer. The other checks that an unreadable
 * body exits with 1 and a usage mistake exits with 2.
 */
#include "orvo/runtime/bounded_command.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"
#include "skimmer/tests/fixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace skimmer {
namespace {

namespace fs = std::filesystem;

// Result of one program run. status stays -1 when the program could not be started, so later
// status checks fail instead of passing by chance.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

class SkimmerReadTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp skips the test body, so no test runs without a folder to
        // write into.
        folder_ = temp_.path();
        ASSERT_FALSE(folder_.empty());
    }

    std::string write(const std::string& name, const std::string& body)
    {
        // The stream truncates an existing file, so writing the same name again replaces the
        // earlier body. Binary mode keeps the bytes exactly as given.
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << body;
        return path.string();
    }

    static ToolRun run(std::vector<std::string> arguments)
    {
        // The program path comes from the build folder macro. The run is cut off after 60 seconds
        // and given the bound 64 << 20, which is 67,108,864.
        auto outcome = orvo::bounded_command::run(std::string(LUME_BINARY_DIR) + "/bin/skimmer-read",
            arguments, std::chrono::seconds(60), 64 << 20);
        EXPECT_TRUE(outcome) << outcome.error().message;
        // A failed start has already been recorded by EXPECT_TRUE. The default ToolRun, with
        // status -1, makes the caller's status checks fail as well.
        if (!outcome) {
            return {};
        }
        // A run that was cut off or killed is reported with the runner's message, but its status
        // and streams are still returned.
        EXPECT_EQ(outcome->termination, orvo::bounded_command::Termination::Exited) << outcome->message;
        return {outcome->status, outcome->standard_output, outcome->standard_error};
    }

    orvo::testing::TempFolder temp_;
    fs::path folder_;
};

TEST_F(SkimmerReadTool, PrintsWhatEachReaderKeeps)
{
    struct Case {
        const char* kind;
        const char* file;
        const char* member;
        const char* pointer;
        nlohmann::json expected;
    };
    // Each pointer looks into the printed JSON, whose keys are in snake case, so it checks what
    // the reader kept rather than the input body. The second comments case shows that a list item
    // which failed to read is kept as a warning string quoting the item, while the page itself
    // still reads.
    const std::vector<Case> cases = {
        {"search", "search_trending.json", "search", "/estimated_results", 1234567},
        {"trending", "search_trending.json", "trending",
            "/contents/two_column_browse_results_renderer/contents/0/tab_renderer/content/"
            "section_list_renderer/"
            "contents/warnings",
            nlohmann::json::array()},
        {"watch", "watch.json", "watch",
            "/engagement_panels/items/2/engagement_panel_section_list_renderer/"
            "engagement_panel_macro_markers_description_chapters/content/macro_markers_list_renderer/"
            "contents/items/2/"
            "macro_markers_list_item_renderer/title",
            "Envelope and VCA"},
        {"comments", "comments.json", "page",
            "/framework_updates/entity_batch_update/mutations/items/key-comment-1/comment_entity_payload/"
            "properties/"
            "content",
            "Edited: final text"},
        {"comments", "comments.json", "page",
            "/on_response_received_endpoints/items/1/append_continuation_items_action/continuation_items/"
            "warnings/0",
            R"(error deserializing item: {"commentThreadRenderer":{"commentViewModel":{"commentViewModel":{"commentId":"UgxNoKeys"}}}})"},
        {"channel", "channel.json", "classic", "/microformat/microformat_data_renderer/tags/2",
            "electronics"},
        {"playlist", "playlist.json", "classic", "/header/playlist_header_renderer/num_videos_text",
            "12 videos"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.member);
        // Every case writes to body.json, replacing the previous case's body.
        const ToolRun result = run({c.kind, write("body.json", tests::fixture(c.file, c.member))});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(result.err.empty()) << result.err;
        const auto printed = nlohmann::json::parse(result.out);
        // json::at with a pointer throws when the path does not resolve, and the test reports that
        // as a failure.
        EXPECT_EQ(printed.at(nlohmann::json::json_pointer(c.pointer)), c.expected) << result.out;
    }
}

TEST_F(SkimmerReadTool, RefusedBodiesAndUsageErrors)
{
    const std::string watch = write("watch.json", tests::fixture("watch.json", "watch"));
    // A watch body given to the channel reader is refused with status 1 and nothing on standard
    // output, and the error message carries the position where the read failed.
    const ToolRun refused = run({"channel", watch});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.out.empty());
    // A watch page has contents of another shape than a channel page.
    EXPECT_TRUE(refused.err.starts_with("missing field `twoColumnBrowseResultsRenderer` at line "))
        << refused.err;

    // The body breaks off inside an array, so it is not valid JSON. Only a non-empty message is
    // required, not its wording.
    const ToolRun syntax = run({"comments", write("broken.json", R"({"onResponseReceivedEndpoints": [})")});
    EXPECT_EQ(syntax.status, 1);
    EXPECT_FALSE(syntax.err.empty());

    // No arguments, a kind without a file, an extra argument, an unknown kind, and a path that
    // does not exist all count as usage errors with status 2.
    for (const auto& arguments : std::vector<std::vector<std::string>> {{}, {"watch"},
             {"watch", watch, "extra"}, {"video", watch}, {"watch", (folder_ / "missing.json").string()}}) {
        const ToolRun usage = run(arguments);
        EXPECT_EQ(usage.status, 2) << usage.err;
        EXPECT_TRUE(usage.out.empty());
        EXPECT_FALSE(usage.err.empty());
    }
}

} // namespace
} // namespace skimmer
