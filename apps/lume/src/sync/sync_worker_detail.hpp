#pragma once

// The device-sync worker's state and steps, shared by its sources (the commands and the files in
// sync_worker.cpp, the passes and the import of what they bring in sync_worker_pass.cpp).
//
// Private to the worker's sources.

#include "orvo/runtime/channel/receiver.hpp"
#include "orvo/runtime/channel/sender.hpp"
#include "sync/device_exchange.hpp"
#include "sync/device_memory.hpp"
#include "sync/peer_store.hpp"
#include "sync/status_topic.hpp"
#include "sync/sync_command.hpp"
#include "sync/sync_event.hpp"
#include "sync/sync_transport.hpp"
#include "sync/worker_clock.hpp"

#include <atomic>
#include <chrono>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace device_sync::detail {

inline bool is_approved(const PeerRecord& peer)
{
    return !peer.revoked_at && !peer.pending_approval;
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
    void report_again();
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
    std::expected<void, SyncError> save(std::vector<PeerRecord>& peers);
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

} // namespace device_sync::detail
