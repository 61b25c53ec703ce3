#pragma once

#include "sync/sync_snapshot.hpp"

#include <string>
#include <variant>

namespace device_sync {

// Commands from the application to the sync worker, moved over the command channel.
struct SyncCommand {
    struct Pair {
        std::string invite; // wiped by the worker once read
        friend bool operator==(const Pair&, const Pair&) = default;
    };
    struct Approve {
        std::string peer_id;
        friend bool operator==(const Approve&, const Approve&) = default;
    };
    struct Revoke {
        std::string peer_id;
        friend bool operator==(const Revoke&, const Revoke&) = default;
    };
    struct Sync {
        SyncSnapshot snapshot;
        friend bool operator==(const Sync&, const Sync&) = default;
    };
    struct Shutdown {
        friend bool operator==(const Shutdown&, const Shutdown&) = default;
    };

    std::variant<Pair, Approve, Revoke, Sync, Shutdown> value;

    friend bool operator==(const SyncCommand&, const SyncCommand&) = default;
};

} // namespace device_sync
