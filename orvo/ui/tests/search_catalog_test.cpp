/*
 * Checks the search text helpers and SearchCatalog: how text is normalised and split into tokens
 * and three-letter grams, how queries are ranked, how updates replace old postings and removals
 * drop them, how paged queries follow cursors until the catalogue changes, and that queries can
 * run on one thread while another thread updates. The fixture loads four records, and the ranking
 * and paging tests depend on the order in which they are inserted.
 */
#include "orvo/ui/search/search_catalog.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace orvo_ui::search;

// Uses the id as id, resource and title, with the action always "open", so a record's key for
// remove is "<id>/open".
SearchResult record(std::string id, std::string text)
{
    SearchResult r;
    r.id = id;
    r.resource = std::move(id);
    r.action = "open";
    r.title = r.id;
    r.text = std::move(text);
    return r;
}

// The fields joined by NUL characters, as applications index them.
std::string fields(std::string_view a, std::string_view b, std::string_view c)
{
    std::string out(a);
    out.push_back('\0');
    out.append(b);
    out.push_back('\0');
    out.append(c);
    return out;
}

std::vector<std::string> ids(const std::vector<SearchResult>& results)
{
    std::vector<std::string> out;
    for (const auto& r : results) {
        out.push_back(r.id);
    }
    return out;
}

TEST(SearchText, NormalisationTokensAndGrams)
{
    const std::pair<std::string, std::string_view> cases[] = {
        {"  Hello,   WORLD!! ", "hello world"},
        {fields("Cats", "Pets", "abc_123"), "cats pets abc 123"},
        {"ÄPFEL über", "äpfel über"},
        {"...", ""},
    };
    for (const auto& [text, normalized] : cases) {
        EXPECT_EQ(normalize_search_text(text), normalized) << text;
    }
    // Tokens keep the order they were first seen and drop repeats.
    EXPECT_EQ(index_tokens("cat dog cat"), (std::vector<std::string> {"cat", "dog"}));
    // Only words of three letters or more give grams, so "at" adds none, and the repeated "cat" is
    // kept once.
    EXPECT_EQ(index_grams("cats at cat"), (std::vector<std::string> {"cat", "ats"}));
}

class SearchCatalogTest : public ::testing::Test {
protected:
    SearchCatalog catalog {"Test"};

    void SetUp() override
    {
        catalog.update(record("v1", fields("Funny cats compilation", "Pet Channel", "v1")));
        catalog.update(record("v2", fields("Cat tricks", "Cathy", "v2")));
        catalog.update(record("v3", fields("Dogs only", "Kennel", "v3")));
        catalog.update(record("v4", fields("Scattered thoughts", "Ann", "v4")));
    }
};

TEST_F(SearchCatalogTest, RanksWholeWordsThenWordStartsThenInsertionOrder)
{
    // "Cat" in v2 is a whole word, "cats" in v1 starts with the query, and "Scattered" in v4 holds
    // it only mid-word, which matches through grams.
    EXPECT_EQ(ids(catalog.query("cat", 10)), (std::vector<std::string> {"v2", "v1", "v4"}));
    // The query is normalised to "cats" first, which only v1 holds as a word.
    EXPECT_EQ(ids(catalog.query("CATS!", 10)), (std::vector<std::string> {"v1"}));
    // Every word must match; short words only at a word's start.
    EXPECT_EQ(ids(catalog.query("cat tr", 10)), (std::vector<std::string> {"v2"}));
    // Two letters are too short for grams and start no word here, so nothing matches.
    EXPECT_EQ(ids(catalog.query("at", 10)), (std::vector<std::string> {}));
    EXPECT_EQ(ids(catalog.query("d", 10)), (std::vector<std::string> {"v3"}));
    EXPECT_TRUE(catalog.query("   ", 10).empty());
    EXPECT_TRUE(catalog.query("zebra", 10).empty());
    // The limit keeps the two best ranks.
    EXPECT_EQ(ids(catalog.query("cat", 2)), (std::vector<std::string> {"v2", "v1"}));
}

TEST_F(SearchCatalogTest, UpdatesReplacePostingsAndOnlyRealChangesCount)
{
    const auto before = catalog.stats();
    EXPECT_EQ(before.records, 4u);
    // Storing an identical record reports no change and leaves the generation as it was.
    EXPECT_FALSE(catalog.update(record("v3", fields("Dogs only", "Kennel", "v3"))));
    EXPECT_EQ(catalog.stats().generation, before.generation);

    EXPECT_TRUE(catalog.update(record("v3", "Birds now")));
    // The old record's words no longer find it.
    EXPECT_TRUE(catalog.query("dogs", 10).empty()); // old postings gone
    EXPECT_EQ(ids(catalog.query("birds", 10)), (std::vector<std::string> {"v3"}));
    EXPECT_EQ(catalog.stats().records, 4u);

    EXPECT_TRUE(catalog.remove("v3/open"));
    EXPECT_FALSE(catalog.remove("v3/open"));
    EXPECT_TRUE(catalog.query("birds", 10).empty());
    EXPECT_EQ(catalog.stats().records, 3u);
    catalog.update(record("v5", "Birds again"));
    EXPECT_EQ(ids(catalog.query("birds", 10)), (std::vector<std::string> {"v5"}));
}

TEST_F(SearchCatalogTest, PagesFollowCursorsUntilTheCatalogueChanges)
{
    const auto first = catalog.query_page("cat", std::nullopt, 0, 2, 256);
    EXPECT_EQ(first.total, 3u);
    EXPECT_EQ(ids(first.results), (std::vector<std::string> {"v2", "v1"}));
    ASSERT_TRUE(first.next);
    EXPECT_TRUE(catalog.cursor_is_current(*first.next));
    const auto second = catalog.query_page("cat", first.next, 0, 2, 256);
    EXPECT_EQ(ids(second.results), (std::vector<std::string> {"v4"}));
    EXPECT_FALSE(second.next);

    // The limit cuts the results before paging.
    const auto limited = catalog.query_page("cat", std::nullopt, 1, 5, 2);
    EXPECT_EQ(ids(limited.results), (std::vector<std::string> {"v1"}));
    EXPECT_FALSE(limited.next);

    catalog.update(record("v6", "Cat nap"));
    // Any real update moves the generation, which makes older cursors stale.
    EXPECT_FALSE(catalog.cursor_is_current(*first.next));
    // A stale cursor starts again from the start given.
    EXPECT_EQ(catalog.query_page("cat", first.next, 0, 1, 256).results.at(0).id, "v2");
}

TEST(SearchCatalog, QueriesRunWhileAnotherThreadUpdates)
{
    SearchCatalog catalog("Test");
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            // The writer cycles over 50 ids, so the catalogue ends with 50 records, however the
            // reads interleave.
            catalog.update(record("r" + std::to_string(i % 50), "record number " + std::to_string(i)));
        }
    });
    for (int i = 0; i < 2000; ++i) {
        for (const auto& r : catalog.query("record", 256)) {
            ASSERT_EQ(r.action, "open");
        }
    }
    writer.join();
    EXPECT_EQ(catalog.stats().records, 50u);
}

} // namespace
