/*
 * Checks load, which turns a machine-id file and a user id into an identifier. The same machine
 * and user give the same identifier, and letter case in the file does not matter. Another user or
 * machine gives another identifier. Sources are tried in order until one holds a usable id;
 * without one, load fails with a message.
 */
#include "orvo/runtime/runtime_identity.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

namespace {

using orvo::runtime_identity::unix::IdentitySources;
using orvo::runtime_identity::unix::load;
using orvo::testing::TempFolder;
using orvo::testing::write_file;

// As a machine-id file holds it, with its closing newline.
constexpr const char* kMachineAFile = "3d1219c7c4c5404aaa1f6d2a48adfda4\n";
constexpr const char* kMachineB = "0123456789abcdef0123456789abcdef";

// Each test gets its own temporary folder; machine_file writes a file there and answers its path.
class RuntimeIdentity : public ::testing::Test {
protected:
    std::filesystem::path machine_file(const std::string& name, const std::string& content)
    {
        auto path = folder.path() / name;
        write_file(path, content);
        return path;
    }

    TempFolder folder;
};

TEST_F(RuntimeIdentity, StableForOneUserOnOneMachineAndDistinctOtherwise)
{
    const auto a = machine_file("a", kMachineAFile);
    const auto b = machine_file("b", kMachineB);
    const auto a_upper = machine_file("a-upper", "3D1219C7C4C5404AAA1F6D2A48ADFDA4");

    const auto first = load(IdentitySources {{a}, 1000});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->uid, 1000U);
    EXPECT_EQ(load(IdentitySources {{a}, 1000})->identifier, first->identifier);
    // Upper-case hex without a trailing newline gives the same identifier as the lower-case file
    // with its newline.
    EXPECT_EQ(load(IdentitySources {{a_upper}, 1000})->identifier, first->identifier);
    EXPECT_NE(load(IdentitySources {{a}, 1001})->identifier, first->identifier);
    EXPECT_NE(load(IdentitySources {{b}, 1000})->identifier, first->identifier);
}

TEST_F(RuntimeIdentity, FallsBackToTheNextSource)
{
    const auto good = machine_file("good", kMachineB);
    const auto expected = load(IdentitySources {{good}, 7});
    ASSERT_TRUE(expected);
    for (const auto& first : {folder.path() / "missing", machine_file("empty", ""),
             machine_file("garbage", "not a machine id"), folder.path()}) {
        const auto loaded = load(IdentitySources {{first, good}, 7});
        ASSERT_TRUE(loaded) << first;
        EXPECT_EQ(loaded->identifier, expected->identifier) << first;
    }
}

TEST_F(RuntimeIdentity, FailsCleanlyWithoutAMachineId)
{
    for (const auto& only : {folder.path() / "missing", machine_file("empty", "\n"),
             machine_file("long", std::string(10000, 'a')), machine_file("short", "0123456789abcdef")}) {
        const auto loaded = load(IdentitySources {{only}, 0});
        ASSERT_FALSE(loaded) << only;
        EXPECT_FALSE(loaded.error().message.empty());
    }
    EXPECT_FALSE(load(IdentitySources {{}, 0}));
}

TEST_F(RuntimeIdentity, DefaultSourcesAreConsistent)
{
    const auto first = load();
    const auto second = load();
    ASSERT_EQ(first.has_value(), second.has_value());
    if (first) {
        EXPECT_EQ(first->identifier, second->identifier);
    }
}

} // namespace
