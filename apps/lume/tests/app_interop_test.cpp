// A run of the application with real files: what it likes and watches is in the shared
// library document and the owner-local history file, as the reference Automerge
// implementation under Node reads them.

#include "app_test_support.hpp"
#include "history_store_test_support.hpp"

#include "history_store/history_reading.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using history_store::testing::quote;
using history_store::testing::run_command;

fs::path node_tools()
{
    return fs::path(LUME_SOURCE_DIR) / "tools" / "automerge-node";
}

nlohmann::json node(const std::string& script, const fs::path& file)
{
    const auto ran = run_command("cd " + quote(node_tools().string()) + " && node " + script + " " + quote(file.string()));
    EXPECT_EQ(ran.status, 0) << ran.output;
    return ran.status == 0 ? nlohmann::json::parse(ran.output) : nlohmann::json {};
}

TEST(AppInterop, LikedAndWatchedVideosAreInTheFilesAsTheReferenceReadsThem)
{
    if (!fs::exists(node_tools() / "node_modules" / "@automerge" / "automerge")
        || run_command("node --version").status != 0) {
        LUME_MISSING_TOOL("tools/automerge-node/node_modules is missing (scripts/setup installs it)");
    }
    history_store::testing::TempFolder folder;
    fs::path library_file;
    fs::path history_file;
    {
        app_test::AppHarness harness(1280, 800, [&](app::LumeApp& app) {
            auto host = std::make_shared<orvo::actions::ActionHost>(orvo::actions::ActionHost::open_in(folder.path()));
            app.with_action_host(host);
        },
            [&](app::LumeAppOptions& options) {
                options.open_history = [&](std::string_view owner) {
                    return history_store::OwnerHistoryStore::open(owner, folder.path());
                };
            });
        auto& app = harness.app();
        ASSERT_TRUE(app.action_host().path());
        library_file = *app.action_host().path();
        history_file = history_store::OwnerHistoryStore::history_path(folder.path(), "user:test");
        harness.frame();
        harness.intent(widgets::UiIntent {widgets::UiIntent::ToggleLike {"vid_teapot"}});
        harness.intent(widgets::UiIntent {widgets::UiIntent::OpenVideo {"vid_donut"}});
        harness.intent(widgets::UiIntent {widgets::UiIntent::ToggleSubscription {"ch_hushlane"}});
        harness.frame();
        EXPECT_TRUE(app.library().is_liked("vid_teapot"));
        EXPECT_EQ(app.library().history.front(), "vid_donut");
    }
    EXPECT_EQ(library_file, folder.path() / "orvo" / "lume" / "library.automerge");
    EXPECT_EQ(history_store::testing::mode_of(library_file), 0600U);

    const auto library = node("dump.js", library_file);
    const auto& lume = library["root"]["lume"][0]["map"];
    EXPECT_EQ(lume["likes"][0]["map"]["vid_teapot"][0], true) << library.dump();
    EXPECT_EQ(lume["subscriptions"][0]["map"]["ch_hushlane"][0], true) << library.dump();

    const auto history = node("read_history.js", history_file);
    ASSERT_TRUE(history["entries"].contains("vid_donut")) << history.dump();
    const auto entry = nlohmann::json::parse(history["entries"]["vid_donut"].get<std::string>());
    EXPECT_EQ(entry["present"], true);
    EXPECT_TRUE(entry["mutation_id"].get<std::string>().starts_with("user:test:watch:vid_donut:")) << entry.dump();
    EXPECT_FALSE(history["entries"].contains("vid_teapot"));
}


// Killing the program at any moment loses at most the last second of changes and never leaves
// a file that does not load. The test runs a burst of likes and watched videos through the
// application in a child process (this test program again, running the disabled case below),
// kills it with SIGKILL at a random moment, opens the files again and starts the next burst on
// top of them.
constexpr const char* kBurstFolder = "LUME_BURST_FOLDER";
constexpr const char* kBurstProgress = "LUME_BURST_PROGRESS";
constexpr const char* kBurstStart = "LUME_BURST_START";

std::int64_t monotonic_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string burst_id(const char* kind, long index)
{
    return std::string(kind) + "-" + std::to_string(index);
}

bool liked_in(const orvo::automerge::Document& doc, const std::string& id)
{
    namespace am = orvo::automerge;
    const auto lume = doc.get(am::ObjId::root(), "lume");
    if (!lume || !lume->is_map()) {
        return false;
    }
    const auto likes = doc.get(lume->object().id, "likes");
    if (!likes || !likes->is_map()) {
        return false;
    }
    return history_store::read_bool(doc.get(likes->object().id, id)).value_or(false);
}

TEST(AppDurability, DISABLED_BurstChild)
{
    const char* folder = std::getenv(kBurstFolder);
    const char* progress_path = std::getenv(kBurstProgress);
    const char* start = std::getenv(kBurstStart);
    if (folder == nullptr || progress_path == nullptr || start == nullptr) {
        GTEST_SKIP() << "run by AppDurability.KillAtRandomMomentsLosesAtMostTheLastSecond";
    }
    const int progress = ::open(progress_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(progress, 0);
    app_test::AppHarness harness(
        1280, 800,
        [&](app::LumeApp& app) {
            app.with_action_host(
                std::make_shared<orvo::actions::ActionHost>(orvo::actions::ActionHost::open_in(folder)));
        },
        [&](app::LumeAppOptions& options) {
            options.open_history = [&](std::string_view owner) {
                return history_store::OwnerHistoryStore::open(owner, fs::path(folder));
            };
        });
    auto& app = harness.app();
    for (long index = std::atol(start);; ++index) {
        ASSERT_TRUE(app.dispatch_library_action(actions::LumeAction::SetVideoLiked {burst_id("like", index), true}));
        ASSERT_TRUE(app.apply_history_action(history_store::OwnerHistoryAction::SetEntry {
            burst_id("watch", index), 1000 + static_cast<std::uint64_t>(index), true, burst_id("burst", index)}));
        if (index % 8 == 0) {
            harness.frame();
        }
        // Both changes are made: from now on they are the program's to keep.
        const std::string line = std::to_string(index) + " " + std::to_string(monotonic_ms()) + "\n";
        ASSERT_EQ(::write(progress, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST(AppDurability, KillAtRandomMomentsLosesAtMostTheLastSecond)
{
    history_store::testing::TempFolder data;
    history_store::testing::TempFolder scratch;
    std::array<char, 4096> self {};
    const auto self_length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    ASSERT_GT(self_length, 0);
    std::mt19937 random(std::random_device {}());
    std::uniform_int_distribution<int> wait_ms(1200, 2600);

    long next = 0;
    // The indices found in earlier rounds (what a round lost in its last second is never
    // asked for again).
    std::vector<std::pair<long, long>> confirmed;
    for (int round = 0; round < 4; ++round) {
        const auto progress = scratch.path() / ("progress-" + std::to_string(round));
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            environment.emplace_back(*entry);
        }
        environment.push_back(std::string(kBurstFolder) + "=" + data.path().string());
        environment.push_back(std::string(kBurstProgress) + "=" + progress.string());
        environment.push_back(std::string(kBurstStart) + "=" + std::to_string(next));
        std::vector<char*> envp;
        for (auto& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::string program(self.data(), static_cast<std::size_t>(self_length));
        std::string filter = "--gtest_filter=AppDurability.DISABLED_BurstChild";
        std::string disabled = "--gtest_also_run_disabled_tests";
        std::array<char*, 4> argv {program.data(), filter.data(), disabled.data(), nullptr};
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);

        // The kill comes at a random moment once the burst is under way.
        for (int i = 0; i < 3000 && (!fs::exists(progress) || fs::file_size(progress) == 0); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(fs::exists(progress) && fs::file_size(progress) > 0) << "the burst did not start";
        std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms(random)));
        const auto killed_at = monotonic_ms();
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the burst ended by itself with status " << status;

        // Every file loads: nothing set aside, no history refused.
        auto host = orvo::actions::ActionHost::open_in(data.path());
        EXPECT_FALSE(host.set_aside().has_value()) << "round " << round;
        auto history = history_store::OwnerHistoryStore::open("user:test", data.path());
        ASSERT_FALSE(history.persistence_disabled()) << "round " << round;
        const auto reading = history_store::read_history_maps(
            history.document(), history_store::owner_history_maps(history.document()));

        const long first = next;
        std::ifstream lines(progress);
        long index = 0;
        std::int64_t made_at = 0;
        long old_enough = 0;
        while (lines >> index >> made_at) {
            next = index + 1;
            if (made_at < killed_at - 1000) {
                old_enough = index + 1;
            }
        }
        ASSERT_GT(old_enough, first) << "round " << round << ": no change a second old";
        confirmed.emplace_back(first, old_enough);
        for (const auto& [from, to] : confirmed) {
            for (long i = from; i < to; ++i) {
                EXPECT_TRUE(liked_in(host.document(), burst_id("like", i))) << "round " << round << ": like " << i;
                EXPECT_TRUE(reading.records.contains(burst_id("watch", i))) << "round " << round << ": watch " << i;
            }
        }
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

} // namespace
