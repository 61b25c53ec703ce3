/*
 * Resolves the user's base directories from the environment. Each lookup first tries its own
 * variable through env_dir, which accepts only a non-empty absolute path. It then falls back to a
 * fixed subpath of HOME, and yields none when both fail.
 */
#include "orvo/runtime/xdg_paths.hpp"

#include <cstdlib>
#include <string>

namespace orvo::xdg_paths {

std::optional<std::filesystem::path> env_dir(std::string_view name)
{
    // The string_view is copied into a std::string because getenv needs a NUL-terminated name.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    std::filesystem::path path(value);
    if (!path.is_absolute()) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::filesystem::path> home_dir()
{
    return env_dir("HOME");
}

std::optional<std::filesystem::path> data_local_dir()
{
    if (auto dir = env_dir("XDG_DATA_HOME")) {
        return dir;
    }
    if (auto home = home_dir()) {
        return *home / ".local" / "share";
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> state_dir()
{
    if (auto dir = env_dir("XDG_STATE_HOME")) {
        return dir;
    }
    if (auto home = home_dir()) {
        return *home / ".local" / "state";
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> cache_dir()
{
    if (auto dir = env_dir("XDG_CACHE_HOME")) {
        return dir;
    }
    if (auto home = home_dir()) {
        return *home / ".cache";
    }
    return std::nullopt;
}

std::filesystem::path temp_dir()
{
    // Unlike the other lookups this one never fails: an unset or relative TMPDIR such as "tmp"
    // gives /tmp.
    return env_dir("TMPDIR").value_or("/tmp");
}

} // namespace orvo::xdg_paths
