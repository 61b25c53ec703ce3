#pragma once

#include "sync/sync_error.hpp"
#include "sync/sync_snapshot.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace device_sync {

// How much of a device's data one pull brought.
enum class PullCompleteness : std::uint8_t {
    Complete, // the subscriptions arrived and nothing cut the exchange short
    Partial, // some data arrived, but not all of it: `snapshot` holds what did
    Nothing,
};

// What a pull received, and whether that is everything the device meant to send.
struct PullResult {
    SyncSnapshot snapshot;
    bool subscriptions_received = false;
    bool history_received = false;
    // Why the collection ended before the device was done: a broken or undecryptable frame, a
    // protocol fault, or the window closing while a message was still arriving.
    std::optional<SyncError> cut_short;
    // Why the watch history the device sent could not be read; what it held is not in
    // `snapshot`.
    std::optional<std::string> history_error;

    [[nodiscard]] PullCompleteness completeness() const
    {
        if (subscriptions_received && !cut_short && !history_error)
            return PullCompleteness::Complete;
        if (subscriptions_received || history_received || history_error)
            return PullCompleteness::Partial;
        return PullCompleteness::Nothing;
    }

    friend bool operator==(const PullResult&, const PullResult&) = default;
};

} // namespace device_sync
