#pragma once

#include "orvo/runtime/runtime_identity.hpp"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace history_store {

// Where the owner identity comes from. `system()` gives the real sources; tests replace them.
struct OwnerIdentitySources {
    std::function<
        std::expected<orvo::runtime_identity::HostIdentity, orvo::runtime_identity::IdentityError>()>
        load_host_identity;
    // The user's local data directory; none when it cannot be determined.
    std::optional<std::filesystem::path> local_data_dir;
    // Reads an environment variable; none when it is unset.
    std::function<std::optional<std::string>(std::string_view)> environment;

    [[nodiscard]] static OwnerIdentitySources system();
};

// "history-owner" in "orvo" / "lume" under the local data directory.
[[nodiscard]] std::filesystem::path owner_id_file(const std::filesystem::path& local_data_dir);

// The id ("user:...") under which this operating-system user's history is kept.
//
// From the host identity when there is one. Otherwise from the owner-id file, which is created
// (exclusively, owner-only, in an owner-only folder) with a new random id when it is missing or
// does not hold an id. Without a local data directory the new id is kept for this run only, since
// a shared temporary directory is no place for it. When the file cannot be written the id is
// derived from the user and host names, or is random when both are unknown. Never fails. Call it
// from one thread at a time within a process; separate processes are kept apart by a lock.
[[nodiscard]] std::string owner_identity();
[[nodiscard]] std::string owner_identity(const OwnerIdentitySources& sources);

// The owner id, and what the user is to be told about how it was found: set when the owner-id
// file was damaged (kept beside itself), or missing while history files are there. The id is
// then taken back from the history files' entries where one of them names an id whose history
// file it is (the newest such file wins); only when none does is a new id made.
struct OwnerIdentity {
    std::string id;
    std::optional<std::string> notice;
};
[[nodiscard]] OwnerIdentity resolve_owner_identity();
[[nodiscard]] OwnerIdentity resolve_owner_identity(const OwnerIdentitySources& sources);

} // namespace history_store
