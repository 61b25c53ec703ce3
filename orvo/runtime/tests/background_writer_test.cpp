#include "orvo/runtime/background_writer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// What the writer's thread sees: the changes taken in so far, and a copy at each write.
struct Disk {
    std::mutex mutex;
    std::vector<int> state; // writer's thread only
    std::vector<std::vector<int>> writes; // guarded by `mutex`
    std::atomic<int> failures_left {0};

    bool write()
    {
        if (failures_left > 0) {
            --failures_left;
            return false;
        }
        const std::lock_guard lock(mutex);
        writes.push_back(state);
        return true;
    }
    std::vector<std::vector<int>> seen()
    {
        const std::lock_guard lock(mutex);
        return writes;
    }
};

TEST(BackgroundWriter, ChangesCloseTogetherAreWrittenOnceInOrder)
{
    auto disk = std::make_shared<Disk>();
    orvo::BackgroundWriter writer("test-writer", [disk] { return disk->write(); }, {200ms, 50ms});
    for (int i = 0; i < 100; ++i) {
        writer.post([disk, i] { disk->state.push_back(i); });
    }
    EXPECT_TRUE(writer.flush());
    const auto writes = disk->seen();
    ASSERT_FALSE(writes.empty());
    // The flush may cut the delay short, but the hundred posts never make a hundred writes.
    EXPECT_LE(writes.size(), 2U);
    ASSERT_EQ(writes.back().size(), 100U);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(writes.back()[static_cast<std::size_t>(i)], i);
    }
    // Nothing new: flushing again writes nothing.
    EXPECT_TRUE(writer.flush());
    EXPECT_EQ(disk->seen().size(), writes.size());
}

TEST(BackgroundWriter, WritesWithoutBeingAskedOnceTheDelayHasPassed)
{
    auto disk = std::make_shared<Disk>();
    orvo::BackgroundWriter writer("test-writer", [disk] { return disk->write(); }, {20ms, 20ms});
    writer.post([disk] { disk->state.push_back(7); });
    for (int i = 0; i < 1000 && disk->seen().empty(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(disk->seen().size(), 1U);
    EXPECT_EQ(disk->seen().front(), std::vector<int> {7});
}

TEST(BackgroundWriter, FailedWriteIsRetriedWithWhatCameMeanwhile)
{
    auto disk = std::make_shared<Disk>();
    disk->failures_left = 2;
    orvo::BackgroundWriter writer("test-writer", [disk] { return disk->write(); }, {1ms, 10ms});
    writer.post([disk] { disk->state.push_back(1); });
    EXPECT_FALSE(writer.flush());
    writer.post([disk] { disk->state.push_back(2); });
    // The next attempt fails too; the one after it (the retry) writes both.
    for (int i = 0; i < 1000 && disk->seen().empty(); ++i) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(disk->seen().size(), 1U);
    EXPECT_EQ(disk->seen().front(), (std::vector<int> {1, 2}));
    EXPECT_TRUE(writer.flush());
}

TEST(BackgroundWriter, DroppingItWritesWhatIsPending)
{
    auto disk = std::make_shared<Disk>();
    {
        // A delay far beyond the test: only the drop can have written.
        orvo::BackgroundWriter writer("test-writer", [disk] { return disk->write(); }, {1h, 1h});
        writer.post([disk] { disk->state.push_back(3); });
        writer.post([disk] { disk->state.push_back(4); });
    }
    ASSERT_EQ(disk->seen().size(), 1U);
    EXPECT_EQ(disk->seen().front(), (std::vector<int> {3, 4}));
}

// The caller never waits for a write in progress unless it flushes.
TEST(BackgroundWriter, PostDoesNotWaitForASlowWrite)
{
    std::atomic<bool> release {false};
    std::atomic<int> writes {0};
    orvo::BackgroundWriter writer("test-writer",
        [&] {
            while (!release) {
                std::this_thread::sleep_for(1ms);
            }
            ++writes;
            return true;
        },
        {0ms, 10ms});
    writer.post([] {});
    for (int i = 0; i < 100; ++i) {
        writer.post([] {});
    }
    EXPECT_EQ(writes.load(), 0);
    release = true;
    EXPECT_TRUE(writer.flush());
    EXPECT_GE(writes.load(), 1);
}

} // namespace

namespace {

// An idle writer with idle looks writes with nothing taken in, by itself, and says none of those
// were writes; one without them stays asleep.
TEST(BackgroundWriter, IdleLooksRunUnaskedAndAreNoWrites)
{
    auto looks = std::make_shared<std::atomic<int>>(0);
    auto sleeper_calls = std::make_shared<std::atomic<int>>(0);
    orvo::BackgroundWriter::Timing timing {200ms, 50ms};
    timing.idle_look = 20ms;
    orvo::BackgroundWriter looking(
        "test-looker", [looks] { return ++*looks, true; }, timing);
    orvo::BackgroundWriter sleeping(
        "test-sleeper", [sleeper_calls] { return ++*sleeper_calls, true; }, {200ms, 50ms});
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (looks->load() < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_GE(looks->load(), 3);
    // Three looks took at least two idle intervals; the other writer, asked nothing, did nothing.
    EXPECT_EQ(sleeper_calls->load(), 0);
    EXPECT_EQ(looking.writes(), 0U);
    EXPECT_EQ(sleeping.writes(), 0U);
    // A change still waits out the delay and counts as a write.
    looking.post([] {});
    EXPECT_TRUE(looking.flush());
    EXPECT_EQ(looking.writes(), 1U);
}

// A caller that learnt the file changed has the writer look at once, however long its delay;
// while a change waits out its delay, asking adds nothing (that write looks too).
TEST(BackgroundWriter, ALookAskedForRunsAtOnceAndIsNoWrite)
{
    auto calls = std::make_shared<std::atomic<int>>(0);
    orvo::BackgroundWriter writer("test-looker", [calls] { return ++*calls, true; }, {1h, 50ms});
    writer.look_now();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (calls->load() < 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(calls->load(), 1);
    EXPECT_EQ(writer.writes(), 0U);

    writer.post([] {});
    writer.look_now();
    EXPECT_TRUE(writer.flush());
    EXPECT_EQ(calls->load(), 2);
    EXPECT_EQ(writer.writes(), 1U);
}

} // namespace
