/*
 * Maps each status kind to its label by indexing an array, so the labels must stay in the enum's
 * order.
 */
#include "sync/sync_status.hpp"

#include <array>

namespace device_sync {

std::string_view status_label(SyncStatusKind kind)
{
    static constexpr std::array<std::string_view, 5> labels {
        "Unavailable",
        "Ready",
        "Pairing…",
        "Syncing…",
        "Needs attention",
    };
    return labels[static_cast<std::size_t>(kind)];
}

} // namespace device_sync
