#include "sync/sync_worker.hpp"

#include "orvo/base/try.hpp"
#include "orvo/runtime/named_thread.hpp"
#include "sync/count_text.hpp"
#include "sync/device_exchange.hpp"
#include "sync/device_memory.hpp"
#include "sync/import_plan.hpp"
#include "sync/peer_store.hpp"
#include "sync/status_topic.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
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
    void serve(orvo::channel::Receiver<SyncCommand>& commands, const std::stop_token& stop);

private:
    void report(SyncStatusKind kind, std::string message)
    {
        tell(StatusTopic {StatusTopic::Said {kind, std::move(message)}});
    }
    // Sends the status for `topic`, which the worker keeps for `report_again`.
    void tell(StatusTopic topic)
    {
        topic_ = std::move(topic);
        report_again();
    }
    // The last status again, with the list and the save state as they are now, and worded
    // for the list as it is now.
    void report_again()
    {
        auto worded = word_status(
            topic_, peers_, unrestored_, save_failure_ ? ListSaving::Failing : ListSaving::Saved);
        SyncStatus status {std::move(worded.message), clone_peer_records(peers_), local_key_, worded.kind};
        status.save_failure = save_failure_;
        send_status(events_, std::move(status));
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
    PassEnd sync_pass(const SyncSnapshot& local, orvo::channel::Receiver<SyncCommand>& commands,
        const std::stop_token& stop);
    // One device's exchange in a pass, run on a thread of its own.
    struct Running {
        std::thread thread;
        DeviceExchange exchange;
        std::atomic<bool> done = false;
    };
    // Runs `step` on every device's exchange side by side, serving the commands that arrive
    // meanwhile (a `Sync` is kept in `end` for after the pass). A device whose thread cannot be
    // started takes its step here once the others end. Returns when all are done, or, with
    // `end.stop`, when the worker is to end (the running steps are still waited for: they use
    // what the pass holds).
    void side_by_side(std::vector<std::unique_ptr<Running>>& running, PassEnd& end,
        orvo::channel::Receiver<SyncCommand>& commands, const std::stop_token& stop,
        const std::function<void(DeviceExchange&)>& step);
    void report_unreadable_store();
    void set_aside_store();
    std::expected<void, SyncError> pair(std::string_view invite);
    std::expected<bool, SyncError> decline(const std::string& peer_id);
    std::expected<bool, SyncError> approve(const std::string& peer_id);
    std::expected<bool, SyncError> revoke(const std::string& peer_id);
    // Saves the list after merging in what another window saved since; `peers` becomes the
    // list as written. A failure is kept for the status and tried again while waiting.
    std::expected<void, SyncError> save(std::vector<PeerRecord>& peers)
    {
        auto saved = save_peer_store_merging(peer_store_path_, stored_, peers, &store_stamp_);
        if (saved)
            save_failure_.reset();
        else
            save_failure_ = saved.error().to_string();
        next_save_retry_ = std::chrono::steady_clock::now() + kStoreRetryInterval;
        return saved;
    }
    // Takes `peers` as the worker's list, and has the transport follow it: an approved device
    // without a route is restored, a device whose record went or was revoked is forgotten.
    void adopt(std::vector<PeerRecord> peers);
    // While waiting: takes in the file when another program saved it, and tries a failed save
    // again when its time has come.
    void look_at_store();
    // Takes in a file that another program changed since this worker last read or wrote it.
    void follow_store_file();
    // The same for the record of what devices sent; one that does not read is set aside.
    void follow_memory_file();
    void set_aside_memory(const std::string& why);
    // Saves the record of what devices sent, unless it could not be set aside.
    std::expected<void, SyncError> save_memory();
    // The note about a record set aside, as a preface, once; empty when there is none to tell.
    std::string take_memory_note()
    {
        if (!memory_note_ || memory_note_told_)
            return {};
        memory_note_told_ = true;
        return *memory_note_ + " ";
    }
    // A list read from the file as this worker's stored and current list (start-up, or a
    // store that was set aside or mended in another window); reports the first status.
    void take_store(StampedPeers loaded);
    // The application's answer for batches a pass handed to the library: what was stored is
    // remembered as taken; what was not is told once the import ends, and comes again with the
    // next pass.
    void take_stored(const SyncCommand::Stored& stored);
    // How much of the import is still to come, while batches wait for their answer.
    void tell_progress();
    // The import is over (every batch answered, or given up on): its outcome is told and a
    // sync asked for meanwhile is run.
    void end_import();

    orvo::channel::Sender<SyncEvent> events_;
    std::filesystem::path peer_store_path_;
    std::string local_key_;
    std::unique_ptr<SyncTransport> transport_;
    std::unique_ptr<WorkerClock> clock_;
    std::vector<PeerRecord> peers_;
    // What each device sent in its latest pull, kept beside the peer store, which another
    // window shares as it shares the peer store: the memory as this worker last read or wrote
    // the file, and that file's stamp.
    DeviceMemory memory_;
    std::filesystem::path memory_path_;
    DeviceMemory memory_base_;
    PeerStoreStamp memory_stamp_;
    // What the user is told about a record that could not be read and was set aside, until a
    // pass has told it.
    std::optional<std::string> memory_note_;
    // The record could not be set aside: it is not written over, and what it kept is relearnt
    // in memory only.
    bool memory_frozen_ = false;
    // Why the record cannot be read right now (its folder, a permission, the disk), while that
    // lasts: nothing is set aside or written over, and passes wait for it.
    std::optional<std::string> memory_unreachable_;
    bool pass_waits_for_memory_ = false;
    bool memory_note_told_ = false;
    // Approved devices whose stored route the transport refused at start-up, with why. They
    // stay in the list and need the user's attention (pair again, or revoke); the others are
    // served as usual.
    std::vector<std::pair<std::string, SyncError>> unrestored_;
    // Whether the application has asked for a sync; only then does silence lead to a re-sync.
    bool sync_requested_ = false;
    // Why the peer store could not be read; while set, nothing but setting it aside is done.
    std::optional<std::string> store_error_;
    // The list as this worker last read or wrote the file, and that file's stamp.
    std::vector<PeerRecord> stored_;
    PeerStoreStamp store_stamp_;
    // The devices whose route the transport holds, with the route it was given: restored as
    // approved, or only paired here and waiting for approval.
    struct Route {
        PeerDescriptor descriptor;
        bool restored = false;
    };
    std::map<std::string, Route, std::less<>> routes_;
    // Why the latest save failed, while saves fail, and when to try again.
    std::optional<std::string> save_failure_;
    std::chrono::steady_clock::time_point next_save_retry_;
    // The batches that passes handed to the library and the application has not yet said it
    // stored, oldest first, each with what every device sent of it. No device is pulled
    // again while any is waiting: the import of one pull is not overtaken by the next.
    struct Handed {
        std::uint64_t pass = 0;
        std::size_t watches = 0;
        std::size_t channels = 0;
        std::vector<HandOver::Share> shares;
    };
    std::deque<Handed> handed_;
    // The import of the latest pass while its batches are answered: what the answered ones
    // left unstored, and the pass's outcome, told once the last batch is answered.
    struct Import {
        std::size_t watches_unstored = 0;
        std::size_t channels_unstored = 0;
        std::optional<StatusTopic> outcome;
        std::chrono::steady_clock::time_point next_progress;
        std::chrono::steady_clock::time_point next_memory_save;
    };
    Import import_;
    // A sync asked for while an import was under way: a fresh snapshot is asked for once it ends.
    bool sync_deferred_ = false;
    std::uint64_t passes_ = 0;
    // What the last status spoke of; sent again, worded afresh, when the list changes
    // without a command.
    StatusTopic topic_ {StatusTopic::Said {SyncStatusKind::Ready, {}}};
};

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

void SyncWorker::side_by_side(std::vector<std::unique_ptr<Running>>& running, PassEnd& end,
    orvo::channel::Receiver<SyncCommand>& commands, const std::stop_token& stop,
    const std::function<void(DeviceExchange&)>& step)
{
    std::vector<Running*> inline_steps;
    for (auto& device : running) {
        device->done = false;
        auto thread = orvo::spawn_named("lume-sync-peer", [&step, device = device.get()] {
            step(device->exchange);
            device->done = true;
        });
        if (thread) {
            device->thread = std::move(*thread);
        } else {
            device->done = true;
            inline_steps.push_back(device.get());
        }
    }
    auto all_done
        = [&] { return std::ranges::all_of(running, [](auto& device) { return device->done.load(); }); };
    auto next_look = std::chrono::steady_clock::now() + kWorkerLookInterval;
    while (!end.stop && !all_done()) {
        if (stop.stop_requested()) {
            end.stop = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= next_look) {
            follow_store_file();
            next_look = std::chrono::steady_clock::now() + kWorkerLookInterval;
        }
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
    for (auto& device : running)
        if (device->thread.joinable())
            device->thread.join();
    if (end.stop)
        return;
    for (auto* device : inline_steps)
        step(device->exchange);
}

SyncWorker::PassEnd SyncWorker::sync_pass(
    const SyncSnapshot& local, orvo::channel::Receiver<SyncCommand>& commands, const std::stop_token& stop)
{
    report(SyncStatusKind::Syncing, "Syncing approved devices…");

    // Each device's pull is taken in against what it sent last, in this window or another.
    follow_memory_file();
    if (memory_unreachable_) {
        // Without it a pull cannot be told apart from what was taken before: the pass waits
        // until the file can be read again, which the worker looks for while it waits.
        pass_waits_for_memory_ = true;
        report(SyncStatusKind::NeedsAttention,
            fmt::format("Device sync will try again shortly: the record of what your devices sent cannot be "
                        "read right now ({}).",
                *memory_unreachable_));
        return {};
    }
    std::vector<std::string> ids;
    for (auto const& peer : peers_)
        if (is_approved(peer))
            ids.push_back(peer.id);

    // Every device on a thread of its own: the pass takes as long as the slowest device, whose
    // steps the transport bounds, not the sum of all of them. Routes are not changed while
    // these run, except by a command served meanwhile, which only the transport's own lock
    // guards. First every device is pulled; then the pass is settled over what all of them
    // sent; then each is sent the outcome.
    std::vector<std::unique_ptr<Running>> running;
    std::size_t failures = 0;
    for (auto const& id : ids) {
        if (std::ranges::any_of(unrestored_, [&](const auto& entry) { return entry.first == id; })) {
            // Its last error already says why it cannot be reached.
            ++failures;
            continue;
        }
        auto& device = *running.emplace_back(std::make_unique<Running>());
        device.exchange.peer_id = id;
        if (auto found = memory_.devices.find(id); found != memory_.devices.end())
            device.exchange.recollection = found->second;
    }
    PassEnd end;
    side_by_side(running, end, commands, stop, [this](DeviceExchange& exchange) {
        exchange = pull_from_device(*transport_, exchange.peer_id, std::move(exchange.recollection));
    });
    if (end.stop)
        return end;

    // A device revoked or set pending during the pass has no say in it.
    auto approved_now = [&](const std::string& id) {
        return std::ranges::any_of(
            peers_, [&](const PeerRecord& peer) { return peer.id == id && is_approved(peer); });
    };
    std::erase_if(running, [&](const auto& device) { return !approved_now(device->exchange.peer_id); });
    std::vector<DeviceExchange*> exchanges;
    for (auto& device : running)
        exchanges.push_back(&device->exchange);
    PassMerge merge = settle_pass(local, exchanges);
    // Until the application says what it stored, what the pass hands to the library is not
    // remembered as taken: a failed store must not keep it away from later passes. The whole
    // pull is handed over, in batches small enough for one frame each.
    auto batches = split_hand_over(merge, exchanges, pulled_channel_limit, pulled_history_limit);
    for (auto* exchange : exchanges)
        if (exchange->pulled)
            memory_.devices.insert_or_assign(exchange->peer_id, exchange->recollection);

    side_by_side(running, end, commands, stop,
        [this, &merge](DeviceExchange& exchange) { push_to_device(*transport_, exchange, merge.offer); });
    if (end.stop)
        return end;

    for (auto& device : running) {
        DeviceExchange& exchange = device->exchange;
        merge.add_push(exchange);
        PeerRecord* peer = nullptr;
        for (auto& record : peers_)
            if (record.id == exchange.peer_id && is_approved(record))
                peer = &record;
        if (peer == nullptr)
            continue;
        if (exchange.synced()) {
            peer->last_sync_at = clock_->unix_now_secs();
            peer->last_error.reset();
        } else {
            peer->last_error = exchange.problem();
            ++failures;
        }
    }

    auto peers = clone_peer_records(peers_);
    auto saved = save(peers);
    const bool list_saved = saved.has_value();
    if (saved)
        adopt(std::move(peers));
    // Also when an earlier save of it failed.
    if (saved && memory_ != memory_base_)
        saved = save_memory();

    for (auto& hand_over : batches) {
        Handed handed {++passes_, hand_over.batch.history.size(),
            hand_over.batch.channels.size() + hand_over.batch.removals.size(), std::move(hand_over.shares)};
        const auto pass = handed.pass;
        handed_.push_back(std::move(handed));
        send_event(SyncEvent {SyncEvent::Pulled {std::move(hand_over.batch), pass}});
    }

    // The outcome without a failed save. Nothing was synced with no approved device, so
    // nothing is up to date: then say what would make it sync.
    // It stands while the approved devices are those at its end.
    // A record of what devices sent that was set aside is told with the pass that relearnt.
    std::string const note = memory_note_ ? *memory_note_ + " " : std::string();
    memory_note_.reset();
    std::variant<StatusTopic::Pass, StatusTopic::List> outcome = StatusTopic::List {note};
    if (failures > 0 || !ids.empty()) {
        StatusTopic::Pass pass {{failures == 0 ? SyncStatusKind::Ready : SyncStatusKind::NeedsAttention,
            note + merge.summary(failures, std::nullopt)}};
        for (auto const& peer : peers_)
            if (is_approved(peer))
                pass.devices.push_back(peer.id);
        outcome = std::move(pass);
    }
    std::optional<StatusTopic> told;
    if (saved) {
        std::visit([&](auto& topic) { told = StatusTopic {std::move(topic)}; }, outcome);
    } else {
        StatusTopic::Said failed {
            SyncStatusKind::NeedsAttention, note + merge.summary(failures, saved.error())};
        // A device list that could not be saved is tried again, and once it is saved the
        // outcome is told without the failure; a record of what devices sent is saved again
        // after the next pass.
        if (list_saved)
            told = StatusTopic {std::move(failed)};
        else
            told = StatusTopic {StatusTopic::Unsaved {std::move(failed), std::move(outcome)}};
    }
    if (handed_.empty()) {
        tell(std::move(*told));
        return end;
    }
    // The outcome waits for the import: until then the status tells what is still to come.
    import_ = Import {};
    import_.outcome = std::move(told);
    tell_progress();
    return end;
}

void SyncWorker::take_stored(const SyncCommand::Stored& stored)
{
    const auto last = std::max(stored.pass, stored.through);
    bool answered = false;
    follow_memory_file();
    for (auto batch = handed_.begin(); batch != handed_.end();) {
        if (batch->pass < stored.pass || batch->pass > last) {
            ++batch;
            continue;
        }
        for (auto const& share : batch->shares)
            if (auto found = memory_.devices.find(share.peer_id); found != memory_.devices.end())
                remember_stored(found->second, share.taken, {stored.watches, stored.channels});
        if (!stored.watches)
            import_.watches_unstored += batch->watches;
        if (!stored.channels)
            import_.channels_unstored += batch->channels;
        batch = handed_.erase(batch);
        answered = true;
    }
    if (!answered)
        return;
    if (handed_.empty()) {
        end_import();
        return;
    }
    auto const now = std::chrono::steady_clock::now();
    // A long import is remembered as it goes, not only at its end: what a crash loses of the
    // record only comes again.
    if (now >= import_.next_memory_save) {
        static_cast<void>(save_memory());
        import_.next_memory_save = now + kImportMemorySaveInterval;
    }
    if (now >= import_.next_progress)
        tell_progress();
}

void SyncWorker::tell_progress()
{
    std::size_t watches = 0;
    std::size_t channels = 0;
    for (auto const& batch : handed_) {
        watches += batch.watches;
        channels += batch.channels;
    }
    std::vector<std::string> waiting;
    if (watches > 0)
        waiting.push_back(counted(watches, "watched video", "watched videos"));
    if (channels > 0)
        waiting.push_back(counted(channels, "channel change", "channel changes"));
    import_.next_progress = std::chrono::steady_clock::now() + kImportProgressInterval;
    tell(StatusTopic {StatusTopic::Said {SyncStatusKind::Syncing,
        fmt::format("Taking in what your devices sent: {} still to come.", fmt::join(waiting, " and "))}});
}

void SyncWorker::end_import()
{
    static_cast<void>(save_memory());
    auto import = std::exchange(import_, Import {});
    handed_.clear();
    std::vector<std::string> missing;
    if (import.watches_unstored > 0)
        missing.push_back(counted(import.watches_unstored, "watched video", "watched videos"));
    if (import.channels_unstored > 0)
        missing.push_back(counted(import.channels_unstored, "channel change", "channel changes"));
    if (!missing.empty()) {
        tell(StatusTopic {StatusTopic::Said {SyncStatusKind::NeedsAttention,
            fmt::format("Device sync could not save everything here: {} {} not stored and will come again "
                        "with the next pass.",
                fmt::join(missing, " and "),
                import.watches_unstored + import.channels_unstored == 1 ? "was" : "were")}});
    } else if (import.outcome) {
        tell(std::move(*import.outcome));
    }
    if (std::exchange(sync_deferred_, false))
        send_event(SyncEvent {SyncEvent::SnapshotWanted {}});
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
    std::unique_ptr<WorkerClock> clock, std::stop_token stop)
{
    SyncWorker worker(std::move(events), std::move(peer_store_path), std::move(local_key),
        std::move(transport), std::move(clock));
    worker.start();
    worker.serve(commands, stop);
}

} // namespace device_sync
