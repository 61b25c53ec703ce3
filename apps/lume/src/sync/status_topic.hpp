#pragma once

#include "sync/peer_record.hpp"
#include "sync/sync_error.hpp"
#include "sync/sync_status.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace device_sync {

// What a status of the sync worker speaks of. Another window may approve, decline or revoke a
// device at any time; a status about one device or about the list as a whole is therefore
// worded from the list as it is now, every time it is sent, and never tells of a state the
// list no longer holds. Any other status (progress, a pass's outcome, an error) stands as said.
struct StatusTopic {
    struct Said {
        SyncStatusKind kind;
        std::string message;
    };
    // The state of one device, after a step taken with it here.
    struct Device {
        std::string peer_id;
    };
    // What the list as a whole allows, after `preface` when it is not empty.
    struct List {
        std::string preface;
    };
    // The outcome of a sync pass, which `devices` (the approved devices at its end, in list
    // order) had; once the approved devices are others, what the list as a whole allows.
    struct Pass {
        Said outcome;
        std::vector<std::string> devices;
    };
    // The outcome of a sync pass that could not save the device list: `now` while saves of
    // the list fail, `after` once a later try has saved it.
    struct Unsaved {
        Said now;
        std::variant<Pass, List> after;
    };
    std::variant<Said, Device, List, Pass, Unsaved> value;
};

struct WordedStatus {
    SyncStatusKind kind = SyncStatusKind::Ready;
    std::string message;

    friend bool operator==(const WordedStatus&, const WordedStatus&) = default;
};

// Whether the device list is saved: the latest save of it worked.
enum class ListSaving : std::uint8_t { Saved, Failing };

// The status for `topic` over `peers`. `unrestored` holds the approved devices whose stored
// route the transport refused, with why, in list order.
[[nodiscard]] WordedStatus word_status(const StatusTopic& topic, const std::vector<PeerRecord>& peers,
    std::span<const std::pair<std::string, SyncError>> unrestored, ListSaving saving);

} // namespace device_sync
