#include "sync/sync_worker.hpp"

#include "orvo/base/try.hpp"
#include "orvo/runtime/named_thread.hpp"
#include "sync/device_exchange.hpp"
#include "sync/device_memory.hpp"
#include "sync/peer_store.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace device_sync {
namespace {

constexpr std::size_t name_key_chars = 8;

bool is_approved(const PeerRecord& peer)
{
    return !peer.revoked_at && !peer.pending_approval;
}

// "Grayjay " and the first eight characters of the id. Ids are base64 texts; a longer UTF-8
// character is never cut in the middle.
std::string default_peer_name(std::string_view id)
{
    std::size_t end = 0;
    for (std::size_t chars = 0; end < id.size() && chars < name_key_chars; ++chars) {
        ++end;
        while (end < id.size() && (static_cast<unsigned char>(id[end]) & 0xC0) == 0x80)
            ++end;
    }
    return fmt::format("Grayjay {}", id.substr(0, end));
}

void wipe(std::string& text)
{
    std::fill(text.data(), text.data() + text.capacity(), '\0');
    text.clear();
}

class SyncWorker {
public:
    SyncWorker(orvo::channel::Sender<SyncEvent> events, std::filesystem::path peer_store_path,
        std::string local_key, std::unique_ptr<SyncTransport> transport, std::unique_ptr<WorkerClock> clock)
        : events_(std::move(events))
        , peer_store_path_(std::move(peer_store_path))
        , local_key_(std::move(local_key))
        , transport_(std::move(transport))
        , clock_(std::move(clock))
    { }

    // Loads and restores the peer store. A store that cannot be read keeps the worker waiting
    // for the user to set it aside.
    void start();
    void serve(orvo::channel::Receiver<SyncCommand>& commands);

private:
    void report(SyncStatusKind kind, std::string message)
    {
        send_status(events_, kind, std::move(message), local_key_, peers_);
    }
    void report_error(const SyncError& error) { report(SyncStatusKind::NeedsAttention, error.to_string()); }
    void send_event(SyncEvent event) { static_cast<void>(events_.send(std::move(event))); }

    // Carries out one command; false for `Shutdown`. `Sync` is handled by the caller.
    bool handle(SyncCommand& command);
    // Runs a pass with every approved device side by side while serving the commands that
    // arrive meanwhile. Returns a `Sync` that arrived during the pass, to run next, and whether
    // the worker is to end.
    struct PassEnd {
        std::optional<SyncSnapshot> next;
        bool stop = false;
    };
    PassEnd sync_pass(const SyncSnapshot& local, orvo::channel::Receiver<SyncCommand>& commands);
    void report_unreadable_store();
    void set_aside_store();
    std::expected<void, SyncError> pair(std::string_view invite);
    std::expected<bool, SyncError> decline(const std::string& peer_id);
    std::expected<bool, SyncError> approve(const std::string& peer_id);
    std::expected<bool, SyncError> revoke(const std::string& peer_id);
    // Saves the list after merging in what another window saved since; `peers` becomes the
    // list as written.
    std::expected<void, SyncError> save(std::vector<PeerRecord>& peers)
    {
        return save_peer_store_merging(peer_store_path_, stored_, peers);
    }

    orvo::channel::Sender<SyncEvent> events_;
    std::filesystem::path peer_store_path_;
    std::string local_key_;
    std::unique_ptr<SyncTransport> transport_;
    std::unique_ptr<WorkerClock> clock_;
    std::vector<PeerRecord> peers_;
    // What each device sent in its latest pull, kept beside the peer store.
    DeviceMemory memory_;
    std::filesystem::path memory_path_;
    // Approved devices whose stored route the transport refused at start-up, with why. They
    // stay in the list and need the user's attention (pair again, or revoke); the others are
    // served as usual.
    std::vector<std::pair<std::string, SyncError>> unrestored_;
    // Whether the application has asked for a sync; only then does silence lead to a re-sync.
    bool sync_requested_ = false;
    // Why the peer store could not be read; while set, nothing but setting it aside is done.
    std::optional<std::string> store_error_;
    // The list as this worker last read or wrote the file.
    std::vector<PeerRecord> stored_;
};

void SyncWorker::start()
{
    auto loaded = load_peer_store(peer_store_path_);
    if (!loaded) {
        store_error_ = loaded.error().to_string();
        report_unreadable_store();
        return;
    }
    stored_ = clone_peer_records(*loaded);
    peers_ = std::move(*loaded);
    memory_path_ = peer_store_path_.parent_path() / device_memory_file_name;
    // Without it, times sent before are only taken afresh, bounded by their arrival; the
    // history file still keeps every video it knows from being taken again.
    if (auto memory = DeviceMemory::load(memory_path_))
        memory_ = std::move(*memory);

    std::optional<std::string> first_failure;
    for (auto& peer : peers_) {
        if (!is_approved(peer))
            continue;
        if (auto restored = transport_->restore_peer(peer.descriptor); !restored) {
            peer.last_error = restored.error().to_string();
            if (!first_failure)
                first_failure = fmt::format("Could not restore {}: {}", peer.name, *peer.last_error);
            unrestored_.emplace_back(peer.id, restored.error());
        }
    }
    if (first_failure) {
        report(SyncStatusKind::NeedsAttention, std::move(*first_failure));
        return;
    }
    const bool any_approved = std::ranges::any_of(peers_, is_approved);
    report(SyncStatusKind::Ready,
        any_approved ? "Approved devices are ready to sync."
                     : "Paste a Grayjay pairing invite to add your first device.");
}

void SyncWorker::report_unreadable_store()
{
    SyncStatus status {
        fmt::format("The list of paired devices could not be read: {}", store_error_.value_or("")), {},
        local_key_, SyncStatusKind::Unavailable, peer_store_path_.string()};
    send_event(SyncEvent {SyncEvent::Status {std::move(status)}});
}

// The unreadable file keeps its content under a new name beside the old one; the worker then
// starts with no devices, as on a first start.
void SyncWorker::set_aside_store()
{
    if (!store_error_)
        return;
    auto const stamp = clock_->unix_now_secs();
    auto aside = peer_store_path_;
    aside += fmt::format(".unreadable-{}", stamp);
    for (int attempt = 1; std::filesystem::exists(aside) && attempt < 100; ++attempt) {
        aside = peer_store_path_;
        aside += fmt::format(".unreadable-{}-{}", stamp, attempt);
    }
    std::error_code error;
    std::filesystem::rename(peer_store_path_, aside, error);
    if (error && std::filesystem::exists(peer_store_path_)) {
        store_error_ = fmt::format("{} (setting it aside failed: {})", *store_error_, error.message());
        report_unreadable_store();
        return;
    }
    store_error_.reset();
    peers_.clear();
    stored_.clear();
    unrestored_.clear();
    report(SyncStatusKind::Ready,
        fmt::format("The unreadable device list was kept as {}. Paste a Grayjay pairing invite to add your "
                    "first device.",
            aside.filename().string()));
}

void SyncWorker::serve(orvo::channel::Receiver<SyncCommand>& commands)
{
    std::optional<SyncSnapshot> queued;
    for (;;) {
        if (queued) {
            auto snapshot = std::move(*queued);
            queued.reset();
            auto end = sync_pass(snapshot, commands);
            if (end.stop)
                return;
            queued = std::move(end.next);
            continue;
        }
        auto command = clock_->wait_for_command(commands, resync_interval);
        if (!command) {
            if (command.error() == orvo::channel::RecvTimeoutError::Disconnected)
                return;
            // The snapshot must be the library as it is now, which only the application can
            // read: ask for one, and the `Sync` it sends runs the pass.
            if (sync_requested_ && !store_error_)
                send_event(SyncEvent {SyncEvent::SnapshotWanted {}});
            continue;
        }
        if (auto* sync = std::get_if<SyncCommand::Sync>(&command->value)) {
            sync_requested_ = true;
            if (store_error_)
                report_unreadable_store();
            else
                queued = std::move(sync->snapshot);
            continue;
        }
        if (!handle(*command))
            return;
    }
}

bool SyncWorker::handle(SyncCommand& command)
{
    if (std::holds_alternative<SyncCommand::Shutdown>(command.value))
        return false;
    if (store_error_) {
        if (std::holds_alternative<SyncCommand::SetAsideStore>(command.value))
            set_aside_store();
        else
            report_unreadable_store();
        if (auto* pair = std::get_if<SyncCommand::Pair>(&command.value))
            wipe(pair->invite);
        return true;
    }
    std::visit(
        [&](auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, SyncCommand::Pair>) {
                auto paired = pair(value.invite);
                wipe(value.invite);
                if (!paired)
                    report_error(paired.error());
            } else if constexpr (std::is_same_v<T, SyncCommand::Approve>) {
                if (auto approved = approve(value.peer_id); !approved)
                    report_error(approved.error());
            } else if constexpr (std::is_same_v<T, SyncCommand::Revoke>) {
                if (auto revoked = revoke(value.peer_id); !revoked)
                    report_error(revoked.error());
            } else if constexpr (std::is_same_v<T, SyncCommand::Decline>) {
                if (auto declined = decline(value.peer_id); !declined)
                    report_error(declined.error());
            }
        },
        command.value);
    return true;
}

SyncWorker::PassEnd SyncWorker::sync_pass(
    const SyncSnapshot& local, orvo::channel::Receiver<SyncCommand>& commands)
{
    report(SyncStatusKind::Syncing, "Syncing approved devices…");

    std::vector<std::string> ids;
    for (auto const& peer : peers_)
        if (is_approved(peer))
            ids.push_back(peer.id);

    // Every device on a thread of its own: the pass takes as long as the slowest device, whose
    // steps the transport bounds, not the sum of all of them. Routes are not changed while
    // these run, except by a command served below, which only the transport's own lock guards.
    // A device whose thread cannot be started is exchanged with here once the others end.
    struct Running {
        std::thread thread;
        DeviceExchange exchange; // "not tried" until the exchange ends
        DeviceRecollection known; // what the device sent before, read by the exchange's thread
        std::atomic<bool> done = false;
    };
    std::vector<std::unique_ptr<Running>> running;
    std::size_t failures = 0;
    for (auto const& id : ids) {
        if (std::ranges::any_of(unrestored_, [&](const auto& entry) { return entry.first == id; })) {
            // Its last error already says why it cannot be reached.
            ++failures;
            continue;
        }
        DeviceRecollection known;
        if (auto found = memory_.devices.find(id); found != memory_.devices.end())
            known = found->second;
        auto& device = *running.emplace_back(std::make_unique<Running>());
        device.exchange.peer_id = id;
        device.known = std::move(known);
        auto thread = orvo::spawn_named("lume-sync-peer", [this, &device, id, &local] {
            device.exchange = exchange_with_device(*transport_, id, local, device.known);
            device.done = true;
        });
        if (thread)
            device.thread = std::move(*thread);
        else
            device.done = true;
    }

    // Commands are served while the devices are busy; a `Sync` waits for the pass to end.
    PassEnd end;
    auto all_done
        = [&] { return std::ranges::all_of(running, [](auto& device) { return device->done.load(); }); };
    while (!end.stop && !all_done()) {
        auto command = commands.recv_timeout(std::chrono::milliseconds(20));
        if (!command) {
            end.stop = command.error() == orvo::channel::RecvTimeoutError::Disconnected;
            continue;
        }
        if (auto* sync = std::get_if<SyncCommand::Sync>(&command->value))
            end.next = std::move(sync->snapshot);
        else if (!handle(*command))
            end.stop = true;
    }

    PassMerge merge;
    bool memory_changed = false;
    for (auto& device : running) {
        if (device->thread.joinable())
            device->thread.join();
        else
            device->exchange
                = exchange_with_device(*transport_, device->exchange.peer_id, local, device->known);
        DeviceExchange& exchange = device->exchange;
        PeerRecord* peer = nullptr;
        for (auto& record : peers_)
            if (record.id == exchange.peer_id && is_approved(record))
                peer = &record;
        // A device revoked or set pending during the pass has no say in it.
        if (peer == nullptr)
            continue;
        merge.add(exchange);
        if (exchange.pulled) {
            auto [slot, inserted] = memory_.devices.try_emplace(exchange.peer_id);
            if (inserted || slot->second != exchange.recollection) {
                slot->second = std::move(exchange.recollection);
                memory_changed = true;
            }
        }
        if (exchange.synced()) {
            peer->last_sync_at = clock_->unix_now_secs();
            peer->last_error.reset();
        } else {
            peer->last_error = exchange.problem();
            ++failures;
        }
    }
    if (end.stop)
        return end;

    auto saved = save(peers_);
    if (saved && memory_changed)
        saved = memory_.save(memory_path_);

    if (!merge.merged.is_empty())
        send_event(SyncEvent {SyncEvent::Pulled {std::move(merge.merged)}});

    std::optional<SyncError> save_error;
    if (!saved)
        save_error = saved.error();
    const bool clean = failures == 0 && saved;
    if (clean && ids.empty()) {
        // Nothing was synced, so nothing is up to date: say what would make it sync.
        const bool pending = std::ranges::any_of(
            peers_, [](const PeerRecord& peer) { return peer.pending_approval && !peer.revoked_at; });
        report(SyncStatusKind::Ready,
            pending ? "Approve a paired device to start syncing."
                    : "Paste a Grayjay pairing invite to add your first device.");
        return end;
    }
    report(
        clean ? SyncStatusKind::Ready : SyncStatusKind::NeedsAttention, merge.summary(failures, save_error));
    return end;
}

std::expected<void, SyncError> SyncWorker::pair(std::string_view invite)
{
    report(SyncStatusKind::Pairing, "Waiting for approval on the other device…");
    ORVO_TRY(peer_id, transport_->pair(invite));
    const std::string& id = *peer_id;

    auto route = transport_->peer_route(id);
    if (!route)
        return std::unexpected(SyncError::peer_store("transport did not expose a public peer route"));

    auto peers = clone_peer_records(peers_);
    auto existing = std::ranges::find_if(peers, [&](const PeerRecord& peer) { return peer.id == id; });
    // Decided before the list changes: erasing and appending below invalidate `existing`.
    const bool known_before = existing != peers.end();
    if (known_before) {
        // The user pasted this device's invite again: an approved or a revoked device waits
        // for approval once more, with the route it gave now; nothing syncs with it before.
        existing->descriptor = std::move(*route);
        existing->pending_approval = true;
        existing->revoked_at.reset();
        existing->last_error.reset();
    } else {
        // Revoked records stay so that their devices cannot pair again unnoticed, but they do
        // not take a device's place: the store keeps at most 64 records, so the oldest
        // revocation gives way when the store is full.
        const auto live
            = std::ranges::count_if(peers, [](const PeerRecord& peer) { return !peer.revoked_at; });
        if (static_cast<std::size_t>(live) >= max_live_peers) {
            transport_->forget_peer(id);
            return std::unexpected(SyncError::peer_store("the approved-device limit has been reached"));
        }
        if (peers.size() >= max_live_peers) {
            auto oldest
                = std::ranges::min_element(peers, [](const PeerRecord& left, const PeerRecord& right) {
                      // Live records sort last; among revoked ones the earliest revocation first.
                      if (left.revoked_at.has_value() != right.revoked_at.has_value())
                          return left.revoked_at.has_value();
                      return left.revoked_at.value_or(0) < right.revoked_at.value_or(0);
                  });
            peers.erase(oldest);
        }
        PeerRecord record;
        record.id = id;
        record.name = default_peer_name(id);
        record.descriptor = std::move(*route);
        record.approved_at = clock_->unix_now_secs();
        record.pending_approval = true;
        peers.push_back(std::move(record));
    }
    if (auto saved = save(peers); !saved) {
        // A device that is not in the list keeps no route either.
        if (!known_before)
            transport_->forget_peer(id);
        return std::unexpected(saved.error());
    }
    peers_ = std::move(peers);
    std::erase_if(unrestored_, [&](const auto& entry) { return entry.first == id; });
    report(SyncStatusKind::Ready, "Device authenticated. Review its fingerprint and approve access.");
    return {};
}

std::expected<bool, SyncError> SyncWorker::approve(const std::string& peer_id)
{
    auto peers = clone_peer_records(peers_);
    auto record = std::ranges::find_if(
        peers, [&](const PeerRecord& peer) { return peer.id == peer_id && !peer.revoked_at; });
    if (record == peers.end())
        return false;
    record->pending_approval = false;
    record->approved_at = clock_->unix_now_secs();
    // Saving replaces the list with the merged one.
    const auto descriptor = record->descriptor;
    if (auto saved = save(peers); !saved)
        return std::unexpected(saved.error());
    if (auto restored = transport_->restore_peer(descriptor); !restored)
        return std::unexpected(restored.error());
    peers_ = std::move(peers);
    std::erase_if(unrestored_, [&](const auto& entry) { return entry.first == peer_id; });
    report(SyncStatusKind::Ready, "Device approved. Sync is ready.");
    return true;
}

std::expected<bool, SyncError> SyncWorker::decline(const std::string& peer_id)
{
    auto peers = clone_peer_records(peers_);
    const auto removed = std::erase_if(peers, [&](const PeerRecord& peer) {
        return peer.id == peer_id && peer.pending_approval && !peer.revoked_at;
    });
    if (removed == 0)
        return false;
    if (auto saved = save(peers); !saved)
        return std::unexpected(saved.error());
    peers_ = std::move(peers);
    std::erase_if(unrestored_, [&](const auto& entry) { return entry.first == peer_id; });
    transport_->forget_peer(peer_id);
    report(SyncStatusKind::Ready, "Device declined. It was not given access.");
    return true;
}

std::expected<bool, SyncError> SyncWorker::revoke(const std::string& peer_id)
{
    auto peers = clone_peer_records(peers_);
    auto record = std::ranges::find_if(peers, [&](const PeerRecord& peer) { return peer.id == peer_id; });
    if (record == peers.end())
        return false;
    record->revoked_at = clock_->unix_now_secs();
    record->last_error.reset();
    // A store written by hand may list a key twice; no copy of a revoked key may keep syncing.
    const auto kept = record - peers.begin();
    for (auto index = peers.size(); index-- > static_cast<std::size_t>(kept) + 1;)
        if (peers[index].id == peer_id)
            peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(index));
    if (auto saved = save(peers); !saved)
        return std::unexpected(saved.error());
    peers_ = std::move(peers);
    std::erase_if(unrestored_, [&](const auto& entry) { return entry.first == peer_id; });
    transport_->forget_peer(peer_id);
    report(SyncStatusKind::Ready, "Device revoked. Its key can no longer sync.");
    return true;
}

} // namespace

void send_status(orvo::channel::Sender<SyncEvent>& events, SyncStatus status)
{
    static_cast<void>(events.send(SyncEvent {SyncEvent::Status {std::move(status)}}));
}

void send_status(orvo::channel::Sender<SyncEvent>& events, SyncStatusKind kind, std::string message,
    const std::string& local_key, const std::vector<PeerRecord>& peers)
{
    SyncStatus status {std::move(message), clone_peer_records(peers), local_key, kind};
    static_cast<void>(events.send(SyncEvent {SyncEvent::Status {std::move(status)}}));
}

void run_worker(orvo::channel::Receiver<SyncCommand> commands, orvo::channel::Sender<SyncEvent> events,
    std::filesystem::path peer_store_path, std::string local_key, std::unique_ptr<SyncTransport> transport,
    std::unique_ptr<WorkerClock> clock)
{
    SyncWorker worker(std::move(events), std::move(peer_store_path), std::move(local_key),
        std::move(transport), std::move(clock));
    worker.start();
    worker.serve(commands);
}

} // namespace device_sync
