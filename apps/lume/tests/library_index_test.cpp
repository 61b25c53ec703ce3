// The library's lists keep their order and find an entry by id, and what is worked out from
// them (the subscription checks) follows every change.
#include "library_commands_support.hpp"
#include "model/channel_identity.hpp"
#include "model/indexed_list.hpp"
#include "model/library.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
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

// Insertions and removals in the middle leave the later positions to be worked out by the
// next lookup that needs one; each step here looks up a single entry (before, at and after the
// change), so a lookup that trusts a moved entry's old position, or a change made through one,
// shows at once.
TEST(LibraryIndex, LookupsBetweenMovesInTheMiddleFindEachEntryWhereItIs)
{
    IndexedList<model::Video> list;
    std::vector<std::string> expected;
    auto check = [&](std::string_view id) {
        auto const at = std::ranges::find(expected, id);
        ASSERT_NE(at, expected.end()) << id;
        const auto position = static_cast<std::size_t>(at - expected.begin());
        ASSERT_EQ(list.index_of(id), position) << id;
        ASSERT_EQ(list.find(id), &list[position]) << id;
    };
    struct Step {
        char kind; // 'i' insert at `at`, 'p' push back, 'e' erase, 'u' retitle in place
        std::string id;
        std::size_t at;
        std::string look; // the one entry looked up afterwards
    };
    const std::vector<Step> steps {
        {'p', "d", 0, "d"},
        {'p', "f", 0, "f"},
        {'i', "b", 0, "b"},
        {'i', "a", 0, "d"},
        {'i', "c", 2, "a"},
        {'i', "e", 4, "f"},
        {'e', "c", 0, "b"},
        {'e', "a", 0, "f"},
        {'u', "e", 0, "d"},
        {'i', "a", 0, "e"},
        {'p', "g", 0, "g"},
        {'e', "f", 0, "g"},
        {'i', "c", 2, "c"},
        {'e', "g", 0, "a"},
    };
    for (const auto& step : steps) {
        switch (step.kind) {
        case 'i':
            ASSERT_TRUE(list.insert(step.at, indexed_video(step.id)));
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(step.at), step.id);
            break;
        case 'p':
            ASSERT_TRUE(list.push_back(indexed_video(step.id)));
            expected.push_back(step.id);
            break;
        case 'e':
            ASSERT_TRUE(list.erase(step.id));
            std::erase(expected, step.id);
            break;
        default:
            ASSERT_TRUE(list.update(step.id, [](model::Video& video) { video.title = "changed"; }));
            break;
        }
        check(step.look);
        EXPECT_EQ(ids_of(list), expected);
    }
    EXPECT_EQ(list.find("e")->title, "changed");
    expect_index_true(list);
    // A copy made while positions wait to be worked out finds its own entries.
    ASSERT_TRUE(list.insert(0, indexed_video("0")));
    const IndexedList<model::Video> copy = list;
    EXPECT_EQ(copy.index_of("e"), list.size() - 1);
    expect_index_true(copy);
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

// The kept index of entries by key finds an entry added through the mirror's note and one added
// behind its back (built again), and a removed entry's recorded change.
TEST(LibraryIndex, ChannelEntriesFollowTheEntriesHoweverTheyChange)
{
    model::Library library;
    const std::string id = "UCaaaaaaaaaaaaaaaaaaaaaa";
    const std::vector<std::string> id_keys {"id:" + id};
    const std::vector<std::string> handle_keys {"handle:alpha"};
    EXPECT_TRUE(library.channel_entries()->entries_under(id_keys).empty());

    const auto before = library.channel_entries_stamp();
    library.subscriptions.push_back(id);
    library.note_channel_entry(id, before);
    EXPECT_EQ(library.channel_entries()->entries_under(id_keys), (std::vector<std::string_view> {id}));

    // Added without a note: the index no longer matches the entries and is built again.
    library.subscriptions.push_back("https://youtube.com/@Alpha");
    EXPECT_EQ(library.channel_entries()->entries_under(handle_keys),
        (std::vector<std::string_view> {"https://youtube.com/@Alpha"}));
    library.subscription_changes["@alpha"] = 50;
    EXPECT_EQ(library.channel_entries()->entries_under(handle_keys).size(), 2U);

    // A note after another change it did not see leaves the index to be built again.
    const auto stale = library.channel_entries_stamp();
    library.subscriptions.push_back("@gamma");
    library.subscriptions.push_back("@delta");
    library.note_channel_entry("@delta", stale);
    EXPECT_EQ(library.channel_entries()->entries_under({"handle:gamma"}),
        (std::vector<std::string_view> {"@gamma"}));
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
