#pragma once

#include "orvo/runtime/channel/receiver.hpp"
#include "orvo/runtime/channel/sender.hpp"
#include "sync/peer_record.hpp"
#include "sync/sync_command.hpp"
#include "sync/sync_event.hpp"
#include "sync/sync_status.hpp"
#include "sync/sync_transport.hpp"
#include "sync/worker_clock.hpp"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace device_sync {

// How long the command channel may stay silent before the worker asks for a fresh snapshot
// and syncs again (only once the application has asked for one sync).
inline constexpr std::chrono::seconds resync_interval {300};
// How soon a device list that could not be saved is tried again.
inline constexpr std::chrono::seconds kStoreRetryInterval {2};
// While the application takes in what a pass handed to it, how often the worker tells how much
// is still to come, and how often it saves what was taken so far.
inline constexpr std::chrono::milliseconds kImportProgressInterval {250};
inline constexpr std::chrono::seconds kImportMemorySaveInterval {2};
// The most devices the peer store keeps that are not revoked.
inline constexpr std::size_t max_live_peers = 64;

// The body of the "lume-grayjay-sync" thread. Loads and restores the peer store, then carries
// out commands one after another until `Shutdown`, until the command channel closes or until
// `stop` is requested. Owns the transport, the peer list and its copy of the peer store file,
// which another window may change: while it waits it looks at the file about every
// `kWorkerLookInterval`, takes in what the other window saved and has the transport follow
// (a device approved there is restored, one revoked or declined there is forgotten); a save
// that failed is tried again every `kStoreRetryInterval` until it works. Talks to the
// application only through the two channels and never waits on the event channel. Returns
// when the worker ends.
void run_worker(orvo::channel::Receiver<SyncCommand> commands, orvo::channel::Sender<SyncEvent> events,
    std::filesystem::path peer_store_path, std::string local_key, std::unique_ptr<SyncTransport> transport,
    std::unique_ptr<WorkerClock> clock = std::make_unique<SystemWorkerClock>(), std::stop_token stop = {});

// Sends `status`; a handle that is gone is ignored.
void send_status(orvo::channel::Sender<SyncEvent>& events, SyncStatus status);

// Sends a status with a copy of `peers` and the local key; a handle that is gone is ignored.
void send_status(orvo::channel::Sender<SyncEvent>& events, SyncStatusKind kind, std::string message,
    const std::string& local_key, const std::vector<PeerRecord>& peers);

} // namespace device_sync
