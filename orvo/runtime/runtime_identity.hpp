#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

// The identity of the operating-system user on this machine. The project builds
// with strict ISO C++, where the legacy `unix` macro is not defined, so the
// namespace name below is safe.
namespace orvo::runtime_identity {

struct HostIdentity {
    // Stable for one user on one machine; reveals neither the machine id nor the
    // user id on its own.
    std::array<std::uint8_t, 32> identifier {};
    uid_t uid = 0;
};

struct IdentityError {
    std::string message;
};

namespace unix {

// Where the machine id is looked for, in order, and for which user.
struct IdentitySources {
    std::vector<std::filesystem::path> machine_id_paths;
    uid_t uid = 0;
};

// The standard sources: /etc/machine-id, then /var/lib/dbus/machine-id, for the
// effective user.
[[nodiscard]] IdentitySources default_sources();

// The identity of the effective user. Fails when no machine id can be read or
// the one found is not 32 hexadecimal digits. Thread-safe.
[[nodiscard]] std::expected<HostIdentity, IdentityError> load();
[[nodiscard]] std::expected<HostIdentity, IdentityError> load(const IdentitySources& sources);

} // namespace unix
} // namespace orvo::runtime_identity
