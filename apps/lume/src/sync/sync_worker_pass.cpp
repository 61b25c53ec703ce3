// The worker's passes: every approved device pulled side by side, and what they bring handed to
// the library in batches, each remembered as taken once the library says it stored it.

#include "orvo/runtime/named_thread.hpp"
#include "sync/count_text.hpp"
#include "sync/import_plan.hpp"
#include "sync/sync_worker.hpp"
#include "sync/sync_worker_detail.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace device_sync::detail {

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

} // namespace device_sync::detail
