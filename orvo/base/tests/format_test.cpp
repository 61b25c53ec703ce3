/*
 * Table tests for the human-readable formatting helpers: compact counts, counted nouns, relative
 * ages and timecodes. Each case streams its input into the failure message, so a failing row names
 * itself.
 */
#include "orvo/base/format/format.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace orvo::format;

// Counts are truncated, not rounded: 1099 gives 1K, 1250 gives 1.2K and 9999 gives 9.9K. Only
// values below ten units keep a decimal, and UINT64_MAX stays in B as 18446744073B, so these rows
// show no unit past B.
TEST(Format, CompactCount)
{
    const struct {
        std::uint64_t count;
        const char* text;
    } cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1K"},
        {1099, "1K"},
        {1250, "1.2K"},
        {9999, "9.9K"},
        {12'345, "12K"},
        {999'999, "999K"},
        {1'000'000, "1M"},
        {1'250'000, "1.2M"},
        {34'000'000, "34M"},
        {1'990'000'000, "1.9B"},
        {UINT64_MAX, "18446744073B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compact_count(c.count), c.text) << c.count;
    }
}

// Singular for exactly one; a compact "1K" still counts many.
TEST(Format, CountedAgreesInNumber)
{
    const struct {
        std::uint64_t count;
        const char* text;
    } cases[] = {
        {0, "0 views"},
        {1, "1 view"},
        {2, "2 views"},
        {1000, "1K views"},
        {1'250'000, "1.2M views"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(counted(c.count, "view", "views"), c.text) << c.count;
    }
}

// Each unit floors: 119 s is 1 minute. Under 60 s is "just now", 7 days switches to weeks, 29 days
// is still 4 weeks, 30 days is 1 month, 364 days is 12 months and 365 days is 1 year.
TEST(Format, Relative)
{
    const struct {
        std::uint64_t seconds;
        const char* text;
    } cases[] = {
        {0, "just now"},
        {59, "just now"},
        {60, "1 minute ago"},
        {119, "1 minute ago"},
        {3599, "59 minutes ago"},
        {3600, "1 hour ago"},
        {86'400, "1 day ago"},
        {3 * 86'400, "3 days ago"},
        {7 * 86'400, "1 week ago"},
        {29 * 86'400, "4 weeks ago"},
        {30 * 86'400, "1 month ago"},
        {364 * 86'400, "12 months ago"},
        {365 * 86'400, "1 year ago"},
        {3 * 365 * 86'400, "3 years ago"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(relative(c.seconds), c.text) << c.seconds;
    }
}

// Below an hour the minutes are unpadded and the seconds always take two digits. From 3600 an
// hours field appears and the minutes are padded, e.g. 3723 gives 1:02:03.
TEST(Format, Timecode)
{
    const struct {
        std::uint64_t seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},
        {9, "0:09"},
        {62, "1:02"},
        {599, "9:59"},
        {3599, "59:59"},
        {3600, "1:00:00"},
        {3723, "1:02:03"},
        {36'000 + 59, "10:00:59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timecode(c.seconds), c.text) << c.seconds;
    }
}

} // namespace
