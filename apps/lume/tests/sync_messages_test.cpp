/*
 * Checks equality and variant handling of the sync message types. A status event compares its
 * whole peer list, so changing one peer's last error makes two statuses unequal, and alternatives
 * of different kinds never compare equal. A snapshot holding one channel is non-empty, while a
 * default snapshot is empty.
 */
#include "sync/sync_command.hpp"
#include "sync/sync_event.hpp"

#include <gtest/gtest.h>

namespace {

using namespace device_sync;

TEST(SyncMessages, StatusesDifferingInOnePeersLastErrorAreNotEqual)
{
    PeerRecord peer {"key", "Grayjay key", {"key", {"10.0.0.2"}, 12315}, 1700000000, false, {}, {}, {}};
    SyncStatus const before {"Ready", {peer}, "local", SyncStatusKind::Ready};
    SyncStatus after = before;
    EXPECT_EQ(SyncEvent {SyncEvent::Status {before}}, SyncEvent {SyncEvent::Status {after}});
    after.peers[0].last_error = "transport error: io: Connection refused";
    EXPECT_NE(before, after);
    EXPECT_NE(SyncEvent {SyncEvent::Status {before}}, SyncEvent {SyncEvent::Pulled {}});

    SyncCommand const sync {SyncCommand::Sync {SyncSnapshot {{"https://www.youtube.com/@x"}, {}, {}}}};
    EXPECT_TRUE(std::holds_alternative<SyncCommand::Sync>(sync.value));
    EXPECT_FALSE(std::get<SyncCommand::Sync>(sync.value).snapshot.is_empty());
    EXPECT_TRUE(SyncSnapshot {}.is_empty());
    EXPECT_NE(SyncCommand {SyncCommand::Approve {"a"}}, SyncCommand {SyncCommand::Revoke {"a"}});
}

} // namespace
