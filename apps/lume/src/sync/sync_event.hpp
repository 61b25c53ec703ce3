#pragma once

#include "sync/sync_snapshot.hpp"
#include "sync/sync_status.hpp"

#include <variant>

namespace device_sync {

// Events from the sync worker to the application: a new status, or the data merged from every
// device in one sync pass.
struct SyncEvent {
    struct Status {
        SyncStatus status;
        friend bool operator==(const Status&, const Status&) = default;
    };
    struct Pulled {
        SyncSnapshot snapshot;
        friend bool operator==(const Pulled&, const Pulled&) = default;
    };

    std::variant<Status, Pulled> value;

    friend bool operator==(const SyncEvent&, const SyncEvent&) = default;
};

} // namespace device_sync
