#include "orvo/runtime/tests/temp_folder.hpp"
#include "sync/device_memory.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

using namespace device_sync;

PullResult complete(SyncSnapshot snapshot)
{
    PullResult pulled;
    pulled.snapshot = std::move(snapshot);
    pulled.subscriptions_received = true;
    pulled.history_received = true;
    return pulled;
}

// Pulls of one device whose clock runs a day ahead: its times are taken at the first arrival and
// stay there; what it sends again unchanged is left out of the pull (it was weighed when it was
// new); a removal sent again with a new time is the same removal; a changed time is a new event,
// taken no earlier than the previous pull, whatever the device's clock says.
TEST(DeviceMemory, RecallTakesEachTimeOnceAndLeavesOutWhatWasSent)
{
    constexpr std::int64_t arrival = 1'800'000'000;
    constexpr std::int64_t ahead = arrival + 86'400;
    SyncSnapshot sent;
    sent.channels = {"@a", "@b"};
    sent.channel_times = {{"@a", ahead}, {"@b", 1'700'000'000}};
    sent.removals = {{"@gone", ahead}};
    sent.history = {"v1", "v2", "v3"};
    sent.history_times = {{"v1", ahead}, {"v2", 1'700'000'000}};

    DeviceRecollection known;
    auto first = complete(sent);
    recall(known, first, arrival);
    EXPECT_EQ(first.snapshot.channels, (std::vector<std::string> {"@a", "@b"}));
    EXPECT_EQ(first.snapshot.channel_times,
        (std::map<std::string, std::int64_t> {{"@a", arrival}, {"@b", 1'700'000'000}}));
    EXPECT_EQ(first.snapshot.removals, (std::map<std::string, std::int64_t> {{"@gone", arrival}}));
    EXPECT_EQ(first.snapshot.history, (std::vector<std::string> {"v1", "v2", "v3"}));
    EXPECT_EQ(first.snapshot.history_times,
        (std::map<std::string, std::int64_t> {{"v1", arrival}, {"v2", 1'700'000'000}}));
    EXPECT_EQ(known.pulled_at, arrival);

    // The same data an hour later, the removal re-sent with a new time: nothing is new.
    SyncSnapshot again = sent;
    again.removals["@gone"] = ahead + 3600;
    auto second = complete(again);
    recall(known, second, arrival + 3600);
    EXPECT_TRUE(second.snapshot.channels.empty());
    EXPECT_TRUE(second.snapshot.channel_times.empty());
    EXPECT_TRUE(second.snapshot.removals.empty());
    EXPECT_TRUE(second.snapshot.history.empty());
    EXPECT_TRUE(second.snapshot.history_times.empty());
    EXPECT_EQ(known.removals.at("@gone").taken, arrival) << "a removal keeps the time it was first seen with";

    // Watched again and subscribed again on the device: new times, bounded by the new arrival
    // and by the previous one (the device's clock says 2023 for a subscription made since).
    SyncSnapshot changed = sent;
    changed.channel_times["@b"] = 1'690'000'000;
    changed.history = {"v4", "v1", "v2", "v3"};
    changed.history_times["v1"] = ahead + 7200;
    changed.history_times["v4"] = 1'799'000'000;
    auto third = complete(changed);
    recall(known, third, arrival + 7200);
    EXPECT_EQ(third.snapshot.channels, std::vector<std::string> {"@b"});
    EXPECT_EQ(third.snapshot.channel_times, (std::map<std::string, std::int64_t> {{"@b", arrival + 3600}}));
    EXPECT_EQ(third.snapshot.history, (std::vector<std::string> {"v4", "v1"}));
    EXPECT_EQ(third.snapshot.history_times,
        (std::map<std::string, std::int64_t> {{"v1", arrival + 7200}, {"v4", 1'799'000'000}}));

    // A channel a pass left for later is offered again, with the time it was first taken with.
    known.subscriptions.at("@a").offered = false;
    auto fourth = complete(changed);
    recall(known, fourth, arrival + 9000);
    EXPECT_EQ(fourth.snapshot.channels, std::vector<std::string> {"@a"});
    EXPECT_EQ(fourth.snapshot.channel_times, (std::map<std::string, std::int64_t> {{"@a", arrival}}));

    // A pull without a readable history keeps what is known of the history.
    auto partial = complete(sent);
    partial.history_received = false;
    partial.snapshot.history.clear();
    auto const history_before = known.history;
    recall(known, partial, arrival + 9000);
    EXPECT_EQ(known.history, history_before);
}

// Each device's entry is the record of its latest pull in either window.
TEST(DeviceMemory, MergeKeepsEachDeviceFromTheSideThatPulledItSince)
{
    auto pulled = [](std::string id, std::int64_t time) {
        DeviceRecollection recollection;
        recollection.history[std::move(id)] = time;
        return recollection;
    };
    DeviceMemory base;
    base.devices = {{"same", pulled("v0", 1)}, {"here", pulled("v0", 1)}, {"there", pulled("v0", 1)},
        {"both", pulled("v0", 1)}};
    DeviceMemory ours = base;
    ours.devices["here"] = pulled("v1", 2);
    ours.devices["both"] = pulled("v2", 3);
    ours.devices["new-here"] = pulled("v3", 4);
    DeviceMemory theirs = base;
    theirs.devices["there"] = pulled("v4", 5);
    theirs.devices["both"] = pulled("v5", 6);
    theirs.devices["new-there"] = pulled("v6", 7);

    auto merged = merge_device_memories(base, ours, theirs);
    DeviceMemory expected;
    expected.devices = {{"same", pulled("v0", 1)}, {"here", pulled("v1", 2)}, {"there", pulled("v4", 5)},
        {"both", pulled("v2", 3)}, {"new-here", pulled("v3", 4)}, {"new-there", pulled("v6", 7)}};
    EXPECT_EQ(merged, expected);
}

TEST(DeviceMemory, TheFileKeepsEveryDeviceAndAnUnreadableOneSaysSo)
{
    orvo::testing::TempFolder folder;
    auto const path = folder.path() / "orvo-lume" / std::string(device_memory_file_name);
    auto missing = DeviceMemory::load(path);
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->devices.empty());

    DeviceMemory memory;
    memory.devices["key-a"].subscriptions = {{"https://www.youtube.com/@a", {1'900'000'000, 1'800'000'000}}};
    memory.devices["key-a"].removals = {{"@gone", {-5, -5}}};
    memory.devices["key-a"].history = {{"v1", 1'700'000'000}, {"v2", std::nullopt}};
    memory.devices["key-a"].subscriptions["@later"] = {5, 5, false};
    memory.devices["key-a"].pulled_at = 1'800'000'000;
    memory.devices["key-b"].relearn = true;
    ASSERT_TRUE(memory.save(path));
    struct stat info { };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);
    auto loaded = DeviceMemory::load(path);
    ASSERT_TRUE(loaded) << loaded.error().to_string();
    EXPECT_EQ(*loaded, memory);

    for (std::string const content : {"", "{", R"({"version":3,"devices":{}})",
             R"({"version":1,"devices":[]})", R"({"version":1,"devices":{"k":{"history":{"v":"x"}}}})",
             R"({"version":1,"devices":{"k":{"removals":{"a":[1]}}}})"}) {
        SCOPED_TRACE(content);
        std::ofstream(path, std::ios::trunc) << content;
        auto unreadable = DeviceMemory::load(path);
        ASSERT_FALSE(unreadable);
        EXPECT_TRUE(unreadable.error().to_string().starts_with(
            "peer store error: the record of what devices sent could not be read: "))
            << unreadable.error().to_string();
    }
}

} // namespace
