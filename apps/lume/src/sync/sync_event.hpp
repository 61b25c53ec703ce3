#pragma once

#include "sync/sync_snapshot.hpp"
#include "sync/sync_status.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace device_sync {

// Events from the sync worker to the application: a new status, the data merged from every
// device in one sync pass, or a request for a fresh snapshot of the library when the worker
// is due to sync again (it cannot read the library itself).
struct SyncEvent {
    struct Status {
        SyncStatus status;
        friend bool operator==(const Status&, const Status&) = default;
    };
    // One batch of what a pass hands to the library; a pass sends its whole pull as one or more
    // batches, numbered on (`pass`). The application answers each with `SyncCommand::Stored`
    // once it knows what it stored; until then the worker does not remember it as taken.
    struct Pulled {
        SyncSnapshot snapshot;
        std::uint64_t pass = 0;
        friend bool operator==(const Pulled&, const Pulled&) = default;
    };

    struct SnapshotWanted {
        friend bool operator==(const SnapshotWanted&, const SnapshotWanted&) = default;
    };

    // The answer to a command that asked for one: done, or why not (a sentence for people).
    struct Answered {
        std::uint64_t request = 0;
        std::optional<std::string> error;
        friend bool operator==(const Answered&, const Answered&) = default;
    };

    std::variant<Status, Pulled, SnapshotWanted, Answered> value;

    friend bool operator==(const SyncEvent&, const SyncEvent&) = default;
};

} // namespace device_sync
