// The history file as outside tools see it: the reference Automerge implementation under Node
// and Debian's b3sum.

#include "history_store/owner_history_store.hpp"
#include "history_store_test_support.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace history_store {
namespace {

namespace fs = std::filesystem;

// The folder of the Node helper in the source tree, where read_history.js and its installed
// Automerge package live.
fs::path node_tools()
{
    return fs::path(LUME_SOURCE_DIR) / "tools" / "automerge-node";
}

TEST(HistoryInterop, WrittenHistory_LoadsInTheReferenceWithCompactEntriesAndPrivateModes)
{
    // Node with the reference Automerge package, and b3sum, must both be present before anything
    // is written.
    if (!fs::exists(node_tools() / "node_modules" / "@automerge" / "automerge")
        || testing::run_command("node --version").status != 0) {
        LUME_MISSING_TOOL("tools/automerge-node/node_modules is missing (scripts/setup installs it)");
    }
    if (testing::run_command("b3sum --version").status != 0) {
        LUME_MISSING_TOOL("b3sum is not installed");
    }

    testing::TempFolder folder;
    // A "user:" id with 64 hex digits; the history file name below is derived from it.
    const std::string owner = "user:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    orvo::actions::DispatchHostState host;
    auto store = OwnerHistoryStore::open(owner, folder.path());
    // Six changes in order: three watches, a removal of "second", a clear at ...005 and one watch
    // after it. The reader must still see all four entries, including those the clear hides.
    ASSERT_TRUE(store.apply(host, testing::watch("first", 1700000000001, "desk:watch:first:1700000000001")));
    ASSERT_TRUE(
        store.apply(host, testing::watch("second", 1700000000002, "desk:watch:second:1700000000002")));
    ASSERT_TRUE(store.apply(host, testing::watch("third", 1700000000003, "desk:watch:third:1700000000003")));
    ASSERT_TRUE(store.apply(host,
        OwnerHistoryAction::SetEntry {"second", 1700000000004, false, "desk:remove:second:1700000000004"}));
    ASSERT_TRUE(store.apply(host, OwnerHistoryAction::Clear {1700000000005, "desk:clear:all:1700000000005"}));
    ASSERT_TRUE(store.apply(host, testing::watch("after", 1700000000006, "desk:watch:after:1700000000006")));

    const fs::path path = *store.path();
    ASSERT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(testing::mode_of(path), 0600U);
    EXPECT_EQ(testing::mode_of(path.parent_path()), 0700U);
    EXPECT_EQ(path.parent_path(), folder.path() / "orvo" / "lume" / "history");

    // printf '%s' adds no trailing newline, so b3sum hashes exactly the owner text; the first 64
    // characters of its output are the BLAKE3 digest in hex, which must equal the file's stem.
    const auto b3sum = testing::run_command("printf '%s' " + testing::quote(owner) + " | b3sum --no-names");
    ASSERT_EQ(b3sum.status, 0) << b3sum.output;
    EXPECT_EQ(path.filename().string(), b3sum.output.substr(0, 64) + ".automerge");

    const auto node = testing::run_command("cd " + testing::quote(node_tools().string())
        + " && node read_history.js " + testing::quote(path.string()));
    ASSERT_EQ(node.status, 0) << node.output;
    const auto read = nlohmann::json::parse(node.output);
    // Entries are stored as JSON text values. "first" and "third" stay present although the clear
    // at ...005 hides them when read. The clear value is decimal text, and "migrated" is null
    // because no migration mark was applied.
    const nlohmann::json expected = {
        {"entries",
            {
                {"first",
                    R"({"present":true,"watched_at_ms":1700000000001,"mutation_id":"desk:watch:first:1700000000001"})"},
                {"second",
                    R"({"present":false,"watched_at_ms":1700000000004,"mutation_id":"desk:remove:second:1700000000004"})"},
                {"third",
                    R"({"present":true,"watched_at_ms":1700000000003,"mutation_id":"desk:watch:third:1700000000003"})"},
                {"after",
                    R"({"present":true,"watched_at_ms":1700000000006,"mutation_id":"desk:watch:after:1700000000006"})"},
            }},
        {"clears", {{"desk:clear:all:1700000000005", "1700000000005"}}},
        {"migrated", nullptr},
    };
    EXPECT_EQ(read, expected);
}

} // namespace
} // namespace history_store
