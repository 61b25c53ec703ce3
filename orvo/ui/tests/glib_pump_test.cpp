/*
 * Tests GlibPump, which runs the GLib default context on the thread that starts it. Work queued
 * from another thread makes the pump's watcher call the wake callback, and dispatch then runs that
 * work on the caller's thread. A timer becomes next_deadline once note_work has been called, and a
 * second pump cannot take the context while the first holds it. Loop stands in for the frame loop
 * by counting wake-ups.
 */
#include "orvo/ui/access/glib_pump.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// A named namespace: the unity build puts other tests with names of their own in this file.
namespace glib_pump_test {

using namespace std::chrono_literals;
using orvo_ui::access::GlibPump;

// Stands for the frame loop: counts the watcher's wake-ups and lets a test wait for one.
struct Loop {
    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0; // guarded by mutex

    std::function<void()> wake()
    {
        // It runs on the watcher's thread, so the count is changed under the mutex and waiters are
        // notified.
        return [this] {
            const std::lock_guard lock(mutex);
            ++wakes;
            woken.notify_all();
        };
    }
    bool wait_for_wake(int count)
    {
        std::unique_lock lock(mutex);
        // The 10 s bound turns a missing wake-up into a failed test instead of a hang.
        return woken.wait_for(lock, 10s, [&] { return wakes >= count; });
    }
};

TEST(GlibPump, WorkAddedFromAnotherThreadWakesTheLoopAndRunsOnItsThread)
{
    Loop loop;
    auto pump = GlibPump::start(loop.wake());
    ASSERT_NE(pump, nullptr);
    EXPECT_FALSE(pump->next_deadline()) << "an idle context has no timer";

    std::thread::id ran_on;
    const auto run = [](gpointer data) -> gboolean {
        *static_cast<std::thread::id*>(data) = std::this_thread::get_id();
        return G_SOURCE_REMOVE;
    };
    // The idle source is added from a foreign thread, which is the case that must wake the loop
    // before dispatch runs it.
    std::thread other([&] { g_idle_add_full(G_PRIORITY_DEFAULT, run, &ran_on, nullptr); });
    other.join();
    ASSERT_TRUE(loop.wait_for_wake(1)) << "the watcher did not wake the loop";
    pump->dispatch();
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(GlibPump, ATimerNotedIsTheLoopsDeadlineAndRunsOnceDue)
{
    Loop loop;
    auto pump = GlibPump::start(loop.wake());
    ASSERT_NE(pump, nullptr);
    int fired = 0;
    const auto tick = [](gpointer data) -> gboolean {
        ++*static_cast<int*>(data);
        return G_SOURCE_REMOVE;
    };
    const auto before = GlibPump::Clock::now();
    g_timeout_add(30, tick, &fired);
    pump->dispatch();
    EXPECT_FALSE(pump->next_deadline()) << "a timer added on the loop's thread wakes no watcher";
    // note_work makes the next dispatch look again, after which the 30 ms timer shows as the
    // deadline without having fired.
    pump->note_work();
    pump->dispatch();
    ASSERT_TRUE(pump->next_deadline());
    EXPECT_GE(*pump->next_deadline(), before);
    EXPECT_LE(*pump->next_deadline(), GlibPump::Clock::now() + 30ms);
    EXPECT_EQ(fired, 0);
    // Sleeping 5 ms past the deadline makes sure the timer is due when dispatch runs.
    std::this_thread::sleep_until(*pump->next_deadline() + 5ms);
    pump->dispatch();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(pump->next_deadline());
}

TEST(GlibPump, TheContextHasOneOwnerAtATime)
{
    Loop loop;
    auto first = GlibPump::start(loop.wake());
    ASSERT_NE(first, nullptr);
    std::unique_ptr<GlibPump> second;
    // The first pump still owns the context, so a start from another thread answers null.
    std::thread other([&] { second = GlibPump::start(loop.wake()); });
    other.join();
    EXPECT_EQ(second, nullptr) << "another thread took the UI thread's context";
}

} // namespace glib_pump_test
