/*
 * Holds the interface side of a device-sync worker: a command sender, an event receiver, the last
 * status shown, and the text buffer where an invite is typed. Pair, approve, revoke and shutdown
 * commands all go out through one `send` path, which refuses when the handle has no sender; the
 * unavailable and sample handles have none. `poll_events` drains the receiver and folds status
 * changes into the held status. Moves empty the source's channel ends. Destruction and
 * move-assignment first send a shutdown command to the worker the handle was holding.
 */
#include "screens/device_sync_handle.hpp"

#include "orvo/runtime/channel/channel.hpp"

#include <algorithm>
#include <chrono>

namespace screens {
namespace {

// Strips leading and trailing whitespace: "  abc\n" gives "abc", and an empty or all-whitespace
// text gives "".
std::string trimmed(std::string_view text)
{
    constexpr std::string_view space = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(space);
    return std::string(text.substr(first, last - first + 1));
}

std::int64_t now_seconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Builds a peer for the sample handle, with its public key equal to its id. A pending peer has no
// approval or sync times. An approved one was approved 86,400 s (one day) ago and last synced 720
// s (12 minutes) ago, which matches the sample's status message.
device_sync::PeerRecord demo_peer(std::string id, std::string name, bool pending)
{
    device_sync::PeerRecord peer;
    peer.id = std::move(id);
    peer.name = std::move(name);
    peer.descriptor.public_key = peer.id;
    peer.descriptor.addresses = {"192.168.1.24"};
    peer.descriptor.port = 12315;
    peer.pending_approval = pending;
    if (!pending) {
        peer.approved_at = now_seconds() - 86'400;
        peer.last_sync_at = now_seconds() - 720;
    }
    return peer;
}

} // namespace

DeviceSyncHandle::DeviceSyncHandle(orvo::channel::Sender<device_sync::SyncCommand> commands,
    orvo::channel::Receiver<device_sync::SyncEvent> events, device_sync::SyncStatus status)
    : commands_(std::move(commands))
    , events_(std::move(events))
    , status_(std::move(status))
    , invite_(std::make_shared<orvo_ui::local_state::TextBuffer>())
    , available_(true)
{ }

// A handle built this way has no channel ends, so every send returns false and polling yields
// nothing. `available` only sets what the handle reports; it does not depend on any worker.
DeviceSyncHandle::DeviceSyncHandle(device_sync::SyncStatus status, bool available)
    : status_(std::move(status))
    , invite_(std::make_shared<orvo_ui::local_state::TextBuffer>())
    , available_(available)
{ }

DeviceSyncHandle DeviceSyncHandle::unavailable()
{
    return unavailable_because(std::string(kSyncUnavailableMessage));
}

DeviceSyncHandle DeviceSyncHandle::unavailable_because(std::string message)
{
    device_sync::SyncStatus status;
    status.message = std::move(message);
    status.kind = device_sync::SyncStatusKind::Unavailable;
    return DeviceSyncHandle(std::move(status), false);
}

DeviceSyncHandle DeviceSyncHandle::sample()
{
    device_sync::SyncStatus status;
    status.message = "Paired with 2 devices. Last sync 12 minutes ago.";
    status.local_key = "pJ3kV9xQ2mT7wL5nR8sB4cF6hD1gY0zA3eU7iO9qW2k=";
    status.kind = device_sync::SyncStatusKind::Ready;
    status.peers.push_back(demo_peer("Xb7mQ2kL9pR4tV8wZ1nC5fH3jD6gS0aE2uY7iO4qW9e=", "Pixel 8 · Grayjay", false));
    status.peers.push_back(demo_peer("Mn4cT8vB2xK6pL0qR3sW7yF1hJ5gD9aE8uI2oZ6tQ4r=", "Living-room tablet", true));
    // The sample has no worker behind it; it is shown as available so that its controls
    // render as they do in the live application, and every send is refused.
    return DeviceSyncHandle(std::move(status), true);
}

DeviceSyncHandle::DeviceSyncHandle(DeviceSyncHandle&& other) noexcept
    : commands_(std::move(other.commands_))
    , events_(std::move(other.events_))
    , status_(std::move(other.status_))
    , invite_(std::move(other.invite_))
    , available_(other.available_)
{
    // A moved-from optional still holds its moved-from end; empty it so that the other
    // handle's destructor sends nothing.
    other.commands_.reset();
    other.events_.reset();
}

DeviceSyncHandle& DeviceSyncHandle::operator=(DeviceSyncHandle&& other) noexcept
{
    // The self-check stops a handle from shutting down its own worker and then moving from itself.
    // Before the handle takes the other handle's channels, the worker it held is told to shut
    // down, as the destructor would.
    if (this != &other) {
        shutdown();
        commands_ = std::move(other.commands_);
        other.commands_.reset();
        events_ = std::move(other.events_);
        other.events_.reset();
        status_ = std::move(other.status_);
        invite_ = std::move(other.invite_);
        available_ = other.available_;
    }
    return *this;
}

DeviceSyncHandle::~DeviceSyncHandle()
{
    shutdown();
}

bool DeviceSyncHandle::send(device_sync::SyncCommand command)
{
    // Without a command sender nothing is sent and false is returned.
    if (!commands_) {
        return false;
    }
    return commands_->try_send(std::move(command)).has_value();
}

bool DeviceSyncHandle::pair(std::string invite)
{
    // An empty invite is refused without reaching the worker. The ids passed to approve and revoke
    // are not checked here.
    if (invite.empty()) {
        return false;
    }
    return send(device_sync::SyncCommand {device_sync::SyncCommand::Pair {std::move(invite)}});
}

bool DeviceSyncHandle::approve(std::string peer_id)
{
    return send(device_sync::SyncCommand {device_sync::SyncCommand::Approve {std::move(peer_id)}});
}

bool DeviceSyncHandle::revoke(std::string peer_id)
{
    return send(device_sync::SyncCommand {device_sync::SyncCommand::Revoke {std::move(peer_id)}});
}

std::string DeviceSyncHandle::take_invite()
{
    // The field is cleared before trimming. Trimming keeps surrounding whitespace out of `pair`,
    // so its empty check also refuses an invite that was all whitespace.
    std::string text = invite_->get();
    invite_->set({});
    std::string result = trimmed(text);
    // Overwrite the copy we held before it is freed; the invite carries pairing secrets.
    std::fill(text.begin(), text.end(), '\0');
    return result;
}

DeviceSyncHandle::Polled DeviceSyncHandle::poll_events()
{
    Polled polled;
    if (!events_) {
        return polled;
    }
    // Drains every event waiting now. A status equal to the held one is dropped, so `changed` is
    // set only on a real difference. Every pulled snapshot is kept in arrival order. Any other
    // event only sets `snapshot_wanted`, so several such events fold into one flag.
    while (auto event = events_->try_recv()) {
        if (auto* status = std::get_if<device_sync::SyncEvent::Status>(&event->value)) {
            if (status->status != status_) {
                status_ = std::move(status->status);
                polled.changed = true;
            }
        } else if (auto* pulled = std::get_if<device_sync::SyncEvent::Pulled>(&event->value)) {
            polled.pulled.push_back(std::move(pulled->snapshot));
        } else {
            polled.snapshot_wanted = true;
        }
    }
    return polled;
}

void DeviceSyncHandle::set_wake(std::function<void()> wake)
{
    // With no receiver, the wake callback is dropped.
    if (events_) {
        events_->set_wake(std::move(wake));
    }
}

void DeviceSyncHandle::shutdown()
{
    // The send result is ignored: nothing is done if the worker cannot take the shutdown command.
    if (commands_) {
        static_cast<void>(commands_->try_send(device_sync::SyncCommand {device_sync::SyncCommand::Shutdown {}}));
    }
}

} // namespace screens
