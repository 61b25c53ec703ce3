/*
 * Checks the Unix stamp functions against fixed times, including times before 1970, and checks
 * that the now variants read the system clock.
 */
#include "orvo/runtime/wall_clock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace {

using std::chrono::system_clock;
using namespace std::chrono_literals;

TEST(WallClock, UnixStamps_CountWholeUnitsAndNeverGoBelowZero)
{
    struct Case {
        system_clock::duration since_epoch;
        std::int64_t seconds;
        std::int64_t milliseconds;
    } const cases[] = {
        {0s, 0, 0},
        {999ms, 0, 999},
        {1s, 1, 1'000},
        {1'700'000'000'123'456us, 1'700'000'000, 1'700'000'000'123},
        // A clock set before 1970 gives 0, not a negative stamp; a fraction before it too.
        {-1ms, 0, 0},
        {-3600s, 0, 0},
    };
    for (auto const& c : cases) {
        system_clock::time_point const time(c.since_epoch);
        EXPECT_EQ(orvo::runtime::unix_seconds(time), c.seconds) << c.since_epoch.count();
        EXPECT_EQ(orvo::runtime::unix_milliseconds(time), c.milliseconds) << c.since_epoch.count();
    }
}

TEST(WallClock, Now_IsTheSystemClock)
{
    auto const before = orvo::runtime::unix_milliseconds(system_clock::now());
    auto const now = orvo::runtime::unix_milliseconds_now();
    auto const after = orvo::runtime::unix_milliseconds(system_clock::now());
    // Bracketing the call between two system clock readings proves it reads that clock without
    // relying on an exact value.
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    auto const seconds = orvo::runtime::unix_seconds_now();
    // `before` is in milliseconds, so dividing by 1000 floors it to seconds for the lower bound.
    EXPECT_LE(before / 1000, seconds);
    EXPECT_LE(seconds, orvo::runtime::unix_seconds(system_clock::now()));
}

} // namespace
