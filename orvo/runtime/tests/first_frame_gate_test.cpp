#include "orvo/runtime/first_frame_gate.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(FirstFrameGate, HoldsOtherThreadsUntilReleasedButNeverItsHolder)
{
    // Open by default: nothing waits.
    const auto start = std::chrono::steady_clock::now();
    orvo::wait_for_first_frame(5s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_FALSE(orvo::first_frame_pending());

    orvo::hold_until_first_frame();
    EXPECT_TRUE(orvo::first_frame_pending());
    // The holder itself passes, or a frame loop that loads a library would wait on itself.
    orvo::wait_for_first_frame(5s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);

    std::atomic<bool> passed = false;
    std::thread worker([&] {
        orvo::wait_for_first_frame(30s);
        passed = true;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(passed);
    orvo::release_first_frame();
    worker.join();
    EXPECT_TRUE(passed);
    EXPECT_FALSE(orvo::first_frame_pending());

    // A gate nobody releases lets a waiter go after its limit.
    orvo::hold_until_first_frame();
    std::thread late([] { orvo::wait_for_first_frame(50ms); });
    late.join();
    orvo::release_first_frame();
}

} // namespace
