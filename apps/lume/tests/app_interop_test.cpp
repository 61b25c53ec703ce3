// A run of the application with real files: what it likes and watches is in the shared
// library document and the owner-local history file, as the reference Automerge
// implementation under Node reads them.

#include "app_test_support.hpp"
#include "history_store_test_support.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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

} // namespace
