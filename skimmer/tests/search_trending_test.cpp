/*
 * Checks how search and trending responses are read from named fixtures in search_trending.json,
 * each one optionally changed by a JSON Patch before it is read. The search tests cover three
 * things: the estimated result count, which arrives as a string and is read into an optional
 * 64-bit count; the fields whose absence fails the whole read; and the lenient result lists, which
 * turn unreadable items into warnings instead of errors. The trending test walks the browse chain
 * down to its tabs and checks that tabs that do not read are dropped rather than failing the feed.
 * Most cases go through tests::run_read_cases. Each case names a fixture key, a patch, and either
 * an expected error message or, where that is empty, an optional check on the value read.
 */
#include "skimmer/client/response/search.hpp"
#include "skimmer/client/response/trends.hpp"
#include "skimmer/tests/fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skimmer::client::response {
namespace {

using video_item::YouTubeListItem;

// Both suites read this file; the search tests use its "search" key and the trending test uses its
// "trending" key.
constexpr const char* search_file = "search_trending.json";

// Follows the fixed nesting from contents through the two-column results and primary contents to
// the section list. Returns a reference into answer, so answer must outlive the list.
const LenientList<YouTubeListItem>& results_of(const search::Search& answer)
{
    return answer.contents.two_column_search_results_renderer.primary_contents.section_list_renderer.contents;
}

TEST(Search, ResultsCountAndContext)
{
    auto answer = search::Search::deserialize(std::string_view(tests::fixture(search_file, "search")));
    // ASSERT ends the test on failure, so the later dereferences of answer only run after a
    // successful read; the error text is streamed for diagnosis.
    ASSERT_TRUE(answer) << answer.error().to_string();
    // The fixture holds the count as a JSON string; the "number" case below shows that a bare
    // integer is rejected.
    EXPECT_EQ(answer->estimated_results, 1234567U);
    EXPECT_EQ(answer->response_context.visitor_data, "CgtYSzFUT0ZHVjlIRSj8q_awBjIKCgJERRIEEgAgQA%3D%3D");
    const auto& results = results_of(*answer);
    // Index 0 is an item section and index 1 the continuation checked at the end of the test.
    ASSERT_EQ(results.items.size(), 2U);
    // The failed video's warning stays in the inner section's list (checked below) and is not
    // copied up into this outer list.
    EXPECT_TRUE(results.warnings.empty());
    const auto& section = std::get<video_item::ItemSectionRenderer>(results.items[0].value).contents;
    std::vector<std::size_t> kinds;
    for (const auto& item : section.items) {
        // index() is the position of the alternative in the item variant, so reordering that
        // variant's alternatives changes the expected numbers below.
        kinds.push_back(item.value.index());
    }
    // Channel, video, an unknown shelf, playlist; the video without a title is a warning.
    EXPECT_EQ(kinds, (std::vector<std::size_t> {5, 0, 12, 4}));
    // The item that failed is absent from kinds, which is why four kinds stand next to one
    // warning.
    EXPECT_EQ(section.warnings.size(), 1U);
    EXPECT_TRUE(std::holds_alternative<ContinuationItemRenderer>(results.items[1].value));
}

TEST(Search, EstimatedResultsAndRequiredParts)
{
    // Returns a checker that captures the expected count by value, so it stays valid after being
    // stored in the case table.
    const auto count_is = [](std::optional<std::uint64_t> count) {
        return [count](const search::Search& answer) { EXPECT_EQ(answer.estimated_results, count); };
    };
    // The value is pasted in as raw JSON text, so callers include the quotes themselves; for
    // example, "null" yields [{"op":"replace","path":"/estimatedResults","value":null}].
    const auto count_patch = [](const char* value) {
        return std::string(R"([{"op":"replace","path":"/estimatedResults","value":)") + value + "}]";
    };
    // The cases below keep c_str() pointers into these strings, so every push_back must happen
    // before any pointer is taken, since reallocation can move the strings.
    std::vector<std::string> patches;
    for (const char* value :
        {R"("+1234567")", R"("007")", "null", "1234567", R"("")", R"("-1")", R"("1,234")", R"("12 ")",
            R"("1.5")", R"("18446744073709551615")", R"("18446744073709551616")"}) {
        patches.push_back(count_patch(value));
    }
    // A count string is read as an unsigned decimal: a leading plus is accepted, "007" gives 7,
    // 18446744073709551615 (2^64-1) fits and one more overflows, while sign, comma, space or
    // fraction fail. Null and a missing key both give no count. The top-level array form is read
    // by position as count, contents and context, so a two-element array fails its length check.
    tests::run_read_cases<search::Search>(search_file,
        {
            {"plus sign", "search", patches[0].c_str(), "", count_is(1234567)},
            {"leading zeros", "search", patches[1].c_str(), "", count_is(7)},
            {"null", "search", patches[2].c_str(), "", count_is(std::nullopt)},
            {"missing", "search", R"([{"op":"remove","path":"/estimatedResults"}])", "",
                count_is(std::nullopt)},
            {"number", "search", patches[3].c_str(), "invalid type: integer `1234567`, expected a string"},
            {"empty", "search", patches[4].c_str(), "cannot parse integer from empty string"},
            {"minus", "search", patches[5].c_str(), "invalid digit found in string"},
            {"separator", "search", patches[6].c_str(), "invalid digit found in string"},
            {"white space", "search", patches[7].c_str(), "invalid digit found in string"},
            {"fraction", "search", patches[8].c_str(), "invalid digit found in string"},
            {"largest", "search", patches[9].c_str(), "", count_is(18446744073709551615ULL)},
            {"past 64 bits", "search", patches[10].c_str(), "number too large to fit in target type"},
            {"no response context", "search", R"([{"op":"remove","path":"/responseContext"}])",
                "missing field `responseContext`"},
            {"no contents", "search", R"([{"op":"remove","path":"/contents"}])", "missing field `contents`"},
            {"no results renderer", "search",
                R"([{"op":"remove","path":"/contents/twoColumnSearchResultsRenderer"}])",
                "missing field `twoColumnSearchResultsRenderer`"},
            {"no primary contents", "search",
                R"([{"op":"remove","path":"/contents/twoColumnSearchResultsRenderer/primaryContents"}])",
                "missing field `primaryContents`"},
            {"wrapper not an object", "search",
                R"([{"op":"replace","path":"/contents/twoColumnSearchResultsRenderer","value":"x"}])",
                R"(invalid type: string "x", expected struct TwoColumnSearchResultsRenderer)"},
            {"results that all fail", "search",
                R"([{"op":"replace","path":"/contents/twoColumnSearchResultsRenderer/primaryContents/sectionListRenderer/contents","value":[{"videoRenderer":{}},{"a":1,"b":2},7]}])",
                "",
                [](const search::Search& answer) {
                    // Each of the three elements fails to read: an empty video renderer, an object
                    // with two keys and a bare number. Each failure adds one warning and leaves no
                    // item.
                    EXPECT_TRUE(results_of(answer).items.empty());
                    EXPECT_EQ(results_of(answer).warnings.size(), 3U);
                    // The count and visitor data still read, so failed list items do not fail the
                    // rest of the answer.
                    EXPECT_EQ(answer.estimated_results, 1234567U);
                    EXPECT_TRUE(answer.response_context.visitor_data.has_value());
                }},
            {"array form with null count", "search",
                R"([{"op":"replace","path":"","value":[null,{"twoColumnSearchResultsRenderer":{"primaryContents":{"sectionListRenderer":{"contents":[]}}}},{}]}])",
                "", count_is(std::nullopt)},
            {"array form of two elements", "search",
                R"([{"op":"replace","path":"","value":["5",{"twoColumnSearchResultsRenderer":{"primaryContents":{"sectionListRenderer":{"contents":[]}}}}]}])",
                "invalid length 2, expected struct Search with 3 elements"},
        });

    // Whitespace after the document is accepted.
    const std::string body = tests::fixture(search_file, "search") + " \n";
    EXPECT_TRUE(search::Search::deserialize(std::string_view(body)));
    auto trailing
        = search::Search::deserialize(std::string_view(tests::fixture(search_file, "search") + " {}"));
    // Any non-whitespace text after the document, here {}, fails the whole read.
    ASSERT_FALSE(trailing);
    // starts_with is used because the message goes on with location details.
    EXPECT_TRUE(trailing.error().message().starts_with("trailing characters")) << trailing.error().message();
}

TEST(Trending, TabsThatDoNotReadAreDropped)
{
    // Collects one item count per kept tab, so a dropped tab shortens the returned vector.
    const auto tab_items = [](const trends::Trending& feed) {
        std::vector<std::size_t> counts;
        for (const auto& tab : feed.contents.two_column_browse_results_renderer.contents) {
            counts.push_back(tab.tab_renderer.content.section_list_renderer.contents.items.size());
        }
        return counts;
    };
    // The tabs key fills a field named contents, which is why removing tabs reports a missing
    // `contents`; a non-array tab list fails the feed instead of being dropped.
    tests::run_read_cases<trends::Trending>(search_file,
        {
            {"feed with one filled tab", "trending", "[]", "",
                [&](const trends::Trending& feed) {
                    ASSERT_EQ(tab_items(feed), std::vector<std::size_t> {1});
                    const auto& list = feed.contents.two_column_browse_results_renderer.contents[0]
                                           .tab_renderer.content.section_list_renderer.contents;
                    // The descent runs from the item section to a rich item, whose content is
                    // reached through ->, and then to a nested item section holding the videos.
                    const auto& section = std::get<video_item::ItemSectionRenderer>(list.items[0].value);
                    const auto& shelf
                        = std::get<video_item::RichItemRenderer>(section.contents.items.at(0).value);
                    const auto& videos
                        = std::get<video_item::ItemSectionRenderer>(shelf.content->value).contents;
                    ASSERT_EQ(videos.items.size(), 2U);
                    // This takes the second video of the shelf; its title keeps the non-ASCII
                    // characters as read.
                    const auto& gangnam = std::get<video_item::VideoRenderer>(videos.items[1].value);
                    EXPECT_EQ(gangnam.title, "PSY - GANGNAM STYLE(강남스타일) M/V");
                    EXPECT_TRUE(gangnam.badges.empty());
                }},
            {"tab without tabRenderer dropped", "trending",
                R"([{"op":"add","path":"/contents/twoColumnBrowseResultsRenderer/tabs/0","value":{"expandableTabRenderer":{"title":"Search"}}}])",
                "",
                [&](const trends::Trending& feed) {
                    // The inserted tab at index 0 has no tabRenderer and is dropped, so the counts
                    // stay {1}.
                    EXPECT_EQ(tab_items(feed), std::vector<std::size_t> {1});
                }},
            {"no response context is fine", "trending", R"([{"op":"remove","path":"/responseContext"}])", ""},
            {"empty", "trending", R"([{"op":"replace","path":"","value":{}}])", "missing field `contents`"},
            {"no browse results", "trending",
                R"([{"op":"remove","path":"/contents/twoColumnBrowseResultsRenderer"}])",
                "missing field `twoColumnBrowseResultsRenderer`"},
            {"no tab list", "trending",
                R"([{"op":"remove","path":"/contents/twoColumnBrowseResultsRenderer/tabs"}])",
                "missing field `contents`"},
            {"tab list not an array", "trending",
                R"([{"op":"replace","path":"/contents/twoColumnBrowseResultsRenderer/tabs","value":{}}])",
                "invalid type: map, expected a sequence"},
        });
    // A truncated document fails to read.
    EXPECT_FALSE(trends::Trending::deserialize(std::string_view("{\"contents\": ")));
}

} // namespace
} // namespace skimmer::client::response
