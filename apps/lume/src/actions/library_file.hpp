#pragma once

#include "orvo/actions/action_host.hpp"

#include <filesystem>

namespace actions {

// The shared library document under a data folder: "orvo/lume/library.automerge".
[[nodiscard]] std::filesystem::path library_document_path(const std::filesystem::path& data_dir);

// The action host on the library document under `data_dir`.
[[nodiscard]] orvo::actions::ActionHost open_library_host_in(const std::filesystem::path& data_dir);

// The action host on the library document of the user's data folder (XDG_DATA_HOME, else
// ~/.local/share); in memory when there is none.
[[nodiscard]] orvo::actions::ActionHost open_library_host();

} // namespace actions
