// The library's lists keep their order and find an entry by id, and what is worked out from
// them (the subscription checks) follows every change.
#include "library_commands_support.hpp"
#include "model/indexed_list.hpp"
#include "model/library.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using model::IndexedList;

model::Video indexed_video(std::string id, std::string title = "")
{
    model::Video v;
    v.id = std::move(id);
    v.title = std::move(title);
    return v;
}

std::vector<std::string> ids_of(const IndexedList<model::Video>& list)
{
    std::vector<std::string> ids;
    for (const auto& entry : list) {
        ids.push_back(entry.id);
    }
    return ids;
}

// Every entry is found at its own place, and nothing else is found.
template<class T> void expect_index_true(const IndexedList<T>& list)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto id = model::indexed_id(list[i]);
        ASSERT_EQ(list.index_of(id), i) << id;
        ASSERT_EQ(list.find(id), &list[i]) << id;
    }
}

TEST(LibraryIndex, OrderIsKeptAndEveryEntryIsFound)
{
    IndexedList<model::Video> list;
    for (const char* id : {"c", "a", "b", "z", "m"}) {
        EXPECT_TRUE(list.push_back(indexed_video(id)));
    }
    EXPECT_EQ(ids_of(list), (std::vector<std::string> {"c", "a", "b", "z", "m"}));
    expect_index_true(list);
    EXPECT_EQ(list.find("missing"), nullptr);
    EXPECT_FALSE(list.contains(""));
}

TEST(LibraryIndex, EraseMovesLaterEntriesUpAndKeepsThemFound)
{
    IndexedList<std::string> list {"q1", "q2", "q3", "q4"};
    EXPECT_TRUE(list.erase("q2"));
    EXPECT_FALSE(list.erase("q2"));
    EXPECT_EQ(list, (std::vector<std::string> {"q1", "q3", "q4"}));
    expect_index_true(list);
    EXPECT_FALSE(list.contains("q2"));
    EXPECT_TRUE(list.erase("q4"));
    EXPECT_TRUE(list.erase("q1"));
    EXPECT_EQ(list, (std::vector<std::string> {"q3"}));
    expect_index_true(list);
}

TEST(LibraryIndex, InsertPutsAnEntryInPlaceAndMovesLaterOnesDown)
{
    IndexedList<std::string> list {"b", "d"};
    const auto revision = list.revision();
    EXPECT_TRUE(list.insert(0, "a"));
    EXPECT_TRUE(list.insert(2, "c"));
    EXPECT_TRUE(list.insert(4, "e"));
    EXPECT_EQ(list, (std::vector<std::string> {"a", "b", "c", "d", "e"}));
    expect_index_true(list);
    EXPECT_GT(list.revision(), revision);
    // A held id and a place past the end change nothing.
    EXPECT_FALSE(list.insert(0, "c"));
    EXPECT_FALSE(list.insert(9, "z"));
    EXPECT_EQ(list.size(), 5U);
    expect_index_true(list);
}

TEST(LibraryIndex, AnEntryTakenOutCanComeBackAtTheEnd)
{
    IndexedList<std::string> list {"a", "b", "c"};
    ASSERT_TRUE(list.erase("a"));
    EXPECT_TRUE(list.push_back("a"));
    EXPECT_EQ(list, (std::vector<std::string> {"b", "c", "a"}));
    expect_index_true(list);
}

TEST(LibraryIndex, DuplicatesAreRefusedAndTheFirstWins)
{
    IndexedList<model::Video> list;
    EXPECT_TRUE(list.push_back(indexed_video("v", "first")));
    EXPECT_FALSE(list.push_back(indexed_video("v", "second")));
    ASSERT_EQ(list.size(), 1U);
    EXPECT_EQ(list.find("v")->title, "first");

    // A whole list installed at once (a fetched feed) keeps the first of each id, in order.
    list = std::vector<model::Video> {indexed_video("x", "1"), indexed_video("y"), indexed_video("x", "2"),
        indexed_video("z"), indexed_video("y")};
    EXPECT_EQ(ids_of(list), (std::vector<std::string> {"x", "y", "z"}));
    EXPECT_EQ(list.find("x")->title, "1");
    expect_index_true(list);
}

TEST(LibraryIndex, ChangesInPlaceKeepTheIndexEvenWhenTheyTouchAnId)
{
    IndexedList<model::Video> list {indexed_video("a"), indexed_video("b"), indexed_video("c")};
    EXPECT_TRUE(list.update("b", [](model::Video& v) { v.title = "renamed"; }));
    EXPECT_FALSE(list.update("nope", [](model::Video& v) { v.title = "never"; }));
    EXPECT_EQ(list.find("b")->title, "renamed");

    list.update_at(1, [](model::Video& v) { v.id = "b2"; });
    EXPECT_FALSE(list.contains("b"));
    EXPECT_EQ(list.find("b2")->title, "renamed");
    expect_index_true(list);

    // A change that gives an entry an id another holds leaves one entry with that id.
    list.update_each([](model::Video& v) {
        if (v.id == "c") {
            v.id = "a";
        }
    });
    EXPECT_EQ(ids_of(list), (std::vector<std::string> {"a", "b2"}));
    expect_index_true(list);
}

TEST(LibraryIndex, EveryChangeMovesTheRevision)
{
    IndexedList<std::string> list;
    auto last = list.revision();
    auto moved = [&] {
        const bool grew = list.revision() > last;
        last = list.revision();
        return grew;
    };
    list.push_back("a");
    EXPECT_TRUE(moved());
    list.push_back("a"); // refused: nothing changed
    EXPECT_FALSE(moved());
    list.erase("a");
    EXPECT_TRUE(moved());
    // A list assigned from another with the same count of changes behind it is still a change.
    IndexedList<std::string> other;
    other.push_back("z");
    other.push_back("y");
    other.erase("y");
    list = other;
    EXPECT_TRUE(moved());
    EXPECT_NE(list.revision(), other.revision());
}

// The subscription checks keep what they work out between calls; each change of the
// subscriptions or of the channel records is seen at once.
TEST(LibraryIndex, SubscriptionChecksFollowEveryChange)
{
    model::Library library;
    model::Channel channel;
    channel.id = "UCaaaaaaaaaaaaaaaaaaaaaa";
    channel.name = "A";
    channel.handle = "@alpha";
    library.channels.push_back(channel);

    EXPECT_FALSE(library.is_subscribed(channel.id));
    library.subscriptions.push_back("https://youtube.com/@Alpha");
    EXPECT_TRUE(library.is_subscribed(channel.id));
    library.subscriptions.push_back(channel.id);
    EXPECT_TRUE(library.is_subscribed("@alpha"));

    // The handle moves: the address no longer names the channel, and a handle is read through
    // the channel records as they are now.
    library.channels.update(channel.id, [](model::Channel& c) { c.handle = "@beta"; });
    EXPECT_EQ(library.subscription_entries(channel.id), (std::vector<std::string> {channel.id}));
    EXPECT_TRUE(library.is_subscribed("@beta"));
    library.subscriptions.erase(channel.id);
    EXPECT_FALSE(library.is_subscribed("@beta"));
    EXPECT_FALSE(library.is_subscribed(channel.id));

    library.subscriptions.push_back("@beta");
    library_commands_test::press_subscribe(library, channel.id);
    EXPECT_FALSE(library.is_subscribed(channel.id));
    EXPECT_EQ(library.subscriptions, (std::vector<std::string> {"https://youtube.com/@Alpha"}));

    // A copy answers for its own lists, not for those of the library it was copied from.
    library.subscriptions.push_back(channel.id);
    model::Library copy = library;
    library.subscriptions.clear();
    EXPECT_TRUE(copy.is_subscribed(channel.id));
    EXPECT_FALSE(library.is_subscribed(channel.id));
}

TEST(LibraryIndex, LookupsFindKeptVideosAfterTheFeed)
{
    model::Library library;
    library.videos.push_back(indexed_video("v1", "feed"));
    library.keep_video(indexed_video("v1", "kept"));
    library.keep_video(indexed_video("v2", "kept"));
    EXPECT_EQ(library.video("v1")->title, "feed");
    EXPECT_EQ(library.video("v2")->title, "kept");
    EXPECT_FALSE(library.keep_video(indexed_video("v2", "kept")));
    EXPECT_TRUE(library.keep_video(indexed_video("v2", "kept again")));
    EXPECT_EQ(library.video("v2")->title, "kept again");
}

} // namespace
