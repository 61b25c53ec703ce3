// The application's side of device sync: starting the worker from the secret broker's key,
// the handles without a worker, queuing commands, draining events and the invite buffer.

#include "orvo/runtime/channel/channel.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"
#include "sync/peer_store.hpp"
#include "sync_handle/device_sync_handle.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numeric>
#include <stop_token>
#include <thread>

namespace {

using namespace device_sync;
using namespace std::chrono_literals;
using device_sync::DeviceSyncHandle;
using device_sync::DeviceSyncSetup;

// Bytes 0, 1, 2, …, count − 1; the counts used here stay far below 256, so nothing wraps.
std::vector<std::uint8_t> counting_bytes(std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t {0});
    return bytes;
}

DeviceSyncSetup setup_with(
    std::expected<std::vector<std::uint8_t>, std::string> answer, std::filesystem::path state)
{
    DeviceSyncSetup setup;
    // The broker callback checks the application name it is asked with, then returns either the
    // given bytes or the given error.
    setup.secret = [answer](std::string_view app_name,
                       std::stop_token) -> std::expected<orvo::crypto::SecretBytes, std::string> {
        EXPECT_EQ(app_name, "Orvo Lume");
        if (!answer)
            return std::unexpected(answer.error());
        return orvo::crypto::SecretBytes(std::span<const std::uint8_t>(*answer));
    };
    setup.state_dir = std::move(state);
    return setup;
}

// Polls until the status leaves "Loading approved devices…", at most 20 seconds.
SyncStatus first_worker_status(DeviceSyncHandle& handle)
{
    // Polling every 5 ms; on timeout the test records a failure but still returns the current
    // status so the caller can go on.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (handle.poll_events().changed)
            return handle.status();
        std::this_thread::sleep_for(5ms);
    }
    ADD_FAILURE() << "the worker never reported";
    return handle.status();
}

std::vector<std::string> thread_names()
{
    std::vector<std::string> names;
    // Each entry in /proc/self/task is a thread of this process, and its comm file holds the
    // thread's name. Linux cuts that name to 15 characters.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    return names;
}

class DeviceSyncStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state_ = temp_.path();
        // An empty path means the temporary folder could not be made; the fatal assertion stops
        // the test before any worker starts.
        ASSERT_FALSE(state_.empty());
    }

    orvo::testing::TempFolder temp_;
    std::filesystem::path state_;
};

TEST_F(DeviceSyncStartTest, KeyMaterialIsTheLabelAZeroByteAndTheSecret)
{
    // Worked out with Python's hashlib and dissononce's X25519.
    const auto material = device_sync::device_key_material(counting_bytes(16));
    std::string hex;
    for (auto byte : material)
        hex += fmt::format("{:02x}", byte);
    EXPECT_EQ(hex, "b68eda856f4679c7a7ea22c14b0b3b80cc2fc5bbd426da4dd81b1bd529c21344");

    auto handle = DeviceSyncHandle::start("Orvo Lume", setup_with(counting_bytes(16), state_));
    // Before the worker reports, the handle already shows a loading message with kind Ready.
    EXPECT_EQ(handle.status().message, "Loading approved devices…");
    EXPECT_EQ(handle.status().kind, SyncStatusKind::Ready);
    // The first worker status replaces the loading one and carries the device's public key as
    // base64.
    auto status = first_worker_status(handle);
    EXPECT_EQ(status.message, "Paste a Grayjay pairing invite to add your first device.");
    EXPECT_EQ(status.local_key, "wofpXE+lEc9YrXbD+qscB2c9RoZdIjqw1wtZExLchGY=");
}

TEST_F(DeviceSyncStartTest, BrokerFailuresEndTheWorkerWithAStatusThatSaysWhy)
{
    struct Case {
        std::expected<std::vector<std::uint8_t>, std::string> secret;
        std::string message;
    };
    // A broker error is reported after the "device key unavailable: " prefix. Fifteen bytes are
    // refused as too short, while the sixteen used in the test above are accepted.
    const std::vector<Case> cases {
        {std::unexpected(std::string("no Secret Service answers on the session bus")),
            "device key unavailable: no Secret Service answers on the session bus"},
        {counting_bytes(15), "device key unavailable: host secret broker returned insufficient key material"},
    };
    for (const auto& item : cases) {
        auto handle = DeviceSyncHandle::start("Orvo Lume", setup_with(item.secret, state_));
        auto status = first_worker_status(handle);
        EXPECT_EQ(status.kind, SyncStatusKind::Unavailable);
        EXPECT_EQ(status.message, item.message);
        EXPECT_FALSE(status.local_key);
        EXPECT_FALSE(handle.available());
    }
}

TEST_F(DeviceSyncStartTest, WorkerRunsUnderItsCutNameAndKeepsItsStoreInTheStateFolder)
{
    auto handle = DeviceSyncHandle::start("Orvo Lume", setup_with(counting_bytes(32), state_));
    first_worker_status(handle);
    auto names = thread_names();
    EXPECT_NE(std::ranges::find(names, "lume-grayjay-sy"), names.end());

    // A Sync command makes the worker write its peer store under state_/orvo-lume, which the loop
    // below waits for for up to 20 s.
    ASSERT_TRUE(handle.send(SyncCommand {SyncCommand::Sync {}}));
    const auto store = state_ / "orvo-lume" / "grayjay-peers.json";
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!std::filesystem::exists(store) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(std::filesystem::is_regular_file(store));
}

// The program's end waits for the worker, also while the worker waits for the secret broker
// (the keyring may wait for the user to unlock it): the stop reaches that wait.
TEST_F(DeviceSyncStartTest, StoppingEndsAWorkerThatWaitsForTheBroker)
{
    // A worker of an earlier test that a loaded machine kept past its end wait is let go first,
    // so that the names looked at below are this test's.
    const auto earlier_gone = std::chrono::steady_clock::now() + 20s;
    const auto worker_running = [] {
        const auto names = thread_names();
        return std::ranges::find(names, "lume-grayjay-sy") != names.end();
    };
    // Waits up to 20 s for a worker thread left by an earlier test to exit, so the name check at
    // the end sees only this test's worker.
    while (worker_running() && std::chrono::steady_clock::now() < earlier_gone)
        std::this_thread::sleep_for(5ms);
    std::atomic<bool> asked {false};
    auto setup = setup_with(counting_bytes(32), state_);
    setup.secret = [&asked](std::string_view,
                       std::stop_token stop) -> std::expected<orvo::crypto::SecretBytes, std::string> {
        asked = true;
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // The predicate is always false, so only a stop request ends this wait before 60 s; the
        // returned error says why the broker never answered.
        wake.wait_for(lock, stop, 60s, [] { return false; });
        return std::unexpected(std::string("stopped while waiting"));
    };
    auto handle = DeviceSyncHandle::start("Orvo Lume", std::move(setup));
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The worker is known to be inside the blocking callback before stopping is tried.
    while (!asked && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(asked);

    const auto began = std::chrono::steady_clock::now();
    EXPECT_TRUE(handle.stop_worker(kSyncWorkerEndWait));
    // Finishing within kSyncWorkerEndWait, far under the callback's 60 s, shows the stop reached
    // the broker wait.
    EXPECT_LT(std::chrono::steady_clock::now() - began, kSyncWorkerEndWait);
    auto names = thread_names();
    EXPECT_EQ(std::ranges::find(names, "lume-grayjay-sy"), names.end());
}

// A handle over channels the test holds in place of a worker.
struct HeldHandle {
    orvo::channel::Receiver<SyncCommand> commands;
    orvo::channel::Sender<SyncEvent> events;
    DeviceSyncHandle handle;

    static HeldHandle make()
    {
        // Commands go through a bounded channel, as a real worker's do, while events are
        // unbounded.
        auto [commands_tx, commands_rx]
            = orvo::channel::bounded<SyncCommand>(device_sync::kSyncCommandCapacity);
        auto [events_tx, events_rx] = orvo::channel::unbounded<SyncEvent>();
        return HeldHandle {std::move(commands_rx), std::move(events_tx),
            DeviceSyncHandle(std::move(commands_tx), std::move(events_rx), SyncStatus {})};
    }
};

TEST(DeviceSyncHandle, QueuesWithoutBlockingAndDropsWhatDoesNotFit)
{
    auto held = HeldHandle::make();
    // An empty invite is refused without queueing anything, since the first command received is
    // peer-0's approval.
    EXPECT_FALSE(held.handle.pair(""));
    for (int index = 0; index < 8; ++index)
        EXPECT_TRUE(held.handle.approve(fmt::format("peer-{}", index)));
    // With eight approvals queued, one more command fails at once instead of blocking.
    EXPECT_FALSE(held.handle.send(SyncCommand {SyncCommand::Sync {}}));
    EXPECT_EQ(held.commands.try_recv()->value, SyncCommand {SyncCommand::Approve {"peer-0"}}.value);
}

TEST(DeviceSyncHandle, DroppingTheHandleAsksTheWorkerToShutDown)
{
    auto held = HeldHandle::make();
    ASSERT_TRUE(held.handle.revoke("peer"));
    {
        // The moved-to handle dies at the end of this block, which queues Shutdown after the
        // earlier Revoke and then drops the sender, so the channel reports Disconnected.
        auto dropped = std::move(held.handle);
    }
    EXPECT_EQ(held.commands.try_recv()->value, SyncCommand {SyncCommand::Revoke {"peer"}}.value);
    EXPECT_EQ(held.commands.try_recv()->value, SyncCommand {SyncCommand::Shutdown {}}.value);
    EXPECT_EQ(held.commands.try_recv().error(), orvo::channel::TryRecvError::Disconnected);
}

// A moved handle carries all it held; the one moved from has no worker, and one that takes
// another's first stops its own.
TEST(DeviceSyncHandle, MovingCarriesEverythingAndLeavesNoWorkerBehind)
{
    auto held = HeldHandle::make();
    SyncStatus ready {"ready", {}, "key", SyncStatusKind::Ready};
    PeerRecord approved;
    approved.id = "peer";
    ready.peers.push_back(approved);
    held.handle.set_revoke_asked("peer");
    // The status is queued on the channel before the move, so only the moved-to handle can poll
    // it.
    ASSERT_TRUE(held.events.send(SyncEvent {SyncEvent::Status {ready}}));

    DeviceSyncHandle moved(std::move(held.handle));
    EXPECT_EQ(moved.revoke_asked(), "peer");
    EXPECT_TRUE(moved.poll_events().changed);
    EXPECT_TRUE(moved.available());
    EXPECT_EQ(moved.status().message, "ready");
    EXPECT_TRUE(moved.approve("peer"));
    // The moved-from handle has no channel left, so it refuses commands and never reports a
    // change.
    EXPECT_FALSE(held.handle.approve("peer")); // NOLINT(bugprone-use-after-move): its state is defined
    EXPECT_FALSE(held.handle.poll_events().changed);

    auto other = HeldHandle::make();
    // Move assignment first shuts down the handle's own worker, Shutdown and then disconnect,
    // before taking over held's channels.
    other.handle = std::move(moved);
    EXPECT_EQ(other.handle.revoke_asked(), "peer");
    EXPECT_EQ(other.commands.try_recv()->value, SyncCommand {SyncCommand::Shutdown {}}.value);
    EXPECT_EQ(other.commands.try_recv().error(), orvo::channel::TryRecvError::Disconnected);
    // The approval made through `moved` landed on held's channel, which other.handle now reaches
    // too.
    EXPECT_EQ(held.commands.try_recv()->value, SyncCommand {SyncCommand::Approve {"peer"}}.value);
    EXPECT_TRUE(other.handle.revoke("peer"));
    EXPECT_EQ(held.commands.try_recv()->value, SyncCommand {SyncCommand::Revoke {"peer"}}.value);
}

TEST(DeviceSyncHandle, PollKeepsChangedStatusesPulledDataAndResyncRequests)
{
    auto held = HeldHandle::make();
    SyncStatus status {"Device sync is up to date.", {}, "key", SyncStatusKind::Ready};
    PeerRecord record;
    record.id = "peer";
    status.peers.push_back(record);

    auto send = [&](SyncEvent event) { ASSERT_TRUE(held.events.send(std::move(event))); };
    send(SyncEvent {SyncEvent::Status {status}});
    send(SyncEvent {SyncEvent::Pulled {SyncSnapshot {{"a"}, {}, {}}, 1}});
    send(SyncEvent {SyncEvent::Pulled {SyncSnapshot {{}, {"b"}, {}}, 2}});
    auto polled = held.handle.poll_events();
    EXPECT_TRUE(polled.changed);
    EXPECT_FALSE(polled.snapshot_wanted);
    // Pulled events are kept in arrival order, each with its snapshot and number.
    EXPECT_EQ(polled.pulled, (std::vector<SyncEvent::Pulled> {{{{"a"}, {}, {}}, 1}, {{{}, {"b"}, {}}, 2}}));

    send(SyncEvent {SyncEvent::Status {status}});
    // A status equal to the current one does not count as a change.
    EXPECT_FALSE(held.handle.poll_events().changed);

    status.peers[0].last_error = "transport error: io: Connection refused";
    send(SyncEvent {SyncEvent::Status {status}});
    // A snapshot request is reported in the same poll as the status change.
    send(SyncEvent {SyncEvent::SnapshotWanted {}});
    polled = held.handle.poll_events();
    EXPECT_TRUE(polled.changed);
    EXPECT_TRUE(polled.snapshot_wanted);
    EXPECT_EQ(held.handle.status(), status);
}

// The revoke confirmation is asked for a device of the list: once another window revoked it,
// it is gone, and approving the device again later does not bring the old question back.
TEST(DeviceSyncHandle, RevokeConfirmationEndsWhenTheDeviceIsNoLongerApproved)
{
    auto held = HeldHandle::make();
    SyncStatus status {"Approved devices are ready to sync.", {}, "key", SyncStatusKind::Ready};
    PeerRecord record;
    record.id = "peer";
    status.peers.push_back(record);
    auto poll_with = [&](const SyncStatus& sent) {
        ASSERT_TRUE(held.events.send(SyncEvent {SyncEvent::Status {sent}}));
        // The poll result is not needed; polling only applies the status so revoke_asked can be
        // checked.
        static_cast<void>(held.handle.poll_events());
    };
    poll_with(status);
    held.handle.set_revoke_asked("peer");

    // A newer sync time keeps the peer approved, so the pending revoke question stays.
    status.peers[0].last_sync_at = 1'800'000'000; // still approved
    poll_with(status);
    EXPECT_EQ(held.handle.revoke_asked(), "peer");

    // Once the peer is revoked the question is dropped, and clearing revoked_at again does not
    // bring it back.
    status.peers[0].revoked_at = 1'800'000'100;
    poll_with(status);
    EXPECT_FALSE(held.handle.revoke_asked());
    status.peers[0].revoked_at.reset();
    poll_with(status);
    EXPECT_FALSE(held.handle.revoke_asked());

    held.handle.set_revoke_asked("peer");
    // A peer awaiting approval is not an approved one either, so the question ends here too.
    status.peers[0].pending_approval = true;
    poll_with(status);
    EXPECT_FALSE(held.handle.revoke_asked());
}

TEST(DeviceSyncHandle, HandlesWithoutWorkerRefuseEverything)
{
    std::vector<DeviceSyncHandle> handles;
    handles.push_back(DeviceSyncHandle::unavailable());
    handles.push_back(DeviceSyncHandle::sample());
    for (auto& handle : handles) {
        auto polled = handle.poll_events();
        EXPECT_FALSE(polled.changed);
        EXPECT_TRUE(polled.pulled.empty());
        EXPECT_FALSE(handle.pair("invite"));
        EXPECT_FALSE(handle.approve("peer"));
        EXPECT_FALSE(handle.revoke("peer"));
    }
    // The two handles differ only in their fixed statuses: one asks for the live app, and the
    // sample lists two peers with the second pending approval.
    EXPECT_EQ(
        DeviceSyncHandle::unavailable().status().message, "Start the live app to initialize device sync.");
    const auto sample = DeviceSyncHandle::sample().status();
    EXPECT_EQ(sample.message, "Two devices are ready; one awaits your approval.");
    ASSERT_EQ(sample.peers.size(), 2U);
    EXPECT_EQ(sample.peers[0].name, "Travel phone");
    EXPECT_TRUE(sample.peers[1].pending_approval);
}

TEST(DeviceSyncHandle, TakeInviteTrimsAndOverwritesTheBuffer)
{
    auto handle = DeviceSyncHandle::unavailable();
    const std::string pasted = "  grayjay://pair/eyJwYWlyaW5nQ29kZSI6InNlY3JldC1jb2RlIn0=\n";
    handle.invite()->set(pasted);
    const char* storage = nullptr;
    std::size_t capacity = 0;
    // The buffer's storage address and capacity are recorded before take_invite, so the memory can
    // be checked afterwards.
    handle.invite()->with_text([&](std::string& text) {
        storage = text.data();
        capacity = text.capacity();
    });

    // Surrounding spaces and the trailing newline are trimmed from the returned invite.
    EXPECT_EQ(handle.take_invite(), "grayjay://pair/eyJwYWlyaW5nQ29kZSI6InNlY3JldC1jb2RlIn0=");
    EXPECT_EQ(handle.invite()->get(), "");
    handle.invite()->with_text([&](std::string& text) {
        // The same storage, still owned by the buffer, now holds only zeros.
        ASSERT_EQ(text.data(), storage);
        ASSERT_GE(text.capacity(), capacity);
        // The storage from before is checked over its full earlier capacity, not only the current
        // size: every byte the invite used is zero.
        EXPECT_TRUE(std::all_of(storage, storage + capacity, [](char c) { return c == '\0'; }));
    });

    handle.invite()->set(" \t\n");
    // Whitespace alone trims to an empty invite.
    EXPECT_EQ(handle.take_invite(), "");
}

} // namespace
