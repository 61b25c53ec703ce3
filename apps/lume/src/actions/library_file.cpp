/*
 * Finds and opens the action host for the shared library document, e.g.
 * "~/.local/share/orvo/lume/library.automerge" under the XDG data folder. When the platform gives
 * no data folder, a warning is logged and an in-memory host is returned instead.
 */
#include "actions/library_file.hpp"

#include "orvo/actions/logger.hpp"
#include "orvo/runtime/xdg_paths.hpp"

namespace actions {

std::filesystem::path library_document_path(const std::filesystem::path& data_dir)
{
    return data_dir / "orvo" / "lume" / "library.automerge";
}

orvo::actions::ActionHost open_library_host_in(const std::filesystem::path& data_dir)
{
    return orvo::actions::ActionHost::open_at(library_document_path(data_dir));
}

orvo::actions::ActionHost open_library_host()
{
    auto const data_dir = orvo::xdg_paths::data_local_dir();
    if (!data_dir) {
        orvo::actions::logger()->warn(
            "no user data folder; the shared library document is kept in memory only");
        return orvo::actions::ActionHost::in_memory();
    }
    return open_library_host_in(*data_dir);
}

} // namespace actions
