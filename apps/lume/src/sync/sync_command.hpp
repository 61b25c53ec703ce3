#pragma once

#include "sync/sync_snapshot.hpp"

#include <cstdint>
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
        // When not 0, the worker answers with `SyncEvent::Answered` for this request once the
        // revocation is saved, or with why it is not.
        std::uint64_t request = 0;
        friend bool operator==(const Revoke&, const Revoke&) = default;
    };
    // Turns away a device that waits for approval: its record is dropped and its route
    // forgotten, so a device paired by mistake neither stays listed nor counts toward the limit.
    struct Decline {
        std::string peer_id;
        friend bool operator==(const Decline&, const Decline&) = default;
    };
    // Renames a peer store that could not be read out of the way (nothing is deleted) and starts
    // with an empty device list.
    struct SetAsideStore {
        friend bool operator==(const SetAsideStore&, const SetAsideStore&) = default;
    };
    struct Sync {
        SyncSnapshot snapshot;
        friend bool operator==(const Sync&, const Sync&) = default;
    };
    // What the library stored of the batch `pass` handed to it (`SyncEvent::Pulled`), or of
    // every batch from `pass` to `through` when that is later: the worker remembers that part
    // as taken; the rest comes again with the next pass. Every batch is answered.
    struct Stored {
        std::uint64_t pass = 0;
        bool watches = true;
        bool channels = true;
        std::uint64_t through = 0;
        friend bool operator==(const Stored&, const Stored&) = default;
    };
    struct Shutdown {
        friend bool operator==(const Shutdown&, const Shutdown&) = default;
    };

    std::variant<Pair, Approve, Revoke, Decline, SetAsideStore, Sync, Stored, Shutdown> value;

    friend bool operator==(const SyncCommand&, const SyncCommand&) = default;
};

} // namespace device_sync
