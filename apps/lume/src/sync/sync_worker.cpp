// The device-sync worker: its commands, and the peer store and the record of what devices
// sent, which other windows share.

#include "sync/sync_worker.hpp"

#include "orvo/base/try.hpp"
#include "sync/device_memory.hpp"
#include "sync/peer_store.hpp"
#include "sync/status_topic.hpp"
#include "sync/sync_worker_detail.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace device_sync {
namespace {

constexpr std::size_t name_key_chars = 8;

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

// Why a device was not `done` ("revoked"), in a sentence: the list of paired devices could not
// be saved, or what else went wrong.
std::string not_saved(std::string_view done, const SyncError& error)
{
    if (error.kind() == SyncError::Kind::PeerStore)
        return fmt::format(
            "The device was not {}: the list of paired devices could not be saved ({}).", done, error.text());
    return fmt::format("The device was not {}: {}.", done, error.to_string());
}

void wipe(std::string& text)
{
    std::fill(text.data(), text.data() + text.capacity(), '\0');
    text.clear();
}

} // namespace

namespace detail {

void SyncWorker::report_again()
{
    auto worded
        = word_status(topic_, peers_, unrestored_, save_failure_ ? ListSaving::Failing : ListSaving::Saved);
    SyncStatus status {std::move(worded.message), clone_peer_records(peers_), local_key_, worded.kind};
    status.save_failure = save_failure_;
    send_status(events_, std::move(status));
}

std::expected<void, SyncError> SyncWorker::save(std::vector<PeerRecord>& peers)
{
    auto saved = save_peer_store_merging(peer_store_path_, stored_, peers, &store_stamp_);
    if (saved)
        save_failure_.reset();
    else
        save_failure_ = saved.error().to_string();
    next_save_retry_ = std::chrono::steady_clock::now() + kStoreRetryInterval;
    return saved;
}

void SyncWorker::start()
{
    memory_path_ = peer_store_path_.parent_path() / device_memory_file_name;
    auto loaded = load_stamped_peer_store(peer_store_path_);
    if (!loaded) {
        store_error_ = loaded.error().kind() == SyncError::Kind::PeerStore ? loaded.error().text()
                                                                           : loaded.error().to_string();
        store_stamp_ = peer_store_stamp(peer_store_path_);
        follow_memory_file();
        report_unreadable_store();
        return;
    }
    // Read after the devices: a record that is set aside marks the devices it spoke for.
    memory_stamp_ = peer_store_stamp(memory_path_);
    if (auto memory = load_stamped_device_memory(memory_path_)) {
        memory_ = memory->memory;
        memory_base_ = std::move(memory->memory);
        memory_stamp_ = memory->stamp;
    } else if (memory.error().fault == MemoryReadError::Fault::NotNow) {
        memory_unreachable_ = memory.error().detail;
    } else {
        peers_ = clone_peer_records(loaded->peers);
        set_aside_memory(memory.error().detail);
    }
    take_store(std::move(*loaded));
}

void SyncWorker::take_store(StampedPeers loaded)
{
    store_error_.reset();
    store_stamp_ = loaded.stamp;
    stored_ = clone_peer_records(loaded.peers);
    unrestored_.clear();
    adopt(std::move(loaded.peers));
    tell(StatusTopic {StatusTopic::List {take_memory_note()}});
}

void SyncWorker::adopt(std::vector<PeerRecord> peers)
{
    auto const record_of = [&](std::string_view id) -> PeerRecord* {
        auto found = std::ranges::find_if(peers, [&](const PeerRecord& peer) { return peer.id == id; });
        return found == peers.end() ? nullptr : &*found;
    };
    // Routes of devices that went or were revoked; a device waiting for approval keeps the
    // route its pairing gave until it is approved or turned away.
    for (auto route = routes_.begin(); route != routes_.end();) {
        const PeerRecord* peer = record_of(route->first);
        if (peer == nullptr || peer->revoked_at) {
            transport_->forget_peer(route->first);
            route = routes_.erase(route);
        } else {
            ++route;
        }
    }
    std::erase_if(unrestored_, [&](const auto& entry) {
        const PeerRecord* peer = record_of(entry.first);
        return peer == nullptr || !is_approved(*peer);
    });
    for (auto& peer : peers) {
        if (!is_approved(peer))
            continue;
        auto const route = routes_.find(peer.id);
        if (route != routes_.end() && route->second.restored && route->second.descriptor == peer.descriptor)
            continue;
        if (std::ranges::any_of(unrestored_, [&](const auto& entry) { return entry.first == peer.id; }))
            continue;
        if (auto restored = transport_->restore_peer(peer.descriptor); restored) {
            routes_.insert_or_assign(peer.id, Route {peer.descriptor, true});
        } else {
            peer.last_error = restored.error().to_string();
            unrestored_.emplace_back(peer.id, restored.error());
        }
    }
    peers_ = std::move(peers);
}

void SyncWorker::look_at_store()
{
    follow_store_file();
    follow_memory_file();
    if (auto note = take_memory_note(); !note.empty())
        tell(StatusTopic {StatusTopic::List {std::move(note)}});
    if (save_failure_ && !store_error_ && std::chrono::steady_clock::now() >= next_save_retry_) {
        auto peers = clone_peer_records(peers_);
        if (save(peers)) {
            adopt(std::move(peers));
            report_again();
        }
    }
}

void SyncWorker::follow_store_file()
{
    auto const stamp = peer_store_stamp(peer_store_path_);
    if (stamp == store_stamp_)
        return;
    if (!stamp.exists) {
        // A file that is gone (its folder moved, a disk unmounted) says nothing about the
        // devices: the list stays, and the next save writes it again. An unreadable file that
        // another window set aside leaves an empty list, as on a first start.
        store_stamp_ = stamp;
        if (store_error_)
            take_store({});
        return;
    }
    auto loaded = load_stamped_peer_store(peer_store_path_);
    if (!loaded) {
        // Not read again until it changes; a save reports what is wrong with it.
        store_stamp_ = stamp;
        return;
    }
    if (store_error_) {
        // The unreadable file was set aside or mended elsewhere.
        take_store(std::move(*loaded));
        return;
    }
    auto merged = loaded->peers == stored_ ? clone_peer_records(peers_)
                                           : merge_peer_lists(stored_, peers_, loaded->peers);
    stored_ = std::move(loaded->peers);
    store_stamp_ = loaded->stamp;
    if (merged == peers_)
        return;
    adopt(std::move(merged));
    report_again();
}

void SyncWorker::follow_memory_file()
{
    if (memory_frozen_ || (!memory_unreachable_ && peer_store_stamp(memory_path_) == memory_stamp_))
        return;
    auto loaded = load_stamped_device_memory(memory_path_);
    if (!loaded) {
        if (loaded.error().fault == MemoryReadError::Fault::NotNow)
            memory_unreachable_ = loaded.error().detail;
        else
            set_aside_memory(loaded.error().detail);
        return;
    }
    memory_unreachable_.reset();
    if (std::exchange(pass_waits_for_memory_, false) && sync_requested_)
        send_event(SyncEvent {SyncEvent::SnapshotWanted {}});
    memory_ = merge_device_memories(memory_base_, memory_, loaded->memory);
    memory_base_ = std::move(loaded->memory);
    memory_stamp_ = loaded->stamp;
}

// Without the record, a device's next pull could bring back what the record kept out: watches
// the history file has let go of, old changes re-dated by a clock that runs ahead. Every device
// that synced before is therefore relearnt: its next pull only tells what it holds.
void SyncWorker::set_aside_memory(const std::string& why)
{
    auto aside = set_aside_unreadable(memory_path_, clock_->unix_now_secs());
    if (!aside && std::filesystem::exists(memory_path_)) {
        memory_frozen_ = true;
        memory_note_ = fmt::format("The record of what your devices sent could not be read ({}), nor moved "
                                   "aside ({}); it is left as it is.",
            why, aside.error().message());
    } else if (aside) {
        memory_note_ = fmt::format("The record of what your devices sent could not be read ({}); it was kept "
                                   "as {}.",
            why, aside->filename().string());
    } else {
        memory_note_ = fmt::format("The record of what your devices sent could not be read ({}).", why);
    }
    memory_note_told_ = false;
    memory_base_ = {};
    memory_ = {};
    for (auto const& peer : peers_)
        if (peer.last_sync_at)
            memory_.devices[peer.id].relearn = true;
    memory_stamp_ = peer_store_stamp(memory_path_);
    static_cast<void>(save_memory());
}

std::expected<void, SyncError> SyncWorker::save_memory()
{
    if (memory_frozen_)
        return {};
    // Until the file can be read, saving would write over what it holds.
    if (memory_unreachable_)
        return std::unexpected(SyncError::peer_store(*memory_unreachable_));
    return save_device_memory_merging(memory_path_, memory_base_, memory_, memory_stamp_);
}

void SyncWorker::report_unreadable_store()
{
    SyncStatus status {
        fmt::format("The list of paired devices could not be read: {}.", store_error_.value_or("")), {},
        local_key_, SyncStatusKind::Unavailable, peer_store_path_.string()};
    send_event(SyncEvent {SyncEvent::Status {std::move(status)}});
}

// The unreadable file keeps its content under a new name beside the old one; the worker then
// starts with no devices, as on a first start.
void SyncWorker::set_aside_store()
{
    if (!store_error_)
        return;
    auto aside = set_aside_unreadable(peer_store_path_, clock_->unix_now_secs());
    if (!aside && std::filesystem::exists(peer_store_path_)) {
        store_error_
            = fmt::format("{} (setting it aside failed: {})", *store_error_, aside.error().message());
        report_unreadable_store();
        return;
    }
    store_error_.reset();
    stored_.clear();
    store_stamp_ = peer_store_stamp(peer_store_path_);
    unrestored_.clear();
    adopt({});
    tell(StatusTopic {StatusTopic::List {aside
            ? fmt::format("The unreadable device list was kept as {}. ", aside->filename().string())
            : std::string()}});
}

void SyncWorker::serve(orvo::channel::Receiver<SyncCommand>& commands, const std::stop_token& stop)
{
    std::optional<SyncSnapshot> queued;
    const std::function<void()> meanwhile = [this] { look_at_store(); };
    for (;;) {
        if (stop.stop_requested())
            return;
        if (queued && !handed_.empty()) {
            // The snapshot does not hold what the import still brings: a fresh one is asked for
            // once it is over.
            queued.reset();
            sync_deferred_ = true;
        }
        if (queued) {
            auto snapshot = std::move(*queued);
            queued.reset();
            auto end = sync_pass(snapshot, commands, stop);
            if (end.stop)
                return;
            queued = std::move(end.next);
            continue;
        }
        auto command = clock_->wait_for_command(commands, resync_interval, meanwhile);
        if (!command) {
            if (command.error() == orvo::channel::RecvTimeoutError::Disconnected)
                return;
            // An import that no answer came for in all this time is given up on: what it held
            // comes again with the next pass.
            if (!handed_.empty()) {
                sync_deferred_ = false;
                end_import();
            }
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
        if (stop.stop_requested() || !handle(*command))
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
                    report(SyncStatusKind::NeedsAttention, not_saved("approved", approved.error()));
            } else if constexpr (std::is_same_v<T, SyncCommand::Revoke>) {
                auto revoked = revoke(value.peer_id);
                if (!revoked)
                    report(SyncStatusKind::NeedsAttention, not_saved("revoked", revoked.error()));
                if (value.request != 0) {
                    std::optional<std::string> why;
                    if (!revoked)
                        why = not_saved("revoked", revoked.error());
                    else if (!*revoked)
                        why = "No paired device has that key.";
                    send_event(SyncEvent {SyncEvent::Answered {value.request, std::move(why)}});
                }
            } else if constexpr (std::is_same_v<T, SyncCommand::Decline>) {
                if (auto declined = decline(value.peer_id); !declined)
                    report(SyncStatusKind::NeedsAttention, not_saved("declined", declined.error()));
            } else if constexpr (std::is_same_v<T, SyncCommand::Stored>) {
                take_stored(value);
            }
        },
        command.value);
    return true;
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
    std::erase_if(unrestored_, [&](const auto& entry) { return entry.first == id; });
    // Pairing gave the transport the device's route.
    if (auto paired = std::ranges::find_if(peers, [&](const PeerRecord& peer) { return peer.id == id; });
        paired != peers.end())
        routes_.insert_or_assign(id, Route {paired->descriptor, false});
    adopt(std::move(peers));
    tell(StatusTopic {StatusTopic::Device {id}});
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
    routes_.insert_or_assign(peer_id, Route {descriptor, true});
    std::erase_if(unrestored_, [&](const auto& entry) { return entry.first == peer_id; });
    adopt(std::move(peers));
    tell(StatusTopic {StatusTopic::Device {peer_id}});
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
    std::erase_if(unrestored_, [&](const auto& entry) { return entry.first == peer_id; });
    routes_.erase(peer_id);
    transport_->forget_peer(peer_id);
    adopt(std::move(peers));
    tell(StatusTopic {StatusTopic::Device {peer_id}});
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
    std::erase_if(unrestored_, [&](const auto& entry) { return entry.first == peer_id; });
    routes_.erase(peer_id);
    transport_->forget_peer(peer_id);
    adopt(std::move(peers));
    tell(StatusTopic {StatusTopic::Device {peer_id}});
    return true;
}

} // namespace detail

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
    std::unique_ptr<WorkerClock> clock, std::stop_token stop)
{
    detail::SyncWorker worker(std::move(events), std::move(peer_store_path), std::move(local_key),
        std::move(transport), std::move(clock));
    worker.start();
    worker.serve(commands, stop);
}

} // namespace device_sync
