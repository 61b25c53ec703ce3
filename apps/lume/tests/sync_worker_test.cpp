/*
 * Tests run_worker, the device sync loop, by running it on its own thread and talking to it only
 * through its command and event channels. The worker gets a ScriptedTransport that answers from a
 * shared TransportScript and logs each call, so a test sets answers before start and compares the
 * logged calls afterwards. It also gets a ManualClock that moves only when the test adds to
 * ManualTime, so a wait times out exactly when a test chooses. SyncWorkerTest keeps the peer store
 * in a temporary folder and answers each Pulled batch with Stored unless told not to. OtherWindow
 * runs a second worker on the same store file to check how two workers follow each other's
 * changes.
 */
#include "orvo/runtime/channel/channel.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"
#include "sync/device_memory.hpp"
#include "sync/peer_store.hpp"
#include "sync/sync_worker.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace device_sync;
using namespace std::chrono_literals;
using orvo::channel::RecvTimeoutError;

// The manual clock's starting time in Unix seconds. Expected timestamps such as approved_at,
// revoked_at, last_sync_at and the suffix of a set-aside file are derived from it.
constexpr std::int64_t start_time = 1'800'000'000;

// Builds a stored record whose name is "Grayjay " plus the first 8 characters of the id, and whose
// key is "key-" plus the id, which restore calls then log. approved_at is fixed at 100, well
// before start_time, so a test can tell a stored approval from one the worker stamps.
PeerRecord sync_peer(
    std::string id, bool pending = false, std::optional<std::int64_t> revoked_at = std::nullopt)
{
    PeerRecord record;
    record.id = id;
    record.name = "Grayjay " + id.substr(0, 8);
    record.descriptor = {"key-" + id, {"192.0.2.1"}, 12315};
    record.approved_at = 100;
    record.pending_approval = pending;
    record.revoked_at = revoked_at;
    return record;
}

// What the stand-in transport answers and what it was asked, shared with the test thread.
struct TransportScript {
    std::mutex mutex;
    // Looked up by peer id. An id with no entry pulls as complete and empty, and an entry holding
    // an error makes the pull fail.
    std::map<std::string, std::expected<SyncSnapshot, SyncError>> pulls; // by peer id; default: empty
    // Returned exactly as given, so only the fields a test sets are marked as received.
    std::map<std::string, PullResult> partial_pulls; // by peer id
    std::map<std::string, SyncError> push_failures;
    std::set<std::string> refused_keys; // descriptors whose restore fails
    // With expose_route, a successful pair also records a route under this id, which peer_route
    // then returns.
    std::expected<std::string, SyncError> pair_result = std::string("paired-device-id");
    bool expose_route = true;
    std::vector<std::string> calls;
    std::vector<std::vector<std::string>> pushed;
    // Polled without the lock, so a held pull does not block the other scripted calls or the
    // test's reads of the script.
    std::atomic<bool> hold_pulls {false}; // pulls wait while set, like an unresponsive device

    // Returns the calls logged so far and clears the log, so each check sees only what happened
    // since the previous take.
    std::vector<std::string> take_calls()
    {
        std::lock_guard lock(mutex);
        return std::exchange(calls, {});
    }
};

// Logs every call as "<verb> <argument>" and answers from the shared script. The routes it learns
// from pair are kept in the transport itself.
class ScriptedTransport final : public SyncTransport {
public:
    explicit ScriptedTransport(std::shared_ptr<TransportScript> script)
        : script_(std::move(script))
    { }

    std::string_view name() const override { return "scripted"; }
    bool is_available() const override { return true; }
    std::expected<std::string, SyncError> pair(std::string_view invite) override
    {
        std::lock_guard lock(script_->mutex);
        script_->calls.push_back(fmt::format("pair {}", invite));
        // A route is recorded only when pairing succeeds and expose_route is set. Without it the
        // worker reports that the transport exposed no route.
        if (script_->pair_result && script_->expose_route)
            routes_[*script_->pair_result] = {"key-" + *script_->pair_result, {"192.0.2.9"}, 4000};
        return script_->pair_result;
    }
    std::expected<void, SyncError> push_subscriptions(
        std::string_view peer_id, const SyncSnapshot& local) override
    {
        std::lock_guard lock(script_->mutex);
        script_->calls.push_back(fmt::format("push {}", peer_id));
        // Keeps the channel list each push carried, so a test can check what each device was sent.
        script_->pushed.push_back(local.channels);
        if (auto failure = script_->push_failures.find(std::string(peer_id));
            failure != script_->push_failures.end())
            return std::unexpected(failure->second);
        return {};
    }
    // A scripted snapshot is a complete pull; `partial_pulls` are cut short.
    std::expected<PullResult, SyncError> pull(std::string_view peer_id) override
    {
        // A held pull sleeps in 2 ms steps until the test clears hold_pulls, which makes the
        // device look unresponsive to the worker.
        while (script_->hold_pulls)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::lock_guard lock(script_->mutex);
        script_->calls.push_back(fmt::format("pull {}", peer_id));
        // Partial pulls take precedence over `pulls` for the same id.
        if (auto answer = script_->partial_pulls.find(std::string(peer_id));
            answer != script_->partial_pulls.end())
            return answer->second;
        // Both received flags are set, so a scripted or default answer counts as a complete pull.
        PullResult result;
        result.subscriptions_received = true;
        result.history_received = true;
        if (auto answer = script_->pulls.find(std::string(peer_id)); answer != script_->pulls.end()) {
            if (!answer->second)
                return std::unexpected(answer->second.error());
            result.snapshot = *answer->second;
        }
        return result;
    }
    std::expected<void, SyncError> restore_peer(const PeerDescriptor& descriptor) override
    {
        std::lock_guard lock(script_->mutex);
        script_->calls.push_back(fmt::format("restore {}", descriptor.public_key));
        // A key in refused_keys makes restore fail the way an invalid stored record would.
        if (script_->refused_keys.contains(descriptor.public_key))
            return std::unexpected(SyncError::peer_store("stored peer connection metadata is invalid"));
        return {};
    }
    void forget_peer(std::string_view peer_id) override
    {
        std::lock_guard lock(script_->mutex);
        script_->calls.push_back(fmt::format("forget {}", peer_id));
        // Forgetting drops the route that pair recorded, so peer_route no longer finds it.
        routes_.erase(std::string(peer_id));
    }
    std::optional<PeerDescriptor> peer_route(std::string_view peer_id) const override
    {
        // Answers only from the routes recorded by pair, not from restored descriptors.
        auto found = routes_.find(std::string(peer_id));
        return found == routes_.end() ? std::nullopt : std::optional(found->second);
    }

private:
    std::shared_ptr<TransportScript> script_;
    std::map<std::string, PeerDescriptor> routes_;
};

// A clock the test moves by hand: a wait times out once the clock has been moved past its
// deadline, never because real time passed.
struct ManualTime {
    // The manual clock's time in Unix seconds. It changes only when the test adds to it.
    std::atomic<std::int64_t> now {start_time};
    // Counts waits that have begun, each with its deadline already fixed, so a test can wait for
    // one to begin before it moves the clock.
    std::atomic<int> waits {0}; // waits begun, each with its deadline fixed
    std::atomic<int> timeouts {0};
};

// Lets the worker's waits time out only when the test moves ManualTime past their deadline,
// however much real time passes.
class ManualClock final : public WorkerClock {
public:
    explicit ManualClock(std::shared_ptr<ManualTime> time)
        : time_(std::move(time))
    { }

    std::int64_t unix_now_secs() override { return time_->now; }
    std::expected<SyncCommand, RecvTimeoutError> wait_for_command(
        orvo::channel::Receiver<SyncCommand>& commands, std::chrono::seconds timeout,
        const std::function<void()>& meanwhile) override
    {
        // The deadline is fixed from the manual time when the wait begins. Example: with now at
        // start_time and a 300-second timeout, the deadline is start_time + 300, so adding 299
        // keeps the wait going and adding 1 more ends it.
        const std::int64_t deadline = time_->now + timeout.count();
        ++time_->waits;
        for (;;) {
            // Polls the real channel in 2 ms steps. A command, or a sender that has gone away, is
            // handed straight back to the worker.
            auto command = commands.recv_timeout(2ms);
            if (command || command.error() == RecvTimeoutError::Disconnected)
                return command;
            // Between polls the worker's own work between commands runs, and only then is the
            // deadline checked.
            meanwhile();
            if (time_->now >= deadline) {
                ++time_->timeouts;
                return std::unexpected(RecvTimeoutError::Timeout);
            }
        }
    }

private:
    std::shared_ptr<ManualTime> time_;
};

class SyncWorkerTest : public ::testing::Test {
protected:
    // The store path is nested two folders deep so a test can replace the "state" folder with a
    // file. The device memory file lives in the same folder as the store.
    void SetUp() override
    {
        ASSERT_FALSE(folder_.path().empty());
        path_ = folder_.path() / "state" / "orvo-lume" / "grayjay-peers.json";
    }
    void TearDown() override { stop(); }

    // Records are saved to the store first only when there are some, so start({}) leaves whatever
    // file is already on disk.
    void start(const std::vector<PeerRecord>& stored)
    {
        if (!stored.empty()) {
            ASSERT_TRUE(save_peer_store(path_, stored));
        }
        // The command channel holds 8 commands. Because send uses try_send, a test that queues
        // more than 8 unanswered commands fails at once instead of blocking.
        auto [commands_tx, commands_rx] = orvo::channel::bounded<SyncCommand>(8);
        auto [events_tx, events_rx] = orvo::channel::unbounded<SyncEvent>();
        commands_.emplace(std::move(commands_tx));
        events_.emplace(std::move(events_rx));
        // The worker thread gets the receiving ends and shares the script and the clock's time
        // with the test. ended_ is set once run_worker returns, so a test can check whether the
        // worker stopped on its own.
        worker_
            = std::thread([this, commands = std::move(commands_rx), events = std::move(events_tx)]() mutable {
                  run_worker(std::move(commands), std::move(events), path_, "local-key",
                      std::make_unique<ScriptedTransport>(script_), std::make_unique<ManualClock>(time_));
                  ended_ = true;
              });
    }

    // Dropping the only command sender disconnects the channel, which ends the worker's wait, and
    // then the thread is joined. Calling it again is harmless once the thread has been joined.
    void stop()
    {
        commands_.reset();
        if (worker_.joinable())
            worker_.join();
    }

    // Fails the test when the command channel is full or closed, instead of blocking.
    void send(SyncCommand command) { ASSERT_TRUE(commands_->try_send(std::move(command))); }

    SyncEvent next_event()
    {
        // Real time is used here: a worker that sends nothing within 20 s fails the test.
        auto event = events_->recv_timeout(20s);
        if (!event) {
            ADD_FAILURE() << "no event from the worker";
            // A placeholder event lets callers go on after the failure is recorded.
            return SyncEvent {SyncEvent::SnapshotWanted {}};
        }
        // As the application does: every batch a pass hands over is answered, here as stored.
        if (auto* pulled = std::get_if<SyncEvent::Pulled>(&event->value);
            pulled != nullptr && answer_batches_)
            send(SyncCommand {SyncCommand::Stored {pulled->pass}});
        return std::move(*event);
    }

    // Reads the next event and fails the test when it is not a status.
    SyncStatus next_status()
    {
        auto event = next_event();
        auto* status = std::get_if<SyncEvent::Status>(&event.value);
        if (status == nullptr) {
            ADD_FAILURE() << "expected a status, got event " << event.value.index();
            return {};
        }
        return std::move(status->status);
    }

    // The statuses of one command, up to the first that is not "in progress".
    SyncStatus settled_status()
    {
        // Skips "Pairing" and "Syncing" statuses, so the one returned is the command's outcome.
        for (;;) {
            auto status = next_status();
            if (status.kind != SyncStatusKind::Pairing && status.kind != SyncStatusKind::Syncing)
                return status;
        }
    }

    // Polls ended_ every 5 ms until the limit. With a limit of 0 it only reports whether the
    // worker has already ended.
    bool worker_ends_within(std::chrono::seconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!ended_ && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        return ended_;
    }

    // Commands are handled in order, so when the first event after this Sync is its "Syncing"
    // status, the commands sent before it produced no event.
    void expect_no_event_after_idle()
    {
        // A command the worker answers at once shows that nothing came before it.
        send(SyncCommand {SyncCommand::Sync {}});
        auto status = next_status();
        EXPECT_EQ(status.message, "Syncing approved devices…");
        settled_status();
    }

    orvo::testing::TempFolder folder_;
    std::filesystem::path path_;
    std::shared_ptr<TransportScript> script_ = std::make_shared<TransportScript>();
    std::shared_ptr<ManualTime> time_ = std::make_shared<ManualTime>();
    std::optional<orvo::channel::Sender<SyncCommand>> commands_;
    std::optional<orvo::channel::Receiver<SyncEvent>> events_;
    std::thread worker_;
    // Written by the worker thread and read by the test thread, hence atomic.
    std::atomic<bool> ended_ {false};
    // Whether `next_event` answers each batch handed over as stored.
    bool answer_batches_ = true;
};

TEST_F(SyncWorkerTest, StartUp_ReportsTheStoreAndRestoresOnlyApprovedDevices)
{
    // Three records: one approved, one pending approval and one revoked at time 5.
    start({sync_peer("approved"), sync_peer("pending", true), sync_peer("revoked", false, 5)});
    auto status = next_status();
    EXPECT_EQ(status.kind, SyncStatusKind::Ready);
    EXPECT_EQ(status.message, "Approved devices are ready to sync.");
    EXPECT_EQ(status.local_key, "local-key");
    // The status lists every record, but only the approved one is restored on the transport.
    EXPECT_EQ(status.peers.size(), 3U);
    EXPECT_EQ(script_->take_calls(), std::vector<std::string> {"restore key-approved"});
}

TEST_F(SyncWorkerTest, StartUp_WithoutStoreAsksForAnInvite)
{
    start({});
    auto status = next_status();
    EXPECT_EQ(status.kind, SyncStatusKind::Ready);
    EXPECT_EQ(status.message, "Paste a Grayjay pairing invite to add your first device.");
    EXPECT_TRUE(status.peers.empty());
}

TEST_F(SyncWorkerTest, StartUp_UnreadableStoreIsUnavailableUntilSetAside)
{
    std::filesystem::create_directories(path_.parent_path());
    // A store of version 2 that parses but is not supported makes the list unreadable.
    std::string const content = R"({"version": 2, "peers": []})";
    std::ofstream(path_) << content;
    start({});
    auto status = next_status();
    EXPECT_EQ(status.kind, SyncStatusKind::Unavailable);
    EXPECT_EQ(
        status.message, "The list of paired devices could not be read: unsupported peer store version.");
    EXPECT_EQ(status.unreadable_store, path_.string());
    EXPECT_TRUE(status.peers.empty());

    // Nothing but setting the file aside is done meanwhile; an invite is not silently eaten.
    send(SyncCommand {SyncCommand::Pair {"invite"}});
    status = next_status();
    EXPECT_EQ(status.kind, SyncStatusKind::Unavailable);
    EXPECT_TRUE(script_->take_calls().empty());

    send(SyncCommand {SyncCommand::SetAsideStore {}});
    status = next_status();
    EXPECT_EQ(status.kind, SyncStatusKind::Ready);
    EXPECT_FALSE(status.unreadable_store);
    // The file is set aside in its own folder as "<name>.unreadable-<time>". With the clock
    // unmoved that is grayjay-peers.json.unreadable-1800000000, and the status names it.
    auto const aside
        = path_.parent_path() / fmt::format("{}.unreadable-{}", path_.filename().string(), start_time);
    EXPECT_TRUE(status.message.find(aside.filename().string()) != std::string::npos) << status.message;
    EXPECT_FALSE(std::filesystem::exists(path_));
    std::ifstream kept(aside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), content);

    // Device sync now works as on a first start.
    send(SyncCommand {SyncCommand::Pair {"invite"}});
    status = settled_status();
    EXPECT_EQ(status.message, "Device authenticated. Review its fingerprint and approve access.");
    EXPECT_EQ(status.peers.size(), 1U);
    // The worker is still running after the recovery.
    EXPECT_FALSE(worker_ends_within(0s));
}

TEST_F(SyncWorkerTest, StartUp_ARefusedRecordNeedsAttentionAndTheOthersAreStillServed)
{
    // Restoring "broken" fails while "healthy" is restored, so startup reports NeedsAttention with
    // the error on the first record only.
    script_->refused_keys.insert("key-broken");
    start({sync_peer("broken"), sync_peer("healthy")});
    auto status = next_status();
    EXPECT_EQ(status.kind, SyncStatusKind::NeedsAttention);
    EXPECT_EQ(status.message,
        "Could not restore Grayjay broken: peer store error: stored peer connection metadata is invalid");
    EXPECT_EQ(status.peers[0].last_error, "peer store error: stored peer connection metadata is invalid");
    EXPECT_FALSE(status.peers[1].last_error);
    script_->take_calls();

    // The sync reaches only the restored device. The count of failed operations includes the
    // record that could not be restored, whose error stays on it.
    send(SyncCommand {SyncCommand::Sync {SyncSnapshot {{"https://www.youtube.com/@mine"}, {}, {}}}});
    status = settled_status();
    EXPECT_EQ(status.message, "1 device operation failed.");
    EXPECT_EQ(script_->take_calls(), (std::vector<std::string> {"pull healthy", "push healthy"}));
    EXPECT_EQ(status.peers[0].last_error, "peer store error: stored peer connection metadata is invalid");
    EXPECT_EQ(status.peers[1].last_sync_at, start_time);
    EXPECT_FALSE(worker_ends_within(0s));
}

TEST_F(SyncWorkerTest, SyncPass_VisitsApprovedDevicesMergesAndCountsFailures)
{
    // Device "a" sends two channels and a watch address that names no channel. "b" fails to pull.
    // "c" sends the same two channels spelt differently plus a third, and refuses the push.
    const std::string c1 = "https://www.youtube.com/@one";
    const std::string c2 = "https://www.youtube.com/channel/UC2";
    const std::string c3 = "https://youtube.com/@three";
    script_->pulls["a"] = SyncSnapshot {{c1, c2, "https://www.youtube.com/watch?v=dQw4w9WgXcQ"}, {"h1"}, {}};
    script_->pulls["b"] = std::unexpected(SyncError::transport("io: Connection refused"));
    // The same channels spelt differently count once, in the first spelling.
    script_->pulls["c"]
        = SyncSnapshot {{"https://m.youtube.com/@ONE/", c2 + "/videos", c3}, {"h1", "h2"}, {}};
    script_->push_failures.emplace("c", SyncError::transport("io: Broken pipe"));
    // The pending and the revoked records sit among the approved ones and are visited by no call.
    start({sync_peer("a"), sync_peer("pending", true), sync_peer("b"), sync_peer("revoked", false, 1),
        sync_peer("c")});
    next_status();
    script_->take_calls();

    const std::vector<std::string> mine {"https://www.youtube.com/@mine"};
    send(SyncCommand {SyncCommand::Sync {SyncSnapshot {mine, {"v1"}, model::Settings {}}}});
    auto status = next_status();
    EXPECT_EQ(status.kind, SyncStatusKind::Syncing);
    EXPECT_EQ(status.message, "Syncing approved devices…");

    auto event = next_event();
    auto* pulled = std::get_if<SyncEvent::Pulled>(&event.value);
    ASSERT_NE(pulled, nullptr);
    // The merged batch keeps the first spelling of each channel and each watch once, and leaves
    // out the refused address.
    EXPECT_EQ(pulled->snapshot, (SyncSnapshot {{c1, c2, c3}, {"h1", "h2"}, {}}));

    // What is still to come, until the batch is answered; then the pass's outcome.
    status = next_status();
    EXPECT_EQ(status.kind, SyncStatusKind::Syncing);
    // Until the batch is answered the pass reports what is still to come: h1 and h2 as watches and
    // c1, c2 and c3 as channel changes. next_event answered it when it was read, so the outcome
    // follows.
    EXPECT_EQ(status.message,
        "Taking in what your devices sent: 2 watched videos and 3 channel changes still to come.");
    status = next_status();
    EXPECT_EQ(status.kind, SyncStatusKind::NeedsAttention);
    // Two operations failed: the pull from b and the push to c. The watch address is counted
    // separately as refused.
    EXPECT_EQ(status.message,
        "2 device operations failed: 1 device sent nothing; 1 device did not take this device's "
        "subscriptions. "
        "1 address that names no channel was refused.");
    // Devices are served side by side: every device is pulled before any is pushed to, in no
    // order among them, and each is sent the pass's outcome: this device's channels and those
    // the pass takes in.
    auto calls = script_->take_calls();
    // Finds the first push; every call from there on must also be a push, which shows that all
    // pulls came first.
    auto const last_pull
        = std::ranges::find_if(calls, [](const std::string& call) { return call.starts_with("push"); });
    EXPECT_TRUE(std::all_of(
        last_pull, calls.end(), [](const std::string& call) { return call.starts_with("push"); }));
    std::ranges::sort(calls);
    // b, whose pull failed, is sent nothing.
    EXPECT_EQ(calls, (std::vector<std::string> {"pull a", "pull b", "pull c", "push a", "push c"}));
    const std::vector<std::string> settled {mine[0], c1, c2, c3};
    // Both pushes carry this device's channel followed by the three taken in.
    EXPECT_EQ(script_->pushed, (std::vector<std::vector<std::string>> {settled, settled}));

    // Records keep their stored order: a, pending, b, revoked, c. Only a gets last_sync_at, and
    // each failure stays on its own device.
    ASSERT_EQ(status.peers.size(), 5U);
    EXPECT_EQ(status.peers[0].last_sync_at, start_time);
    EXPECT_FALSE(status.peers[0].last_error);
    EXPECT_EQ(status.peers[2].last_error, "transport error: io: Connection refused");
    EXPECT_FALSE(status.peers[2].last_sync_at);
    EXPECT_EQ(status.peers[4].last_error, "transport error: io: Broken pipe");
    EXPECT_FALSE(status.peers[4].last_sync_at);
    EXPECT_FALSE(status.peers[1].last_sync_at);

    auto stored = load_peer_store(path_);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, status.peers);
}

TEST_F(SyncWorkerTest, SyncPass_WithoutDevicesSavesAndSaysHowToStart)
{
    // start({}) writes no file, so the sync pass must create the store.
    start({});
    next_status();
    send(SyncCommand {SyncCommand::Sync {SyncSnapshot {{"c"}, {"h"}, model::Settings {}}}});
    EXPECT_EQ(next_status().kind, SyncStatusKind::Syncing);
    // With no device there is nothing to pull, so no Pulled event comes before the outcome.
    auto status = next_status(); // no Pulled event comes between
    EXPECT_EQ(status.kind, SyncStatusKind::Ready);
    // Nothing is "up to date" with no device to sync with.
    EXPECT_EQ(status.message, "Paste a Grayjay pairing invite to add your first device.");
    EXPECT_TRUE(std::filesystem::is_regular_file(path_));
}

TEST_F(SyncWorkerTest, SyncPass_AFailedSaveIsReportedAsSuchNotAsADevicesError)
{
    start({sync_peer("a"), sync_peer("b")});
    next_status();
    // The state folder turns into a file: the store can no longer be written.
    const auto state = path_.parent_path().parent_path();
    std::filesystem::rename(state, folder_.path() / "moved");
    std::ofstream(state) << "not a folder";

    send(SyncCommand {SyncCommand::Sync {}});
    auto status = settled_status();
    EXPECT_EQ(status.kind, SyncStatusKind::NeedsAttention);
    EXPECT_TRUE(status.message.starts_with("The list of paired devices could not be saved: "))
        << status.message;
    // The devices themselves synced: each record has last_sync_at and no error, and only the save
    // failure is reported.
    for (const auto& record : status.peers) {
        EXPECT_FALSE(record.last_error) << record.id;
        EXPECT_EQ(record.last_sync_at, start_time);
    }
}

// The status says that the device list is not being saved while that lasts; the worker tries
// again on its own, and once the disk takes the write the status says so and the file holds
// what the failed save held.
TEST_F(SyncWorkerTest, Save_AFailedSaveIsTriedAgainUntilItWorks)
{
    start({sync_peer("a")});
    EXPECT_FALSE(next_status().save_failure);
    const auto state = path_.parent_path().parent_path();
    const auto moved = folder_.path() / "moved";
    std::filesystem::rename(state, moved);
    std::ofstream(state) << "not a folder";

    // The sync's save fails and the failure is carried in save_failure.
    send(SyncCommand {SyncCommand::Sync {}});
    auto status = settled_status();
    ASSERT_TRUE(status.save_failure);
    EXPECT_TRUE(status.save_failure->starts_with("peer store error: ")) << *status.save_failure;

    // Once the folder is back, a status comes without another command: the worker retried the save
    // on its own.
    std::filesystem::remove(state);
    std::filesystem::rename(moved, state);
    status = next_status();
    EXPECT_FALSE(status.save_failure);
    // The status line no longer tells of the failure either.
    EXPECT_EQ(status.kind, SyncStatusKind::Ready);
    EXPECT_EQ(status.message, "Device sync is up to date.");
    EXPECT_EQ(status.peers.at(0).last_sync_at, start_time);
    auto stored = load_peer_store(path_);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->at(0).last_sync_at, start_time);
}

TEST_F(SyncWorkerTest, Pair_ApproveRepairAndRevokeWalkTheRecordStates)
{
    // The pair result's first 8 characters give the record's name, "Grayjay abcdefgh".
    script_->pair_result = std::string("abcdefghijk");
    start({});
    next_status();

    send(SyncCommand {SyncCommand::Pair {"invite-1"}});
    auto status = next_status();
    EXPECT_EQ(status.kind, SyncStatusKind::Pairing);
    EXPECT_EQ(status.message, "Waiting for approval on the other device…");
    // A new device is saved pending approval, with approved_at stamped at pairing time and the
    // route the transport recorded as its descriptor.
    status = next_status();
    EXPECT_EQ(status.kind, SyncStatusKind::Ready);
    EXPECT_EQ(status.message, "Device authenticated. Review its fingerprint and approve access.");
    ASSERT_EQ(status.peers.size(), 1U);
    PeerRecord expected;
    expected.id = "abcdefghijk";
    expected.name = "Grayjay abcdefgh";
    expected.descriptor = {"key-abcdefghijk", {"192.0.2.9"}, 4000};
    expected.approved_at = start_time;
    expected.pending_approval = true;
    EXPECT_EQ(status.peers[0], expected);
    EXPECT_EQ(*load_peer_store(path_), status.peers);

    // The clock moves 60 s, so approval stamps approved_at with start_time + 60.
    time_->now += 60;
    send(SyncCommand {SyncCommand::Approve {"abcdefghijk"}});
    status = next_status();
    EXPECT_EQ(status.message, "Device approved. Sync is ready.");
    EXPECT_FALSE(status.peers[0].pending_approval);
    EXPECT_EQ(status.peers[0].approved_at, start_time + 60);

    // Pairing an approved device again makes it pending, keeps its approved_at and has the
    // transport forget it.
    send(SyncCommand {SyncCommand::Pair {"invite-2"}}); // an approved device pairs again
    status = settled_status();
    EXPECT_EQ(status.message, "Device authenticated. Review its fingerprint and approve access.");
    EXPECT_TRUE(status.peers[0].pending_approval);
    EXPECT_EQ(status.peers[0].approved_at, start_time + 60);

    // Revoking stamps the current manual time, still start_time + 60. The record stays pending.
    send(SyncCommand {SyncCommand::Revoke {"abcdefghijk"}});
    status = next_status();
    EXPECT_EQ(status.message, "Device revoked. Its key can no longer sync.");
    EXPECT_EQ(status.peers[0].revoked_at, start_time + 60);
    EXPECT_TRUE(status.peers[0].pending_approval);

    // The user pastes the revoked device's invite again: it pairs again and waits for approval.
    send(SyncCommand {SyncCommand::Pair {"invite-3"}});
    status = settled_status();
    EXPECT_EQ(status.kind, SyncStatusKind::Ready);
    EXPECT_EQ(status.message, "Device authenticated. Review its fingerprint and approve access.");
    ASSERT_EQ(status.peers.size(), 1U);
    EXPECT_FALSE(status.peers[0].revoked_at);
    EXPECT_TRUE(status.peers[0].pending_approval);
    send(SyncCommand {SyncCommand::Approve {"abcdefghijk"}});
    status = next_status();
    EXPECT_EQ(status.message, "Device approved. Sync is ready.");
    EXPECT_FALSE(status.peers[0].pending_approval);
    // restore is logged at the first pairing and at each approval of an unrestored device, and
    // forget is logged when an approved device pairs again.
    EXPECT_EQ(script_->take_calls(),
        (std::vector<std::string> {"pair invite-1", "restore key-abcdefghijk", "pair invite-2",
            "forget abcdefghijk", "pair invite-3", "restore key-abcdefghijk"}));
}

TEST_F(SyncWorkerTest, Pair_FailuresLeaveTheListAsItWas)
{
    struct Case {
        std::expected<std::string, SyncError> result;
        bool route;
        std::string message;
    };
    // A failed pair, and a pair whose transport exposes no route, both leave only the stored
    // record.
    const std::vector<Case> cases {
        {std::unexpected(SyncError::pairing("peer refused authorization")), true,
            "pairing failed: peer refused authorization"},
        {std::string("no-route"), false, "peer store error: transport did not expose a public peer route"},
    };
    start({sync_peer("a")});
    next_status();
    for (const auto& item : cases) {
        script_->pair_result = item.result;
        script_->expose_route = item.route;
        send(SyncCommand {SyncCommand::Pair {"invite"}});
        auto status = settled_status();
        EXPECT_EQ(status.kind, SyncStatusKind::NeedsAttention);
        EXPECT_EQ(status.message, item.message);
        EXPECT_EQ(status.peers, std::vector<PeerRecord> {sync_peer("a")});
    }
}

TEST_F(SyncWorkerTest, Pair_AFailedSaveOfANewDeviceForgetsItsRoute)
{
    start({sync_peer("a")});
    next_status();
    // Breaks the store's folder before pairing, so the new device cannot be saved.
    const auto state = path_.parent_path().parent_path();
    std::filesystem::rename(state, folder_.path() / "moved");
    std::ofstream(state) << "not a folder";
    script_->take_calls();

    send(SyncCommand {SyncCommand::Pair {"invite"}});
    auto status = settled_status();
    EXPECT_EQ(status.kind, SyncStatusKind::NeedsAttention);
    EXPECT_TRUE(status.message.starts_with("peer store error: ")) << status.message;
    EXPECT_EQ(status.peers, std::vector<PeerRecord> {sync_peer("a")});
    // The failed save also forgets the route that pairing created.
    EXPECT_EQ(script_->take_calls(), (std::vector<std::string> {"pair invite", "forget paired-device-id"}));
}

TEST_F(SyncWorkerTest, Decline_DropsOnlyAPendingDevice)
{
    start({sync_peer("a"), sync_peer("waiting", true), sync_peer("gone", true, 5)});
    next_status();
    script_->take_calls();
    // Approved and revoked devices are not declined.
    send(SyncCommand {SyncCommand::Decline {"a"}});
    send(SyncCommand {SyncCommand::Decline {"gone"}});
    send(SyncCommand {SyncCommand::Decline {"waiting"}});
    auto status = settled_status();
    EXPECT_EQ(status.message, "Device declined. It was not given access.");
    EXPECT_EQ(status.peers, (std::vector<PeerRecord> {sync_peer("a"), sync_peer("gone", true, 5)}));
    // Only the declined pending device is forgotten on the transport.
    EXPECT_EQ(script_->take_calls(), std::vector<std::string> {"forget waiting"});
    auto stored = load_peer_store(path_);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, status.peers);
}

TEST_F(SyncWorkerTest, SyncPass_OnlyACompletePullAndPushCountAsSynced)
{
    // "partial" sent its history but not its subscriptions. "cut" sent its subscriptions and then
    // failed. "silent" sent nothing. "whole" has no script entry and so pulls complete.
    PullResult partial;
    partial.history_received = true;
    partial.snapshot.history = {"h1"};
    PullResult cut;
    cut.subscriptions_received = true;
    cut.snapshot.channels = {"https://www.youtube.com/@cut"};
    cut.cut_short = SyncError::transport("io: Connection timed out");
    script_->partial_pulls["partial"] = partial;
    script_->partial_pulls["cut"] = cut;
    script_->partial_pulls["silent"] = PullResult {};
    start({sync_peer("whole"), sync_peer("partial"), sync_peer("cut"), sync_peer("silent")});
    next_status();
    script_->take_calls();

    send(SyncCommand {SyncCommand::Sync {}});
    EXPECT_EQ(next_status().kind, SyncStatusKind::Syncing);
    auto event = next_event();
    auto* pulled = std::get_if<SyncEvent::Pulled>(&event.value);
    ASSERT_NE(pulled, nullptr);
    // What arrived from the partial devices is still handed over.
    EXPECT_EQ(pulled->snapshot.channels, std::vector<std::string> {"https://www.youtube.com/@cut"});
    EXPECT_EQ(pulled->snapshot.history, std::vector<std::string> {"h1"});
    auto status = settled_status();
    EXPECT_EQ(status.kind, SyncStatusKind::NeedsAttention);
    EXPECT_EQ(status.message,
        "3 device operations failed: 2 devices sent only part of their data; 1 device sent nothing.");
    // Only the complete device counts as synced; the others get no last_sync_at.
    EXPECT_EQ(status.peers[0].last_sync_at, start_time);
    for (std::size_t index = 1; index < 4; ++index)
        EXPECT_FALSE(status.peers[index].last_sync_at) << status.peers[index].id;
    // A partial pull's error counts what arrived and names what stopped it: the missing
    // subscriptions, or the transport error that cut it short.
    EXPECT_EQ(status.peers[1].last_error,
        "only part of its data arrived (0 channels, 1 watched video): the device stopped before sending its "
        "subscriptions");
    EXPECT_EQ(status.peers[2].last_error,
        "only part of its data arrived (1 channel, 0 watched videos): transport error: io: Connection timed "
        "out");
    EXPECT_EQ(status.peers[3].last_error, "nothing arrived from the device");
    // Nothing came from the silent device, so nothing is pushed to it.
    auto calls = script_->take_calls();
    // A device that sent nothing is not pushed to, while the one cut short still is.
    EXPECT_EQ(std::ranges::count(calls, std::string("push silent")), 0);
    EXPECT_EQ(std::ranges::count(calls, std::string("push cut")), 1);
}

TEST_F(SyncWorkerTest, SyncPass_CommandsAreServedWhileDevicesAreSlow)
{
    // "waiting" is pending, so the first pass covers only "slow".
    start({sync_peer("slow"), sync_peer("waiting", true)});
    next_status();
    // Held pulls leave the pass stuck on "slow" until the flag is cleared.
    script_->hold_pulls = true;
    send(SyncCommand {SyncCommand::Sync {}});
    EXPECT_EQ(next_status().kind, SyncStatusKind::Syncing);
    // The pass is stuck on the device; approval does not wait for it, a second sync does.
    send(SyncCommand {SyncCommand::Approve {"waiting"}});
    send(SyncCommand {SyncCommand::Sync {}});
    // The approval is answered while the pass is still stuck, and the second sync waits its turn.
    auto status = next_status();
    EXPECT_EQ(status.message, "Device approved. Sync is ready.");
    EXPECT_FALSE(status.peers[1].pending_approval);
    script_->hold_pulls = false;
    status = settled_status();
    // The first pass, which covered only "slow", settles first.
    EXPECT_EQ(status.message, "Device sync is up to date.");
    // The queued sync runs next, now with both devices.
    EXPECT_EQ(next_status().kind, SyncStatusKind::Syncing);
    status = settled_status();
    EXPECT_EQ(status.peers[1].last_sync_at, start_time);
}

TEST_F(SyncWorkerTest, Pair_TheLimitCountsOnlyDevicesThatAreNotRevoked)
{
    std::vector<PeerRecord> full;
    // 64 records with no revocations, every odd one pending. Pending records count toward the
    // limit.
    for (int index = 0; index < 64; ++index)
        full.push_back(sync_peer(fmt::format("device-{:02}", index), index % 2 == 1));
    std::vector<PeerRecord> with_revoked = full;
    with_revoked[10].revoked_at = 50;
    with_revoked[20].revoked_at = 40; // the oldest revocation gives way

    start(full);
    next_status();
    send(SyncCommand {SyncCommand::Pair {"invite"}});
    auto status = settled_status();
    EXPECT_EQ(status.message, "peer store error: the approved-device limit has been reached");
    EXPECT_EQ(status.peers.size(), 64U);
    // The device paired before the limit check is forgotten on the transport.
    EXPECT_EQ(script_->take_calls().back(), "forget paired-device-id");
    stop();

    // The first worker's store is removed and ended_ reset, so the second run starts only from
    // with_revoked.
    std::filesystem::remove(path_);
    ended_ = false;
    start(with_revoked);
    next_status();
    send(SyncCommand {SyncCommand::Pair {"invite"}});
    status = settled_status();
    EXPECT_EQ(status.message, "Device authenticated. Review its fingerprint and approve access.");
    // The earliest revocation, device-20 at time 40, is dropped to make room. device-10, revoked
    // at 50, stays in place, and the new device is appended, so the count stays at 64.
    ASSERT_EQ(status.peers.size(), 64U);
    EXPECT_EQ(status.peers.back().id, "paired-device-id");
    EXPECT_EQ(std::ranges::count_if(
                  status.peers, [](const PeerRecord& record) { return record.id == "device-20"; }),
        0);
    EXPECT_EQ(status.peers[10].id, "device-10");
    auto stored = load_peer_store(path_);
    ASSERT_TRUE(stored) << stored.error().to_string();
    EXPECT_EQ(stored->size(), 64U);
}

TEST_F(SyncWorkerTest, Revoke_CoversEveryRecordWithTheId)
{
    // Two records share the id "twice", one approved and one pending.
    start({sync_peer("twice"), sync_peer("other"), sync_peer("twice", true)});
    next_status();
    send(SyncCommand {SyncCommand::Revoke {"twice"}});
    auto status = next_status();
    EXPECT_EQ(status.message, "Device revoked. Its key can no longer sync.");
    // The revoke leaves a single revoked record for the id, in the first record's place.
    ASSERT_EQ(status.peers.size(), 2U);
    EXPECT_EQ(status.peers[0].id, "twice");
    EXPECT_EQ(status.peers[0].revoked_at, start_time);
    EXPECT_EQ(status.peers[1], sync_peer("other"));
    EXPECT_EQ(*load_peer_store(path_), status.peers);
    script_->take_calls();

    send(SyncCommand {SyncCommand::Sync {}});
    settled_status();
    // The revoked id is no longer synced.
    EXPECT_EQ(script_->take_calls(), (std::vector<std::string> {"pull other", "push other"}));
}

TEST_F(SyncWorkerTest, Commands_ForUnknownOrRevokedDevicesSendNothing)
{
    start({sync_peer("gone", false, 7)});
    next_status();
    // Approving a revoked device, approving an unknown one and revoking an unknown one each
    // produce no event.
    send(SyncCommand {SyncCommand::Approve {"gone"}});
    send(SyncCommand {SyncCommand::Approve {"nobody"}});
    send(SyncCommand {SyncCommand::Revoke {"nobody"}});
    expect_no_event_after_idle();
    // The revoked record is saved unchanged.
    EXPECT_EQ(load_peer_store(path_)->front(), sync_peer("gone", false, 7));
}

TEST_F(SyncWorkerTest, Resync_AsksForAFreshSnapshotAfterThreeHundredSilentSeconds)
{
    // Polls a ManualTime counter for up to 20 s of real time, so the test moves the clock only
    // once the worker's wait has begun.
    auto reaches = [](const std::atomic<int>& counter, int count) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (counter < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        return counter >= count;
    };
    start({sync_peer("a")});
    next_status();

    // Before the application has asked for a sync, silence changes nothing.
    ASSERT_TRUE(reaches(time_->waits, 1));
    time_->now += 300;
    ASSERT_TRUE(reaches(time_->timeouts, 1));
    ASSERT_TRUE(reaches(time_->waits, 2));
    EXPECT_FALSE(events_->try_recv());

    send(SyncCommand {SyncCommand::Sync {}});
    settled_status();
    // After the sync a new wait begins with its own deadline. 299 s is not enough, which the 50 ms
    // of real time allowed for polling shows.
    ASSERT_TRUE(reaches(time_->waits, 3));
    time_->now += 299;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(time_->timeouts, 1);
    // One more second reaches the deadline, and the worker asks for a fresh snapshot.
    time_->now += 1;
    ASSERT_TRUE(reaches(time_->timeouts, 2));
    auto event = next_event();
    EXPECT_TRUE(std::holds_alternative<SyncEvent::SnapshotWanted>(event.value));
    // The timeout itself makes no transport calls; these are the startup restore and the requested
    // sync.
    EXPECT_EQ(script_->take_calls(), (std::vector<std::string> {"restore key-a", "pull a", "push a"}));

    // The wait starts afresh after each command.
    ASSERT_TRUE(reaches(time_->waits, 4));
    // 200 s, then a command with no answer, then 200 s more: each command starts a fresh 300 s
    // wait, so 400 s in all does not time out.
    time_->now += 200;
    send(SyncCommand {SyncCommand::Approve {"nobody"}});
    ASSERT_TRUE(reaches(time_->waits, 5));
    time_->now += 200;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(time_->timeouts, 2);
}

// The first status within 20 s whose list satisfies `wanted`; other events are passed over.
template<class Wanted>
std::optional<SyncStatus> status_where(orvo::channel::Receiver<SyncEvent>& events, Wanted wanted)
{
    // Waits up to 20 s of real time. Events that do not match, statuses or not, are consumed and
    // dropped.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        auto event = events.recv_timeout(100ms);
        if (!event)
            continue;
        if (auto* status = std::get_if<SyncEvent::Status>(&event->value); status && wanted(status->status))
            return std::move(status->status);
    }
    return std::nullopt;
}

// A worker of another window on the same store, with a transport of its own.
class OtherWindow {
public:
    // The second worker has its own script, clock and command and event channels, and its own key,
    // but uses the same store file as the fixture's worker.
    explicit OtherWindow(const std::filesystem::path& store)
    {
        auto [commands_tx, commands_rx] = orvo::channel::bounded<SyncCommand>(8);
        auto [events_tx, events_rx] = orvo::channel::unbounded<SyncEvent>();
        commands.emplace(std::move(commands_tx));
        events.emplace(std::move(events_rx));
        // The thread captures `this`, which is why copying is deleted.
        thread_ = std::thread(
            [this, store, commands = std::move(commands_rx), events = std::move(events_tx)]() mutable {
                run_worker(std::move(commands), std::move(events), store, "other-key",
                    std::make_unique<ScriptedTransport>(script), std::make_unique<ManualClock>(time));
            });
    }
    ~OtherWindow()
    {
        // Dropping the sender disconnects the worker's command channel, so the join below returns.
        commands.reset();
        thread_.join();
    }
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;

    // The first status within 20 s whose list satisfies `wanted`.
    template<class Wanted> std::optional<SyncStatus> status_until(Wanted wanted)
    {
        return status_where(*events, wanted);
    }

    std::shared_ptr<TransportScript> script = std::make_shared<TransportScript>();
    std::shared_ptr<ManualTime> time = std::make_shared<ManualTime>();
    std::optional<orvo::channel::Sender<SyncCommand>> commands;
    std::optional<orvo::channel::Receiver<SyncEvent>> events;

private:
    std::thread thread_;
};

// Two windows on one device list: a device paired and approved in one shows in the other,
// whose transport follows (restores the approved device, forgets the revoked one), and a sync
// in the other window keeps it in the file.
TEST_F(SyncWorkerTest, TwoWindows_EachFollowsTheOthersDeviceList)
{
    start({sync_peer("a")});
    next_status();
    // Waits until the other window has read the one stored record before the test changes
    // anything.
    OtherWindow other(path_);
    ASSERT_TRUE(other.status_until([](const SyncStatus& status) { return status.peers.size() == 1; }));
    other.script->take_calls();

    const std::string id = "paired-device-id";
    // Returns a check for the paired device being listed, not revoked, and pending or approved as
    // asked.
    const auto listed = [&](bool pending) {
        return [&, pending](const SyncStatus& status) {
            return std::ranges::any_of(status.peers, [&](const PeerRecord& peer) {
                return peer.id == id && peer.pending_approval == pending && !peer.revoked_at;
            });
        };
    };
    send(SyncCommand {SyncCommand::Pair {"invite"}});
    settled_status();
    auto seen = other.status_until(listed(true));
    ASSERT_TRUE(seen) << "the other window never listed the paired device";
    // A device still waiting for approval is not restored in the other window.
    EXPECT_TRUE(other.script->take_calls().empty()) << "a device waiting for approval gets no route";

    send(SyncCommand {SyncCommand::Approve {id}});
    settled_status();
    // Once the other window sees the approval, it restores the device on its own transport.
    ASSERT_TRUE(other.status_until(listed(false)));
    EXPECT_EQ(other.script->take_calls(), std::vector<std::string> {"restore key-paired-device-id"});

    // "Sync now" in the other window syncs with the device approved here and keeps it.
    ASSERT_TRUE(other.commands->try_send(SyncCommand {SyncCommand::Sync {}}));
    // Waits for the first status of the other window's pass that is not "Syncing".
    ASSERT_TRUE(other.status_until([](const SyncStatus& status) {
        return status.kind != SyncStatusKind::Syncing && status.message != "Syncing approved devices…";
    }));
    auto calls = other.script->take_calls();
    EXPECT_NE(std::ranges::find(calls, "pull paired-device-id"), calls.end());
    auto stored = load_peer_store(path_);
    ASSERT_TRUE(stored);
    // The other window's save keeps the approved device that this window added.
    ASSERT_EQ(stored->size(), 2U);
    EXPECT_EQ(stored->at(1).id, id);
    EXPECT_FALSE(stored->at(1).pending_approval);

    send(SyncCommand {SyncCommand::Revoke {id}});
    settled_status();
    ASSERT_TRUE(other.status_until([&](const SyncStatus& status) {
        return std::ranges::any_of(
            status.peers, [&](const PeerRecord& peer) { return peer.id == id && peer.revoked_at; });
    }));
    // Once the other window sees the revocation, it forgets the device on its transport.
    EXPECT_EQ(other.script->take_calls(), std::vector<std::string> {"forget paired-device-id"});
}

// The state of a device, as its list holds it: "pending", "approved", "revoked" or "gone".
std::string state_in(const SyncStatus& status, std::string_view id)
{
    // The first record with the id decides the state. No record gives "gone".
    auto record = std::ranges::find_if(status.peers, [&](const PeerRecord& peer) { return peer.id == id; });
    if (record == status.peers.end())
        return "gone";
    if (record->revoked_at)
        return "revoked";
    return record->pending_approval ? "pending" : "approved";
}

// A status about a device paired here, or about the list as a whole, tells the state that the
// other window left: never that a device approved, revoked or declined there still waits for
// review here.
TEST_F(SyncWorkerTest, TwoWindows_TheStatusTellsWhatTheOtherWindowDid)
{
    start({});
    EXPECT_EQ(next_status().message, "Paste a Grayjay pairing invite to add your first device.");
    OtherWindow other(path_);
    // Waits for the other window's first status before sending it anything.
    ASSERT_TRUE(other.status_until([](const SyncStatus&) { return true; }));

    // What `command`, sent in the other window for `id`, leaves in this window's status once
    // this window's list shows `state`.
    const auto after_other = [&](SyncCommand command, const std::string& id, std::string_view state) {
        EXPECT_TRUE(other.commands->try_send(std::move(command)));
        auto seen
            = status_where(*events_, [&](const SyncStatus& status) { return state_in(status, id) == state; });
        EXPECT_TRUE(seen) << id << " never became " << state << " here";
        return seen.value_or(SyncStatus {});
    };
    // Waits until the other window lists the device, so a command sent there finds it.
    const auto seen_there = [&](const std::string& id) {
        ASSERT_TRUE(
            other.status_until([&](const SyncStatus& status) { return state_in(status, id) != "gone"; }));
    };

    // No step was taken here: the status follows the list.
    other.script->pair_result = std::string("their-device");
    // The status here follows the list without taking any step: pending, then approved.
    auto status = after_other(SyncCommand {SyncCommand::Pair {"their-invite"}}, "their-device", "pending");
    EXPECT_EQ(status.message, "Approve a paired device to start syncing.");
    seen_there("their-device");
    status = after_other(SyncCommand {SyncCommand::Approve {"their-device"}}, "their-device", "approved");
    EXPECT_EQ(status.message, "Approved devices are ready to sync.");

    // A device paired here.
    send(SyncCommand {SyncCommand::Pair {"invite"}});
    EXPECT_EQ(settled_status().message, "Device authenticated. Review its fingerprint and approve access.");
    const std::string id = "paired-device-id";
    seen_there(id);
    // For a device paired here, the status reports the approval, revocation or decline made in the
    // other window, not that it still waits for review.
    status = after_other(SyncCommand {SyncCommand::Approve {id}}, id, "approved");
    EXPECT_EQ(status.kind, SyncStatusKind::Ready);
    EXPECT_EQ(status.message, "Device approved. Sync is ready.");
    status = after_other(SyncCommand {SyncCommand::Revoke {id}}, id, "revoked");
    EXPECT_EQ(status.message, "Device revoked. Its key can no longer sync.");

    script_->pair_result = std::string("declined-device");
    send(SyncCommand {SyncCommand::Pair {"invite"}});
    EXPECT_EQ(settled_status().message, "Device authenticated. Review its fingerprint and approve access.");
    seen_there("declined-device");
    status = after_other(SyncCommand {SyncCommand::Decline {"declined-device"}}, "declined-device", "gone");
    EXPECT_EQ(status.message, "Device declined. It was not given access.");

    // A pass's outcome stands for the devices it had: not "up to date" with none left.
    send(SyncCommand {SyncCommand::Sync {}});
    EXPECT_EQ(settled_status().message, "Device sync is up to date.");
    // After the sync the only device left is revoked, so the status returns to asking for an
    // invite.
    status = after_other(SyncCommand {SyncCommand::Revoke {"their-device"}}, "their-device", "revoked");
    EXPECT_EQ(status.message, "Paste a Grayjay pairing invite to add your first device.");
}

// Two windows keep one record of what each device sent: a window that saves it keeps what the
// other saved since, and takes a pull in against what the other window's pull recorded.
TEST_F(SyncWorkerTest, TwoWindows_ShareTheRecordOfWhatDevicesSent)
{
    // Both devices send one watch, timed a minute before the start.
    SyncSnapshot sent;
    sent.history = {"v1"};
    sent.history_times = {{"v1", start_time - 60}};
    script_->pulls["a"] = sent;
    script_->pulls["b"] = sent;
    start({sync_peer("a"), sync_peer("b")});
    next_status();
    // The other window reads the record before this one writes it, and does not reach "b".
    OtherWindow other(path_);
    other.script->pulls["a"] = sent;
    other.script->pulls["b"] = std::unexpected(SyncError::transport("io: Connection refused"));
    ASSERT_TRUE(other.status_until([](const SyncStatus&) { return true; }));

    send(SyncCommand {SyncCommand::Sync {}});
    auto event = next_event();
    while (!std::holds_alternative<SyncEvent::Pulled>(event.value))
        event = next_event();
    EXPECT_EQ(std::get<SyncEvent::Pulled>(event.value).snapshot.history, std::vector<std::string> {"v1"});
    EXPECT_EQ(settled_status().message, "Device sync is up to date.");
    // The application stored the watch: only now is it recorded as taken.
    send(SyncCommand {SyncCommand::Stored {std::get<SyncEvent::Pulled>(event.value).pass}});
    const auto memory_path = path_.parent_path() / std::string(device_memory_file_name);
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    // Polls the device memory file for up to 20 s until it records a's watch.
    auto recorded = [&] {
        auto saved = DeviceMemory::load(memory_path);
        return saved && saved->devices.contains("a") && saved->devices.at("a").history.contains("v1");
    };
    while (!recorded() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(recorded()) << "the stored watch was never recorded";
    // The other window has taken in the list saved by this pass before it syncs.
    ASSERT_TRUE(other.status_until(
        [](const SyncStatus& status) { return !status.peers.empty() && status.peers[0].last_sync_at; }));

    ASSERT_TRUE(other.commands->try_send(SyncCommand {SyncCommand::Sync {}}));
    std::vector<std::string> pulled_there;
    bool begun = false;
    // Collects the watches in the other window's Pulled events and stops at the first status after
    // its pass began that is not "Syncing".
    for (;;) {
        auto there = other.events->recv_timeout(20s);
        ASSERT_TRUE(there) << "the other window's pass never ended";
        if (auto* pulled = std::get_if<SyncEvent::Pulled>(&there->value))
            pulled_there.insert(
                pulled_there.end(), pulled->snapshot.history.begin(), pulled->snapshot.history.end());
        auto* status = std::get_if<SyncEvent::Status>(&there->value);
        if (status == nullptr)
            continue;
        if (status->status.kind == SyncStatusKind::Syncing)
            begun = true;
        else if (begun)
            break;
    }
    // The other window checks its pull against the memory this window saved, so the watch is not
    // handed over again.
    EXPECT_TRUE(pulled_there.empty()) << "a watch the device sent before was taken again";

    auto memory = DeviceMemory::load(path_.parent_path() / std::string(device_memory_file_name));
    ASSERT_TRUE(memory) << memory.error().to_string();
    EXPECT_TRUE(memory->devices.contains("a"));
    // The other window's save kept what this window recorded for "b", though its own pull from "b"
    // failed.
    ASSERT_TRUE(memory->devices.contains("b")) << "the other window's save lost what this one recorded";
    EXPECT_EQ(memory->devices.at("b").history.size(), 1U);
}

// What a pass hands to the library is remembered as taken only once the application says it
// stored it. What it could not store is told, and comes again with the next pass; once stored,
// it does not come again.
TEST_F(SyncWorkerTest, SyncPass_WhatTheLibraryCouldNotStoreIsToldAndComesAgain)
{
    SyncSnapshot sent;
    sent.channels = {"https://www.youtube.com/channel/UCstoredChannel0000000001"};
    sent.channel_times = {{sent.channels[0], 1'700'000'000}};
    sent.history = {"v1", "v2"};
    sent.history_times = {{"v1", 1'700'000'060}, {"v2", 1'700'000'120}};
    script_->pulls["a"] = sent;
    // The test answers each batch itself, choosing what to report as not stored.
    answer_batches_ = false;
    start({sync_peer("a")});
    next_status();
    // One pass: what it handed to the library, and the status that follows: what is still to
    // come while the batch waits for its answer, else the pass's outcome.
    auto run_pass = [&] {
        send(SyncCommand {SyncCommand::Sync {}});
        std::optional<SyncEvent::Pulled> handed;
        EXPECT_EQ(next_status().message, "Syncing approved devices…");
        for (;;) {
            auto event = next_event();
            if (auto* pulled = std::get_if<SyncEvent::Pulled>(&event.value))
                handed = std::move(*pulled);
            if (auto* status = std::get_if<SyncEvent::Status>(&event.value))
                return std::pair(handed, status->status);
        }
    };
    struct Case {
        bool watches;
        bool channels;
        std::string told;
    };
    // In each case the first flag says whether the watches were stored and the second whether the
    // channels were. A part that was not stored is counted in the message.
    const std::vector<Case> cases {
        {false, true,
            "Device sync could not save everything here: 2 watched videos were not stored and will come "
            "again with the next pass."},
        {true, false,
            "Device sync could not save everything here: 1 channel change was not stored and will come "
            "again with the next pass."},
        {false, false,
            "Device sync could not save everything here: 2 watched videos and 1 channel change were not "
            "stored and will come again with the next pass."},
    };
    for (const auto& failed : cases) {
        auto [handed, status] = run_pass();
        ASSERT_TRUE(handed);
        // v2, timed later, comes before v1.
        EXPECT_EQ(handed->snapshot.history, (std::vector<std::string> {"v2", "v1"}));
        EXPECT_EQ(handed->snapshot.channels, sent.channels);
        EXPECT_EQ(status.kind, SyncStatusKind::Syncing);
        EXPECT_EQ(status.message,
            "Taking in what your devices sent: 2 watched videos and 1 channel change still to come.");
        send(SyncCommand {SyncCommand::Stored {handed->pass, failed.watches, failed.channels}});
        status = next_status();
        EXPECT_EQ(status.kind, SyncStatusKind::NeedsAttention);
        EXPECT_EQ(status.message, failed.told);
        // The part that was stored is remembered; the next pass brings only the rest, and
        // its answer that all of it was stored settles it.
        auto [again, waiting] = run_pass();
        ASSERT_TRUE(again);
        EXPECT_EQ(again->snapshot.history.empty(), failed.watches);
        EXPECT_EQ(again->snapshot.channels.empty(), failed.channels);
        send(SyncCommand {SyncCommand::Stored {again->pass}});
        EXPECT_EQ(next_status().message, "Device sync is up to date.");
        // A third pass hands over nothing.
        auto [nothing, quiet] = run_pass();
        EXPECT_FALSE(nothing) << "what was stored came again";
        EXPECT_EQ(quiet.message, "Device sync is up to date.");
        // The device sends everything as new once more for the next case: the worker starts
        // afresh on an empty record.
        if (HasFailure())
            return;
        // Stops the worker and removes the device memory, so the next case starts from an empty
        // record. The peer store with "a" stays.
        stop();
        std::filesystem::remove(path_.parent_path() / std::string(device_memory_file_name));
        start({});
        next_status();
    }
}

// A record of what devices sent that does not read is set aside and the user is told. It kept a
// device's old removal (sent with a clock a year ahead) from undoing the user's re-subscribe, and
// a watch the history file has let go of from coming back: the device that synced before is
// relearnt, so neither comes back on the first pass after the damage, nor on the next.
TEST_F(SyncWorkerTest, DeviceMemory_ADamagedRecordIsSetAsideToldAndKeepsGuarding)
{
    const std::string channel = "https://www.youtube.com/@resubscribed";
    // Each case damages the memory file in its own way: bytes that are not a record, cut-off JSON,
    // an empty file, an unknown version, a file padded with 65 MiB of spaces, and a folder in the
    // file's place.
    const std::vector<std::pair<std::string, std::function<void(const std::filesystem::path&)>>> cases {
        {"garbage", [](const auto& path) { std::ofstream(path) << "\x01\x02 not a record"; }},
        {"truncated",
            [](const auto& path) { std::ofstream(path) << R"({"version":1,"devices":{"a":{"history":{"v)"; }},
        {"empty", [](const auto& path) { std::ofstream {path}; }},
        {"unknown version", [](const auto& path) { std::ofstream(path) << R"({"version":3,"devices":{}})"; }},
        {"65 MiB",
            [](const auto& path) {
                std::ofstream file(path);
                file << R"({"version":2,"devices":{}})";
                file << std::string(65U * 1024U * 1024U, ' ');
            }},
        {"a folder", [](const auto& path) { std::filesystem::create_directories(path / "inside"); }},
    };
    for (auto const& [name, damage] : cases) {
        SCOPED_TRACE(name);
        stop();
        ended_ = false;
        // Each case uses its own folder, so a file set aside in an earlier case cannot affect this
        // one.
        path_ = folder_.path() / name / "orvo-lume" / "grayjay-peers.json";
        auto const memory_path = path_.parent_path() / std::string(device_memory_file_name);
        auto peer = sync_peer("a");
        // "a" synced an hour before the start, so the worker knows it as a device it has synced
        // with.
        peer.last_sync_at = start_time - 3600;
        ASSERT_TRUE(save_peer_store(path_, {peer}));
        damage(memory_path);
        SyncSnapshot sent;
        // The removal is dated a year after the start and the watch 400 days before it.
        sent.removals = {{channel, start_time + 365 * 86'400}};
        sent.history = {"v_forgotten"};
        sent.history_times = {{"v_forgotten", start_time - 400 * 86'400}};
        script_->pulls["a"] = sent;
        start({});

        // Told at once, and the damaged content kept under a name of its own.
        auto status = next_status();
        EXPECT_NE(status.message.find("The record of what your devices sent could not be read ("),
            std::string::npos)
            << status.message;
        // The damaged file is kept as "<name>.unreadable-<start_time>", and the status names it.
        auto const aside = fmt::format("{}.unreadable-{}", device_memory_file_name, start_time);
        EXPECT_NE(status.message.find(fmt::format("it was kept as {}.", aside)), std::string::npos)
            << status.message;
        EXPECT_TRUE(std::filesystem::exists(path_.parent_path() / aside));
        // A fresh record replaces it, with "a" marked to be relearnt.
        auto const fresh = DeviceMemory::load(memory_path);
        ASSERT_TRUE(fresh) << fresh.error().to_string();
        ASSERT_TRUE(fresh->devices.contains("a"));
        EXPECT_TRUE(fresh->devices.at("a").relearn);

        // Re-subscribed here an hour ago: the device's old removal of a channel the library
        // knows is not taken in. A watch the library has no record of is: the history file is
        // what keeps a watch from coming back.
        SyncSnapshot local;
        // This device subscribed to the channel an hour before the start, before the removal is
        // supposedly dated.
        local.channels = {channel};
        local.channel_times = {{channel, start_time - 3600}};
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            send(SyncCommand {SyncCommand::Sync {local}});
            EXPECT_EQ(next_status().kind, SyncStatusKind::Syncing);
            auto event = next_event();
            // On the first pass the removal dated after its arrival is dropped and reported, while
            // the old watch is still handed over.
            if (pass == 0) {
                auto* pulled = std::get_if<SyncEvent::Pulled>(&event.value);
                ASSERT_NE(pulled, nullptr);
                EXPECT_TRUE(pulled->snapshot.removals.empty()) << "the old removal came back";
                EXPECT_EQ(pulled->snapshot.history, std::vector<std::string> {"v_forgotten"});
                auto const outcome = settled_status();
                EXPECT_NE(outcome.message.find("dated later than their arrival were not taken in"),
                    std::string::npos)
                    << outcome.message;
            } else {
                auto* outcome = std::get_if<SyncEvent::Status>(&event.value);
                ASSERT_NE(outcome, nullptr) << "something came again";
                EXPECT_EQ(outcome->status.message, "Device sync is up to date.");
            }
        }
        auto const kept = DeviceMemory::load(memory_path);
        ASSERT_TRUE(kept);
        // After the passes "a" is no longer marked to be relearnt, and the watch is in its record.
        EXPECT_FALSE(kept->devices.at("a").relearn);
        EXPECT_TRUE(kept->devices.at("a").history.contains("v_forgotten"));
    }
}

TEST_F(SyncWorkerTest, Shutdown_EndsTheWorkerWithoutAnotherEvent)
{
    start({sync_peer("a")});
    next_status();
    // The worker ends on the Shutdown command while the sender is still held, and sends no event
    // first.
    send(SyncCommand {SyncCommand::Shutdown {}});
    EXPECT_TRUE(worker_ends_within(20s));
    EXPECT_FALSE(events_->try_recv());
}

} // namespace
