/*
 * This is the window-side handle to the device-sync worker thread. `start` creates a bounded
 * command channel and an unbounded event channel. It spawns the worker, which derives the device
 * key from the secret broker, builds the transport and runs run_worker. The handle queues commands
 * with try_send and drains events in poll_events. revoke_and_wait blocks for its own Answered
 * event and stashes every other event in `held_` for the next poll. Handles built without a
 * worker, the unavailable and sample ones, refuse every send.
 */
#include "sync_handle/device_sync_handle.hpp"

#include "orvo/base/text.hpp"
#include "orvo/crypto/sha256.hpp"
#include "orvo/crypto/wipe.hpp"
#include "orvo/runtime/channel/channel.hpp"
#include "orvo/runtime/wall_clock.hpp"
#include "orvo/runtime/xdg_paths.hpp"
#include "sync/peer_store.hpp"
#include "sync/sync_worker.hpp"
#include "sync/transport/grayjay_transport.hpp"

#include <algorithm>
#include <cstring>

namespace device_sync {
namespace {

// Builds a peer with one address and a fixed port, for the sample handle only.
device_sync::PeerRecord demo_peer(std::string id, std::string name, std::string key, std::string address)
{
    PeerRecord peer;
    peer.id = std::move(id);
    peer.name = std::move(name);
    peer.descriptor.public_key = std::move(key);
    peer.descriptor.addresses = {std::move(address)};
    peer.descriptor.port = 12315;
    return peer;
}

constexpr std::string_view key_label = "qaxe.mirn.holvent-drass-pikow-k4z";
constexpr std::size_t min_secret_bytes = 16;

} // namespace

// Returns the SHA-256 of the label, a zero byte and the secret, so the result is 32 bytes. The
// input buffer and the digest array are both cleared once the result is copied out. The caller
// owns the returned material. With an empty secret, only the label and the zero byte are hashed,
// and the copy is skipped.
std::vector<std::uint8_t> device_key_material(std::span<const std::uint8_t> secret)
{
    // The label, its terminating zero byte, then the secret.
    std::vector<std::uint8_t> input(key_label.size() + 1 + secret.size(), 0);
    std::memcpy(input.data(), key_label.data(), key_label.size());
    if (!secret.empty()) {
        std::memcpy(input.data() + key_label.size() + 1, secret.data(), secret.size());
    }
    auto digest = orvo::crypto::sha256(input);
    orvo::crypto::wipe(input);
    std::vector<std::uint8_t> material(digest.begin(), digest.end());
    std::ranges::fill(digest, std::uint8_t {0});
    return material;
}

namespace {

// The device's key pair from the secret broker, and the transport built on it.
std::expected<std::pair<std::string, std::unique_ptr<SyncTransport>>, SyncError> prepare_transport(
    std::string_view device_name, const DeviceSyncSetup& setup, const std::stop_token& stop)
{
    // Every failure to get key material is reported as a device_key error.
    if (!setup.secret) {
        return std::unexpected(SyncError::device_key("no secret broker is available"));
    }
    auto secret = setup.secret(device_name, stop);
    if (!secret) {
        return std::unexpected(SyncError::device_key(secret.error()));
    }
    // A secret shorter than 16 bytes is refused before anything is derived from it.
    if (secret->size() < min_secret_bytes) {
        return std::unexpected(
            SyncError::device_key("host secret broker returned insufficient key material"));
    }
    auto material = device_key_material(secret->bytes());
    *secret = orvo::crypto::SecretBytes {};
    // The material is wiped whether or not the key pair could be made.
    auto keys = device_keypair(material);
    orvo::crypto::wipe(material);
    if (!keys) {
        return std::unexpected(keys.error());
    }
    // The public key text is taken before the keys are moved into the transport.
    std::string local_key = keys->public_key_base64();
    // A `make_transport` hook in the setup replaces the default transport.
    std::unique_ptr<SyncTransport> transport = setup.make_transport
        ? setup.make_transport(std::move(*keys), std::string(device_name))
        : std::make_unique<transport::GrayjayTransport>(std::move(*keys), std::string(device_name));
    return std::pair {std::move(local_key), std::move(transport)};
}

} // namespace

DeviceSyncHandle DeviceSyncHandle::start(std::string_view device_name, DeviceSyncSetup setup)
{
    // Without a state directory from the setup or the XDG lookup, the handle starts with no worker
    // at all.
    auto state = setup.state_dir ? setup.state_dir : orvo::xdg_paths::state_dir();
    if (!state) {
        return unavailable_with_error(
            SyncError::peer_store("no private state directory is available").to_string());
    }
    auto peer_store_path = *state / peer_store_folder_name / peer_store_file_name;

    // Because the command queue is bounded, `send` returns false when it is full. Events are
    // unbounded, so the worker never waits on the window.
    auto [commands_tx, commands_rx] = orvo::channel::bounded<SyncCommand>(kSyncCommandCapacity);
    auto [events_tx, events_rx] = orvo::channel::unbounded<SyncEvent>();
    std::stop_source stop;
    // The secret broker may take long to answer (it can ask the user to unlock the keyring), so
    // the key is made on the worker thread and the window never waits for it. Until the worker
    // reports, the handle shows that it is loading; commands sent meanwhile wait in the queue.
    auto worker = orvo::spawn_worker_thread(std::string(kSyncThreadName),
        [commands = std::move(commands_rx), events = std::move(events_tx), path = std::move(peer_store_path),
            name = std::string(device_name), setup = std::move(setup), stop = stop.get_token()]() mutable {
            // If key preparation fails, the worker sends a single Unavailable status and returns
            // without running run_worker.
            auto prepared = prepare_transport(name, setup, stop);
            if (!prepared) {
                SyncStatus failed {
                    prepared.error().to_string(), {}, std::nullopt, SyncStatusKind::Unavailable};
                send_status(events, std::move(failed));
                return;
            }
            auto clock = setup.make_clock ? setup.make_clock() : std::make_unique<SystemWorkerClock>();
            run_worker(std::move(commands), std::move(events), std::move(path), std::move(prepared->first),
                std::move(prepared->second), std::move(clock), stop);
        });
    if (!worker) {
        return unavailable_with_error("Could not start the device-sync worker.");
    }

    // The first Status event read by poll_events replaces this loading status.
    SyncStatus status;
    status.message = "Loading approved devices…";
    status.kind = SyncStatusKind::Ready;
    DeviceSyncHandle handle(std::move(commands_tx), std::move(events_rx), std::move(status));
    // The thread and the stop source are attached after construction. From then on, destroying the
    // handle stops and joins the worker through ~Worker.
    handle.worker_->thread = std::move(*worker);
    handle.worker_->stop = std::move(stop);
    return handle;
}

// A handle built this way is always available and owns a worker.
DeviceSyncHandle::DeviceSyncHandle(
    orvo::channel::Sender<SyncCommand> commands, orvo::channel::Receiver<SyncEvent> events, SyncStatus status)
    : worker_(std::make_unique<Worker>(std::move(commands), std::move(events)))
    , status_(std::move(status))
    , invite_(std::make_shared<orvo_ui::local_state::TextBuffer>())
    , available_(true)
{ }

// This constructor leaves `worker_` empty, so send, poll_events and set_wake do nothing.
DeviceSyncHandle::DeviceSyncHandle(SyncStatus status, bool available)
    : status_(std::move(status))
    , invite_(std::make_shared<orvo_ui::local_state::TextBuffer>())
    , available_(available)
{ }

DeviceSyncHandle DeviceSyncHandle::unavailable()
{
    return unavailable_with_error(std::string(kSyncUnavailableMessage));
}

DeviceSyncHandle DeviceSyncHandle::unavailable_with_error(std::string message)
{
    SyncStatus status;
    status.message = std::move(message);
    status.kind = SyncStatusKind::Unavailable;
    return DeviceSyncHandle(std::move(status), false);
}

DeviceSyncHandle DeviceSyncHandle::sample()
{
    SyncStatus status;
    status.message = "Two devices are ready; one awaits your approval.";
    status.local_key = "Zt6Lk9Qv2Hs5Bp8Nw3Xr";
    status.kind = SyncStatusKind::Ready;
    auto phone = demo_peer("6A:1C:92:7E:4B:80", "Travel phone", "visual-active-key", "192.0.2.10");
    phone.approved_at = 1;
    phone.last_sync_at = orvo::runtime::unix_seconds_now() - 180;
    auto tablet = demo_peer("B5:73:0D:11:9A:CE", "Living-room tablet", "visual-pending-key", "192.0.2.11");
    tablet.pending_approval = true;
    status.peers = {std::move(phone), std::move(tablet)};
    // The sample has no worker behind it; it is shown as available so that its controls
    // render as they do in the live application, and every send is refused.
    return DeviceSyncHandle(std::move(status), true);
}

DeviceSyncHandle::Worker::Worker(
    orvo::channel::Sender<SyncCommand> commands, orvo::channel::Receiver<SyncEvent> events)
    : commands(std::move(commands))
    , events(std::move(events))
{ }

// The join result is ignored; the worker gets at most kSyncWorkerEndWait to end.
DeviceSyncHandle::Worker::~Worker()
{
    static_cast<void>(stop_within(kSyncWorkerEndWait));
}

// The stop is requested before Shutdown is queued. The queue attempt may fail on a full channel,
// and `commands` is already empty after stop_within.
void DeviceSyncHandle::Worker::shutdown()
{
    stop.request_stop();
    if (commands) {
        static_cast<void>(commands->try_send(SyncCommand {SyncCommand::Shutdown {}}));
    }
}

// A second call finds no sender and no thread, and returns true.
bool DeviceSyncHandle::Worker::stop_within(std::chrono::milliseconds limit)
{
    shutdown();
    // A full queue may not take `Shutdown`; a closed channel ends the worker all the same.
    commands.reset();
    if (!thread) {
        return true;
    }
    const bool ended = thread->join_within(limit);
    thread.reset();
    return ended;
}

// Returns false with no worker, after the worker was stopped, or when try_send refuses the
// command.
bool DeviceSyncHandle::send(SyncCommand command)
{
    if (!worker_ || !worker_->commands) {
        return false;
    }
    return worker_->commands->try_send(std::move(command)).has_value();
}

// An empty invite is refused without reaching the worker.
bool DeviceSyncHandle::pair(std::string invite)
{
    if (invite.empty()) {
        return false;
    }
    return send(SyncCommand {SyncCommand::Pair {std::move(invite)}});
}

bool DeviceSyncHandle::approve(std::string peer_id)
{
    return send(SyncCommand {SyncCommand::Approve {std::move(peer_id)}});
}

bool DeviceSyncHandle::revoke(std::string peer_id)
{
    return send(SyncCommand {SyncCommand::Revoke {std::move(peer_id)}});
}

bool DeviceSyncHandle::decline(std::string peer_id)
{
    return send(SyncCommand {SyncCommand::Decline {std::move(peer_id)}});
}

bool DeviceSyncHandle::set_aside_store()
{
    return send(SyncCommand {SyncCommand::SetAsideStore {}});
}

// The returned string is a trimmed copy, and the buffer's own text is wiped afterwards. The caller
// holds the only remaining copy.
std::string DeviceSyncHandle::take_invite()
{
    // The invite carries a pairing code: the buffer's storage is overwritten, not just emptied.
    return invite_->with_text([](std::string& text) {
        std::string result(orvo::text::trim(text, orvo::text::ascii_whitespace));
        orvo::crypto::wipe(text);
        return result;
    });
}

// A Status counts as a change only when it differs from the current one. Pulled events pile up in
// order. Repeated SnapshotWanted events collapse into one flag.
void DeviceSyncHandle::take_event(SyncEvent event, Polled& polled)
{
    if (auto* status = std::get_if<SyncEvent::Status>(&event.value)) {
        if (status->status != status_) {
            status_ = std::move(status->status);
            polled.changed = true;
        }
    } else if (auto* pulled = std::get_if<SyncEvent::Pulled>(&event.value)) {
        polled.pulled.push_back(std::move(*pulled));
    } else if (std::holds_alternative<SyncEvent::SnapshotWanted>(event.value)) {
        polled.snapshot_wanted = true;
    }
    // An answer that its caller stopped waiting for is dropped.
}

// This starts from whatever revoke_and_wait set aside, so those events are delivered here rather
// than lost. Draining never blocks.
DeviceSyncHandle::Polled DeviceSyncHandle::poll_events()
{
    Polled polled = std::exchange(held_, Polled {});
    if (!worker_) {
        return polled;
    }
    while (auto event = worker_->events.try_recv()) {
        take_event(std::move(*event), polled);
    }
    // The confirmation asked for revoking a device ends when the device is no longer approved
    // (revoked or declined in another window), and does not come back if it is approved again.
    if (polled.changed && revoke_asked_
        && std::ranges::none_of(approved_peers(status_.peers),
            [&](const PeerRecord* peer) { return peer->id == *revoke_asked_; })) {
        revoke_asked_.reset();
    }
    return polled;
}

// Each call takes a new request number, so a late answer to an earlier call never matches this
// one.
std::expected<void, std::string> DeviceSyncHandle::revoke_and_wait(
    std::string peer_id, std::chrono::milliseconds limit)
{
    const auto request = ++last_request_;
    if (!worker_ || !send(SyncCommand {SyncCommand::Revoke {std::move(peer_id), request}})) {
        return std::unexpected(std::string("Could not queue device revocation"));
    }
    const auto give_up = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= give_up) {
            return std::unexpected(std::string("Device sync did not confirm the revocation in time; the "
                                               "device list shows whether it was revoked."));
        }
        // duration_cast truncates, so the extra millisecond keeps the wait from ending before
        // `give_up`. For example, 2.7 ms left becomes 2 ms + 1 = 3 ms. A timed-out wait then loops
        // back to the `give_up` check.
        auto event = worker_->events.recv_timeout(
            std::chrono::duration_cast<std::chrono::milliseconds>(give_up - now)
            + std::chrono::milliseconds(1));
        if (!event) {
            if (event.error() == orvo::channel::RecvTimeoutError::Disconnected) {
                return std::unexpected(std::string("Device sync stopped, so the device was not revoked."));
            }
            continue;
        }
        if (auto* answered = std::get_if<SyncEvent::Answered>(&event->value);
            answered != nullptr && answered->request == request) {
            if (answered->error) {
                return std::unexpected(std::move(*answered->error));
            }
            return {};
        }
        // Everything else the worker sent meanwhile is the next poll's.
        take_event(std::move(*event), held_);
    }
}

// Has no effect on a handle without a worker.
void DeviceSyncHandle::set_wake(std::function<void()> wake)
{
    if (worker_) {
        worker_->events.set_wake(std::move(wake));
    }
}

// Asks the worker to stop without waiting for it, unlike stop_worker.
void DeviceSyncHandle::shutdown()
{
    if (worker_) {
        worker_->shutdown();
    }
}

// Returns true when there is no worker, or when it ended within `limit`.
bool DeviceSyncHandle::stop_worker(std::chrono::milliseconds limit)
{
    return !worker_ || worker_->stop_within(limit);
}

} // namespace device_sync
