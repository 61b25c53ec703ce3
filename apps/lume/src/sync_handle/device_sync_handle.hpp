#pragma once

#include "orvo/crypto/secret_bytes.hpp"
#include "orvo/runtime/channel/receiver.hpp"
#include "orvo/runtime/channel/sender.hpp"
#include "orvo/runtime/worker_thread.hpp"
#include "orvo/ui/local_state/text_buffer.hpp"
#include "sync/static_keypair.hpp"
#include "sync/sync_command.hpp"
#include "sync/sync_event.hpp"
#include "sync/sync_snapshot.hpp"
#include "sync/sync_status.hpp"
#include "sync/sync_transport.hpp"
#include "sync/worker_clock.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace device_sync {

inline constexpr std::size_t kSyncCommandCapacity = 8;
inline constexpr std::string_view kSyncUnavailableMessage = "Start the live app to initialize device sync.";
inline constexpr std::string_view kSyncThreadName = "lume-grayjay-sync";

inline constexpr std::chrono::milliseconds kSyncWorkerEndWait {2000};

// The desktop secret broker as device sync sees it: the application's stable secret for an
// application name, or the broker's own error text. A stop requested through the token (the
// program quits) ends the wait for the broker at once.
using SecretSource = std::function<std::expected<orvo::crypto::SecretBytes, std::string>(
    std::string_view app_name, std::stop_token stop)>;

// What `DeviceSyncHandle::start` builds its worker from; tests replace the parts that reach
// outside the process.
struct DeviceSyncSetup {
    SecretSource secret;
    // Where "orvo-lume/grayjay-peers.json" lives; the user's state folder when absent.
    std::optional<std::filesystem::path> state_dir;
    // The transport for this device's key pair and name; the Grayjay transport when empty.
    std::function<std::unique_ptr<SyncTransport>(StaticKeypair, std::string)> make_transport;
    std::function<std::unique_ptr<WorkerClock>()> make_clock;
};

// The key material of a device: SHA-256 over "qaxe.mirn.holvent-drass-pikow-k4z", one zero byte
// and the broker's secret. The same secret always gives the same key.
[[nodiscard]] std::vector<std::uint8_t> device_key_material(std::span<const std::uint8_t> secret);

// The application's side of device sync: the sync worker's event receiver and command
// sender, whether encrypted sync can run, the latest status, and the pairing-invite text
// that the settings screen's invite field edits in place. A handle without a worker
// refuses every command. Owned by the application on the UI thread; only the invite
// buffer is shared with other threads (it guards itself). Dropping the handle stops its
// worker and waits for it (see `stop_worker`).
class DeviceSyncHandle {
public:
    // The ends of a running worker's channels; used by whoever starts the worker.
    DeviceSyncHandle(orvo::channel::Sender<SyncCommand> commands, orvo::channel::Receiver<SyncEvent> events,
        SyncStatus status);

    // Starts the "lume-grayjay-sync" worker, which derives this device's key from the secret
    // broker's answer, builds the transport and serves the peer store. Never fails and never
    // waits for the broker: a failure reaches the status (kind `Unavailable`, saying why) as
    // the worker's first event, after which the worker is gone.
    [[nodiscard]] static DeviceSyncHandle start(std::string_view device_name, DeviceSyncSetup setup);

    // No worker; unavailable, with the status message "Start the live app to initialize
    // device sync.".
    [[nodiscard]] static DeviceSyncHandle unavailable();
    // No worker; unavailable with the given failure text as its status message.
    [[nodiscard]] static DeviceSyncHandle unavailable_with_error(std::string message);
    // No worker; a fixed demonstration status with two paired devices, one approved and
    // one waiting for approval.
    [[nodiscard]] static DeviceSyncHandle sample();

    // A moved-from handle has no worker; a handle that takes another's stops its own worker
    // first (see `stop_worker`).
    DeviceSyncHandle(DeviceSyncHandle&& other) noexcept = default;
    DeviceSyncHandle& operator=(DeviceSyncHandle&& other) noexcept = default;
    DeviceSyncHandle(const DeviceSyncHandle&) = delete;
    DeviceSyncHandle& operator=(const DeviceSyncHandle&) = delete;
    ~DeviceSyncHandle() = default;

    // Whether encrypted sync can run: a worker exists (or the demonstration stands in for one)
    // and has not reported that it is unavailable.
    [[nodiscard]] bool available() const { return available_ && status_.kind != SyncStatusKind::Unavailable; }
    [[nodiscard]] const SyncStatus& status() const { return status_; }
    [[nodiscard]] const orvo_ui::local_state::SharedTextBuffer& invite() const { return invite_; }
    // The device whose revocation the settings page asks the user to confirm, if any.
    [[nodiscard]] const std::optional<std::string>& revoke_asked() const { return revoke_asked_; }
    void set_revoke_asked(std::optional<std::string> peer_id) { revoke_asked_ = std::move(peer_id); }

    // Queues the command without waiting; false (the command dropped) without a worker or
    // when the queue is full.
    bool send(SyncCommand command);
    // False for an empty invite; otherwise sends `Pair` with it.
    bool pair(std::string invite);
    bool approve(std::string peer_id);
    bool revoke(std::string peer_id);
    bool decline(std::string peer_id);
    // Asks the worker to keep an unreadable peer store under another name and start afresh.
    bool set_aside_store();
    // The invite text, trimmed; the buffer's storage is overwritten with zeros and left empty.
    [[nodiscard]] std::string take_invite();

    struct Polled {
        bool changed = false; // the status changed
        std::vector<SyncEvent::Pulled> pulled; // in arrival order
        bool snapshot_wanted = false; // the worker is due to sync again: send it a fresh `Sync`
    };
    // Takes every waiting event without blocking.
    [[nodiscard]] Polled poll_events();
    // Revokes the device and waits, at most `limit`, until the worker has saved the revocation:
    // for a caller that must hear whether it was done. Answers why not, in a sentence, when
    // the worker could not save it, knows no such device, or did not answer in time. What the
    // worker sent meanwhile is kept for the next `poll_events`. UI thread; blocks it.
    [[nodiscard]] std::expected<void, std::string> revoke_and_wait(
        std::string peer_id, std::chrono::milliseconds limit);

    // Calls `wake` from the worker's thread whenever it sends an event (see
    // Receiver::set_wake). No effect without a worker.
    void set_wake(std::function<void()> wake);

    // Sends `Shutdown` and requests a stop, which also ends a wait for the secret broker.
    void shutdown();
    // Shuts the worker down, closes its command channel and waits up to `limit` for its thread
    // to end; answers whether it ended (true without a worker). One still busy with a device
    // (every step of which the transport bounds) is left to end on its own. Also run, with
    // `kSyncWorkerEndWait`, when the handle is dropped.
    bool stop_worker(std::chrono::milliseconds limit);

private:
    DeviceSyncHandle(SyncStatus status, bool available);
    void take_event(SyncEvent event, Polled& polled);

    // The ends of a running worker: its channels, its thread and what stops it. Dropping them
    // stops the worker, waiting up to `kSyncWorkerEndWait`.
    struct Worker {
        Worker(orvo::channel::Sender<SyncCommand> commands, orvo::channel::Receiver<SyncEvent> events);
        Worker(const Worker&) = delete;
        Worker& operator=(const Worker&) = delete;
        ~Worker();

        void shutdown();
        bool stop_within(std::chrono::milliseconds limit);

        std::optional<orvo::channel::Sender<SyncCommand>> commands; // none once stopped
        orvo::channel::Receiver<SyncEvent> events;
        std::shared_ptr<orvo::WorkerThread> thread;
        std::stop_source stop {std::nostopstate};
    };

    // None without a worker; moving the handle moves it, leaving none behind.
    std::unique_ptr<Worker> worker_;
    SyncStatus status_;
    orvo_ui::local_state::SharedTextBuffer invite_;
    std::optional<std::string> revoke_asked_;
    bool available_ = false;
    // What arrived while `revoke_and_wait` waited, for the next poll.
    Polled held_;
    std::uint64_t last_request_ = 0;
};

} // namespace device_sync
