/*
 * Checks where the XDG helpers put the data, state, cache and temporary folders for given
 * environment values. ScopedEnvironment sets the variables for a block and restores them when it
 * ends, so each case and each test starts from the process's own environment.
 */
#include "orvo/runtime/xdg_paths.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace {

namespace xdg = orvo::xdg_paths;
using Path = std::optional<std::filesystem::path>;

// Sets the variables for one test and puts the previous values back afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            // An unset variable is saved as nullopt, so the destructor unsets it rather than
            // setting it to an empty string.
            saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
            set(name, value);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : saved_) {
            set(name.c_str(), value ? value->c_str() : nullptr);
        }
    }

private:
    static void set(const char* name, const char* value)
    {
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }

    std::map<std::string, std::optional<std::string>> saved_;
};

struct DirectoryCase {
    const char* xdg_value;
    const char* home;
    Path expected_data;
    Path expected_state;
    Path expected_cache;
};

TEST(XdgPaths, DataStateAndCacheDirectories)
{
    // Each case sets all three XDG variables to the same value. An empty or relative XDG value is
    // ignored in favour of HOME. With no XDG value and no usable HOME, every directory is absent;
    // a HOME that is not absolute counts as unusable.
    const DirectoryCase cases[] = {
        {"/xdg", "/home/u", "/xdg", "/xdg", "/xdg"},
        {nullptr, "/home/u", "/home/u/.local/share", "/home/u/.local/state", "/home/u/.cache"},
        {"", "/home/u", "/home/u/.local/share", "/home/u/.local/state", "/home/u/.cache"},
        {"relative/dir", "/home/u", "/home/u/.local/share", "/home/u/.local/state", "/home/u/.cache"},
        {"/xdg", nullptr, "/xdg", "/xdg", "/xdg"},
        {nullptr, nullptr, std::nullopt, std::nullopt, std::nullopt},
        {nullptr, "not-absolute", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // Built inside the loop, so each case's variables are restored before the next case sets
        // its own.
        const ScopedEnvironment env {{"XDG_DATA_HOME", c.xdg_value}, {"XDG_STATE_HOME", c.xdg_value},
            {"XDG_CACHE_HOME", c.xdg_value}, {"HOME", c.home}};
        const std::string label = std::string("XDG=") + (c.xdg_value ? c.xdg_value : "(unset)")
            + " HOME=" + (c.home ? c.home : "(unset)");
        EXPECT_EQ(xdg::data_local_dir(), c.expected_data) << label;
        EXPECT_EQ(xdg::state_dir(), c.expected_state) << label;
        EXPECT_EQ(xdg::cache_dir(), c.expected_cache) << label;
    }
}

TEST(XdgPaths, EnvDirReadsOnlyAbsolutePaths)
{
    const ScopedEnvironment env {
        {"ORVO_TEST_DIR_A", "/var/x"}, {"ORVO_TEST_DIR_B", "x"}, {"ORVO_TEST_DIR_C", nullptr}};
    EXPECT_EQ(xdg::env_dir("ORVO_TEST_DIR_A"), Path("/var/x"));
    EXPECT_EQ(xdg::env_dir("ORVO_TEST_DIR_B"), std::nullopt);
    EXPECT_EQ(xdg::env_dir("ORVO_TEST_DIR_C"), std::nullopt);
}

TEST(XdgPaths, TempDirFallsBackToTmp)
{
    {
        const ScopedEnvironment env {{"TMPDIR", "/scratch"}};
        // The inner scope ends before the second ScopedEnvironment, so TMPDIR is first restored
        // and then unset for the fallback check.
        EXPECT_EQ(xdg::temp_dir(), std::filesystem::path("/scratch"));
    }
    const ScopedEnvironment env {{"TMPDIR", nullptr}};
    EXPECT_EQ(xdg::temp_dir(), std::filesystem::path("/tmp"));
}

} // namespace
