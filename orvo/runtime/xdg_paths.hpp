#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// Lookup of the user's base directories. These read the environment, which is
// safe from any thread as long as nothing modifies the environment meanwhile.
namespace orvo::xdg_paths {

// The directory named by the environment variable `name` when it is set to an
// absolute path. Empty and relative values are ignored, as the XDG base
// directory rules require.
[[nodiscard]] std::optional<std::filesystem::path> env_dir(std::string_view name);

// The user's home directory from HOME, when that is an absolute path.
[[nodiscard]] std::optional<std::filesystem::path> home_dir();

// XDG_DATA_HOME, else $HOME/.local/share; none when neither is usable.
[[nodiscard]] std::optional<std::filesystem::path> data_local_dir();

// XDG_STATE_HOME, else $HOME/.local/state; none when neither is usable.
[[nodiscard]] std::optional<std::filesystem::path> state_dir();

// XDG_CACHE_HOME, else $HOME/.cache; none when neither is usable.
[[nodiscard]] std::optional<std::filesystem::path> cache_dir();

// TMPDIR when it is an absolute path, else /tmp. The directory is shared with
// other users: never write private files there.
[[nodiscard]] std::filesystem::path temp_dir();

} // namespace orvo::xdg_paths
