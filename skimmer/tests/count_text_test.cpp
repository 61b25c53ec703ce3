/*
 * Table tests for the text parsers that turn the service's display strings into numbers, lengths
 * in seconds and ages, and for the checks on ids and web URLs. Each row pairs an input with the
 * expected optional result, where nullopt means the text is rejected. The input is printed with
 * every failure so a failing row can be found.
 */
#include "skimmer/model/count_text.hpp"
#include "skimmer/model/ids.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace skimmer::model {
namespace {

TEST(CountText, ParsesEnglishCountsAndRejectsTheRest)
{
    // count is nullopt where parse_count must reject the text.
    struct Case {
        std::string_view text;
        std::optional<std::uint64_t> count;
    };
    // Comma groups must hold exactly three digits. A K, M or B suffix scales a decimal with at
    // most three fraction digits, so "1.234K" gives 1234, but a fraction without a suffix is
    // rejected. "No" followed by a word gives 0. Surrounding spaces are allowed, but trailing
    // words or a missing space are not. 18446744073709551615 is the largest std::uint64_t and is
    // accepted, while larger totals, including those reached through a suffix such as
    // "20000000000B", are rejected.
    const Case cases[] = {
        {"1,234 views", 1234},
        {"1,525,342,161 views", 1525342161},
        {"1 view", 1},
        {"1.2M subscribers", 1200000},
        {"4.25K subscribers", 4250},
        {"1.234K", 1234},
        {"15K", 15000},
        {"3B views", 3000000000},
        {"2,345 watching", 2345},
        {"No views", 0},
        {"No subscribers", 0},
        {"  27 videos ", 27},
        {"", std::nullopt},
        {"views", std::nullopt},
        {"No", std::nullopt},
        {"1.5 views", std::nullopt},
        {"12,34 views", std::nullopt},
        {"1,2345", std::nullopt},
        {",123", std::nullopt},
        {"1.2345M", std::nullopt},
        {"12 views and more", std::nullopt},
        {"12views", std::nullopt},
        {"@rickastley", std::nullopt},
        {"99999999999999999999 views", std::nullopt},
        {"18446744073709551615", 18446744073709551615ULL},
        {"20000000000B", std::nullopt},
    };
    for (const auto& [text, count] : cases) {
        // Quoting the input shows any leading or trailing spaces in the failure message.
        EXPECT_EQ(parse_count(text), count) << '"' << text << '"';
    }
}

TEST(CountText, ParsesLengthsAndAges)
{
    struct Length {
        std::string_view text;
        std::optional<std::uint32_t> seconds;
    };
    // Accepted shapes are m:ss and h:mm:ss, and the last field needs two digits below 60. Minutes
    // may exceed 59 only when there is no hour field, so "120:00" gives 7200. "1:02:03" gives 3600
    // + 120 + 3 = 3723.
    const Length lengths[] = {
        {"12:34", 754},
        {"0:05", 5},
        {"1:02:03", 3723},
        {"120:00", 7200},
        {"12:3", std::nullopt},
        {"12:60", std::nullopt},
        {"45", std::nullopt},
        {"1:02:03:04", std::nullopt},
        {"LIVE", std::nullopt},
        {"SHORTS", std::nullopt},
        {"", std::nullopt},
        {"-1:00", std::nullopt},
    };
    for (const auto& [text, seconds] : lengths) {
        EXPECT_EQ(parse_duration(text), seconds) << '"' << text << '"';
    }

    struct Age {
        std::string_view text;
        std::optional<TimeAgo> ago;
    };
    // An age needs a count, a known unit and "ago". The unit's number must agree with the count,
    // so "1 days ago" is rejected. A leading word such as "Streamed" or "Premiered" is skipped.
    const Age ages[] = {
        {"3 days ago", TimeAgo {3, TimeUnit::Day}},
        {"1 day ago", TimeAgo {1, TimeUnit::Day}},
        {"1 hour ago", TimeAgo {1, TimeUnit::Hour}},
        {"7 years ago", TimeAgo {7, TimeUnit::Year}},
        {"Streamed 2 weeks ago", TimeAgo {2, TimeUnit::Week}},
        {"Premiered 5 months ago", TimeAgo {5, TimeUnit::Month}},
        {"30 seconds ago", TimeAgo {30, TimeUnit::Second}},
        {"3 days", std::nullopt},
        {"3 fortnights ago", std::nullopt},
        {"days ago", std::nullopt},
        {"1 days ago", std::nullopt},
        {"Jun 3, 2024", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, ago] : ages) {
        EXPECT_EQ(parse_time_ago(text), ago) << '"' << text << '"';
    }
}

TEST(Ids, CheckAlphabetAndShape)
{
    // A video id is exactly 11 characters from letters, digits, '-' and '_'.
    EXPECT_TRUE(is_video_id("dQw4w9WgXcQ"));
    EXPECT_TRUE(is_video_id("a-_0123456Z"));
    EXPECT_FALSE(is_video_id("dQw4w9WgXc"));
    EXPECT_FALSE(is_video_id("../../etc/p"));
    EXPECT_FALSE(is_video_id("dQw4w9WgX?Q"));
    // A channel id must start with "UC" and use the same alphabet.
    EXPECT_TRUE(is_channel_id("UCuAXFkgsw1L7xaCfnd5JJOw"));
    EXPECT_FALSE(is_channel_id("HCuAXFkgsw1L7xaCfnd5JJOw"));
    EXPECT_FALSE(is_channel_id("UCuAXFkgsw1L7xaCfnd5JJO/"));
    EXPECT_TRUE(is_playlist_id("PLlaN88a7y2_plecYoJxvRFTLHVbIVAOoc"));
    EXPECT_FALSE(is_playlist_id("PL x"));
    EXPECT_FALSE(is_playlist_id(""));

    // Only http, https and protocol-relative URLs with a non-empty host and no space pass; other
    // schemes, a third slash and bare paths fail.
    EXPECT_TRUE(is_web_url("https://i.ytimg.com/vi/x/hq.jpg"));
    EXPECT_TRUE(is_web_url("http://example.org/a"));
    EXPECT_TRUE(is_web_url("//yt3.googleusercontent.com/a=s88"));
    EXPECT_FALSE(is_web_url("file:///etc/passwd"));
    EXPECT_FALSE(is_web_url("javascript:alert(1)"));
    EXPECT_FALSE(is_web_url("https://"));
    EXPECT_FALSE(is_web_url("///etc/passwd"));
    EXPECT_FALSE(is_web_url("https://a b/"));
    EXPECT_FALSE(is_web_url("/local/path"));
}

} // namespace
} // namespace skimmer::model
