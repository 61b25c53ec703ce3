/*
 * Unit tests for model::Library and the model and sync helpers around it. Each test builds a fresh
 * Library from small records made by library_video and library_channel, sets its public fields or
 * calls its commands, and checks what the readers answer: history and notice limits, merging
 * upserts, subscription matching by id, handle or address, local and held search results, related
 * videos, feeds, and channel stubs and avatars. One table-driven test checks that the
 * Subscriptions page's kept answers follow each kind of change by setting them against a copy of
 * the library. The last tests cover channel addresses, the sync snapshot, avatar and peer filters,
 * JSON id checks and the result-type toggle.
 */
#include "library_commands_support.hpp"
#include "model/channel_lookup.hpp"
#include "model/has_nonempty_id.hpp"
#include "model/library.hpp"
#include "orvo/base/json/parse.hpp"
#include "sync/peer_record.hpp"
#include "sync/sync_snapshot.hpp"

#include <gtest/gtest.h>

namespace {

// Builds a video whose title is derived from its id ("a" gives "Title a") and whose channel
// defaults to UC1 named "Chan"; because every title holds "Title", a search for "title" matches
// every video made here.
model::Video library_video(std::string id, std::string category = "", std::string channel_id = "UC1")
{
    model::Video v;
    v.id = std::move(id);
    // Reads v.id after the move into it, since the parameter id is moved-from by now.
    v.title = "Title " + v.id;
    v.category = std::move(category);
    v.channel_id = std::move(channel_id);
    v.channel_name = "Chan";
    return v;
}

// Builds a channel record; the avatar defaults to empty, which the tests below treat as having no
// avatar.
model::Channel library_channel(std::string id, std::string name, std::string handle, std::string avatar = "")
{
    model::Channel c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.handle = std::move(handle);
    c.avatar_url = std::move(avatar);
    return c;
}

// The Subscriptions page's rows as records, to compare two libraries' rows by what they hold.
std::vector<model::Channel> row_records(const model::Library& library)
{
    // Copies each row's record so that two libraries' rows can be compared by value; pointers into
    // different libraries would never compare equal.
    std::vector<model::Channel> records;
    for (const auto* row : library.subscribed_channels())
        records.push_back(*row);
    return records;
}

// Reduces a list of video pointers to their ids in order, so that expected results read as plain
// id lists.
std::vector<std::string> ids(const std::vector<const model::Video*>& videos)
{
    std::vector<std::string> out;
    for (auto const* v : videos)
        out.push_back(v->id);
    return out;
}

using Ids = std::vector<std::string>;

// Fifty watches fill the history newest first (v49 at the front); the checks below show the limit
// is fifty and that nothing is duplicated.
TEST(Library, RecordWatchedMovesToFrontAndKeepsFifty)
{
    model::Library library;
    for (int i = 0; i < 50; ++i)
        library.record_watched("v" + std::to_string(i));
    ASSERT_EQ(library.history.size(), 50u);
    EXPECT_EQ(library.history.front(), "v49");
    // An id already held moves to the front instead of being added again, so the size stays at
    // fifty.
    library.record_watched("v25");
    EXPECT_EQ(library.history.size(), 50u);
    EXPECT_EQ(library.history.front(), "v25");
    EXPECT_EQ(std::count(library.history.begin(), library.history.end(), "v25"), 1);
    // A new id at the limit drops the last entry, v0, leaving v1 last.
    library.record_watched("new");
    EXPECT_EQ(library.history.size(), 50u);
    EXPECT_EQ(library.history.front(), "new");
    EXPECT_EQ(library.history.back(), "v1"); // v0 was the oldest
}

// Eight notices fill the list; the ninth, pushed through push_notice_str, drops the oldest, n0,
// and goes to the front.
TEST(Library, PushNoticeDropsTheOldest)
{
    model::Library library;
    for (int i = 0; i < 8; ++i)
        library.push_notice("n" + std::to_string(i));
    library.push_notice_str("newest");
    ASSERT_EQ(library.notices.size(), 8u);
    EXPECT_EQ(library.notices.front(), "newest");
    EXPECT_EQ(library.notices.back(), "n1");
}

// Pushing text already held moves it to the front rather than keeping two copies: a, b, a leaves a
// then b.
TEST(Library, PushNoticeMergesTheSameTextIntoTheNewest)
{
    model::Library library;
    library.push_notice("a");
    library.push_notice("b");
    library.push_notice("a");
    EXPECT_EQ(library.notices, (std::vector<std::string> {"a", "b"}));
}

// A notice keeps the tone it was pushed with, a push again takes the new one, and the tones of
// notices no longer kept go with them.
TEST(Library, NoticeTonesFollowTheirNotices)
{
    model::Library library;
    library.push_notice("Saved again", model::NoticeTone::Done);
    library.push_notice("Skipped to 0:12", model::NoticeTone::Info);
    // Pushed without a tone, a notice reads back as Problem.
    library.push_notice("Could not save");
    EXPECT_EQ(library.notice_tone("Saved again"), model::NoticeTone::Done);
    EXPECT_EQ(library.notice_tone("Skipped to 0:12"), model::NoticeTone::Info);
    EXPECT_EQ(library.notice_tone("Could not save"), model::NoticeTone::Problem);

    library.push_notice("Saved again"); // the same text, now a failure
    EXPECT_EQ(library.notice_tone("Saved again"), model::NoticeTone::Problem);
    // Pushing notice_limit fresh texts and then "last" drops every earlier notice; the n-notices,
    // pushed without a tone, leave no entry in notice_tones, so only "last" has one.
    for (std::size_t i = 0; i < model::notice_limit; ++i) {
        library.push_notice("n" + std::to_string(i));
    }
    library.push_notice("last", model::NoticeTone::Done);
    EXPECT_EQ(library.notice_tones.size(), 1u); // only "last" is still shown with a tone
}

// A second record for the same id takes the new counts (views 1 becomes 99) but keeps the sponsor
// segments, comments, community title and thumbnail that the fresh record leaves empty.
TEST(Library, UpsertVideoKeepsWhatTheNewRecordLacks)
{
    model::Library library;
    model::Video old = library_video("a");
    old.sponsor.push_back({model::SponsorCategory::Intro, 0.0, 5.0, 1});
    old.comments.push_back({});
    old.dearrow_title = "community";
    old.thumbnail_url = "thumb";
    old.views = 1;
    library.upsert_video(old);

    model::Video fresh = library_video("a");
    fresh.views = 99;
    library.upsert_video(fresh);
    ASSERT_EQ(library.videos.size(), 1u);
    auto const& merged = library.videos[0];
    EXPECT_EQ(merged.views, 99u);
    EXPECT_EQ(merged.sponsor, old.sponsor);
    EXPECT_EQ(merged.comments.size(), 1u);
    EXPECT_EQ(merged.dearrow_title, "community");
    EXPECT_EQ(merged.thumbnail_url, "thumb");

    // Once the fresh record brings segments of its own, they replace the held list rather than
    // joining it: one Outro segment remains.
    fresh.sponsor.push_back({model::SponsorCategory::Outro, 9.0, 10.0, -2});
    library.upsert_video(fresh);
    ASSERT_EQ(library.videos[0].sponsor.size(), 1u);
    EXPECT_EQ(library.videos[0].sponsor[0].category, model::SponsorCategory::Outro);

    // A new id is appended, not merged into the held record.
    library.upsert_video(library_video("b"));
    EXPECT_EQ(library.videos.size(), 2u);
}

TEST(Library, UpsertChannelAndPlaylistKeepImagesAndIds)
{
    model::Library library;
    library.upsert_channel(library_channel("UC1", "A", "@a", "avatar"));
    // An empty avatar keeps the held one while the name still updates; a non-empty avatar replaces
    // it.
    library.upsert_channel(library_channel("UC1", "A2", "@a", ""));
    EXPECT_EQ(library.channels[0].avatar_url, "avatar");
    EXPECT_EQ(library.channels[0].name, "A2");
    library.upsert_channel(library_channel("UC1", "A2", "@a", "new"));
    EXPECT_EQ(library.channels[0].avatar_url, "new");

    model::Playlist playlist {"PL", "t", "UC1", "A", "", "PL", 2, {"a", "b"}};
    library.upsert_playlist(playlist);
    // An empty video_ids list keeps the held ids, while the title still takes the new value.
    playlist.video_ids.clear();
    playlist.title = "t2";
    library.upsert_playlist(playlist);
    EXPECT_EQ(library.playlists[0].video_ids, (Ids {"a", "b"}));
    EXPECT_EQ(library.playlists[0].title, "t2");
}

TEST(Library, SubscriptionMatching)
{
    model::Library library;
    library.channels.push_back(library_channel("UC1", "One", "@one"));
    // An address entry matches the channel whose handle it ends in, so both the id UC1 and the
    // handle "@one" count as subscribed.
    library.subscriptions = {"https://youtube.com/@one"};
    EXPECT_TRUE(library.is_subscribed("UC1"));
    // A handle names the same channel as its address.
    EXPECT_TRUE(library.is_subscribed("@one"));
    // A bare handle entry matches too, and through the channel record it reaches the id UC1.
    library.subscriptions = {"@one"};
    EXPECT_TRUE(library.is_subscribed("@one"));
    EXPECT_TRUE(library.is_subscribed("UC1"));
    // The service ignores the case of handles and the host's sub-domain.
    library.subscriptions = {"https://youtube.com/@ONE"};
    EXPECT_TRUE(library.is_subscribed("UC1"));
    library.subscriptions = {"https://www.youtube.com/@one"};
    EXPECT_TRUE(library.is_subscribed("UC1"));
    // Channel ids keep their case.
    library.subscriptions = {"uc1"};
    EXPECT_FALSE(library.is_subscribed("UC1"));
    // Leading slashes of the handle are ignored after the prefix.
    library.channels.push_back(library_channel("UC2", "Two", "//c/two"));
    library.subscriptions = {"https://youtube.com/c/two"};
    EXPECT_TRUE(library.is_subscribed("UC2"));
    // An empty id or entry stands for no channel.
    library.subscriptions = {""};
    EXPECT_FALSE(library.is_subscribed(""));
    EXPECT_FALSE(library.is_subscribed("UC1"));
}

// The first press finds "@one" as UC1's entry and removes it, leaving "other"; the second press
// adds the id itself at the front.
TEST(Library, ToggleSubscriptionRemovesTheMatchingEntryThenAddsTheId)
{
    model::Library library;
    library.channels.push_back(library_channel("UC1", "One", "@one"));
    library.subscriptions = {"other", "@one"};
    library_commands_test::press_subscribe(library, "UC1");
    EXPECT_EQ(library.subscriptions, (Ids {"other"}));
    library_commands_test::press_subscribe(library, "UC1");
    EXPECT_EQ(library.subscriptions, (Ids {"UC1", "other"}));
}

// like_count adds one to the video's likes while the library holds a like for it: 10 becomes 11
// after one press and 10 again after the second.
TEST(Library, ToggleLikeAndCounts)
{
    model::Library library;
    model::Video v = library_video("a");
    v.likes = 10;
    library.videos.push_back(v);
    library_commands_test::press_like(library, "a");
    EXPECT_EQ(library.like_count(v), 11u);
    library_commands_test::press_like(library, "a");
    EXPECT_EQ(library.like_count(v), 10u);
    // dislike_count reads the dislikes map only and gives nullopt for an id the map lacks.
    library.dislikes["a"] = 3;
    EXPECT_EQ(library.dislike_count("a"), 3u);
    EXPECT_EQ(library.dislike_count("b"), std::nullopt);
}

// The community thumbnail is used only while dearrow_thumbnails is on and the community entry is
// non-empty; the first check shows the setting starts on.
TEST(Library, DisplayThumbnailNeedsBothCommunitySettings)
{
    model::Library library;
    model::Video v = library_video("a");
    v.thumbnail_url = "service";
    library.community_thumbnails["a"] = "community";
    EXPECT_EQ(library.display_thumbnail(v), "community");
    library.settings.dearrow_thumbnails = false;
    EXPECT_EQ(library.display_thumbnail(v), "service");
    library.settings.dearrow_thumbnails = true;
    library.community_thumbnails["a"] = "";
    EXPECT_EQ(library.display_thumbnail(v), "service");
}

TEST(Library, LocalSearch)
{
    model::Library library;
    library.videos
        = {library_video("a", "Music"), library_video("b", "Gaming"), library_video("c", "music video")};
    // update_at edits a held record in place through the callback.
    library.videos.update_at(1, [&](auto& r) { r.title = "Speed RUN"; });
    library.videos.update_at(2, [&](auto& r) { r.channel_name = "\xC3\x89milie"; });
    // A query that is blank after trimming matches every video, in library order.
    EXPECT_EQ(ids(library.search_videos("   ")), (Ids {"a", "b", "c"}));
    // Matching trims the query, ignores case and looks at the category, so "Music" and "music
    // video" both match.
    EXPECT_EQ(ids(library.search_videos("  MUSIC ")), (Ids {"a", "c"}));
    EXPECT_EQ(ids(library.search_videos("run")), (Ids {"b"}));
    // Video c is found by its channel name even though the query's leading bytes differ from the
    // name's.
    EXPECT_EQ(ids(library.search_videos("\xC3\xA9mil")), (Ids {"c"}));
    EXPECT_TRUE(library.search_videos("zzz").empty());
}

// Held ids answer only while results_query equals the query asked; ids with no library record are
// skipped, so "missing" drops and only b remains.
TEST(Library, HeldResultsBelongToTheirQuery)
{
    model::Library library;
    library.videos = {library_video("a"), library_video("b")};
    library.channels.push_back(library_channel("UC1", "One", "@one"));
    library.results_query = "q";
    library.result_videos = {"missing", "b"};
    library.result_channels = {"UC1", "unknown"};
    EXPECT_EQ(ids(library.search_results("q")), (Ids {"b"}));
    EXPECT_EQ(library.search_channels("q").size(), 1u);
    // For a query other than the held one, the held channels are not used and no channel comes
    // back here.
    EXPECT_TRUE(library.search_channels("other").empty());
    EXPECT_TRUE(library.search_playlists("other").empty());
    // Held ids that name no known library_video fall back to the local search.
    library.result_videos = {"missing"};
    // For the held query itself, ids that resolve to nothing give an empty list rather than a
    // local search for "q".
    EXPECT_EQ(ids(library.search_results("q")), Ids {});
    EXPECT_EQ(ids(library.search_results("title")), (Ids {"a", "b"}));
}

// For "a" (category x), the other x video c comes first, then the rest in library order (b, d),
// with a itself left out.
TEST(Library, RelatedVideos)
{
    model::Library library;
    library.videos
        = {library_video("a", "x"), library_video("b", ""), library_video("c", "x"), library_video("d", "")};
    EXPECT_EQ(ids(library.compute_related("a")), (Ids {"c", "b", "d"}));
    // An unknown id counts as having an empty category, so b and d, whose categories are empty,
    // lead, followed by a and c.
    EXPECT_EQ(ids(library.compute_related("unknown")), (Ids {"b", "d", "a", "c"}));
    // A held list is used while related_for names the video: unknown "zzz" is dropped, leaving d;
    // when no held id resolves, the computed order comes back.
    library.related_for = "a";
    library.related = {"zzz", "d"};
    EXPECT_EQ(ids(library.related_videos("a")), (Ids {"d"}));
    library.related = {"zzz"};
    EXPECT_EQ(ids(library.related_videos("a")), (Ids {"c", "b", "d"}));
}

// Entries are ordered by their number, highest first, with ties by id (a before b at 5), then cut
// to fifty of the sixty-four.
TEST(Library, SetHistoryOrdersNewestFirstThenById)
{
    model::Library library;
    library.history = {"old"};
    std::map<std::string, std::uint64_t> entries {{"b", 5}, {"a", 5}, {"c", 9}, {"d", 1}};
    for (int i = 0; i < 60; ++i)
        entries["z" + std::to_string(i)] = 0;
    library.set_history(entries);
    ASSERT_EQ(library.history.size(), 50u);
    EXPECT_EQ((Ids(library.history.begin(), library.history.begin() + 4)), (Ids {"c", "a", "b", "d"}));
}

TEST(Library, ChannelStubsAndAvatars)
{
    model::Library library;
    // An empty id makes no stub.
    library.ensure_channel("", "Nobody");
    EXPECT_TRUE(library.channels.empty());
    library.ensure_channel("UC1", "Name");
    // A second ensure_channel for a known id does not rename it; the stub takes the id as its
    // handle and seed.
    library.ensure_channel("UC1", "Other");
    ASSERT_EQ(library.channels.size(), 1u);
    model::Channel stub = library_channel("UC1", "Name", "UC1");
    stub.seed = "UC1";
    EXPECT_EQ(library.channels[0], stub);

    // set_channel_avatar fills only an empty avatar, so "first" stays.
    library.set_channel_avatar("UC1", "first");
    library.set_channel_avatar("UC1", "second");
    EXPECT_EQ(library.channels[0].avatar_url, "first");

    library.channels.push_back(library_channel("UC2", "  The Band ", "@band"));
    library.channels.push_back(library_channel("UC3", "the band", "@band2"));
    // An empty url changes nothing and reports false.
    EXPECT_FALSE(library.fill_channel_avatar("UC2", "x", ""));
    // With no id, the name matches after trimming and ignoring case, so both band channels get the
    // avatar and the call reports true.
    EXPECT_TRUE(library.fill_channel_avatar("", "THE BAND", "shared"));
    EXPECT_EQ(library.channels[1].avatar_url, "shared");
    EXPECT_EQ(library.channels[2].avatar_url, "shared");
    // UC2 already holds an avatar here, and the call reports false.
    EXPECT_FALSE(library.fill_channel_avatar("UC2", "", "again"));

    library.channels.push_back(library_channel("UC4", "Solo", "@s", "solo.png"));
    library.channels.push_back(library_channel("UC5", " solo", "@s2"));
    // share_channel_avatars copies "solo.png" to " solo", whose name matches "Solo" after trimming
    // and ignoring case.
    library.share_channel_avatars();
    EXPECT_EQ(library.channels[4].avatar_url, "solo.png");
}

TEST(Library, ReplaceVideosInstallsAFeed)
{
    model::Library library;
    library.videos = {library_video("old")};
    library.results_query = "q";
    library.result_videos = {"old"};
    library.related_for = "old";
    library.related = {"old"};
    model::Video fetched = library_video("n1", "", "UCn");
    fetched.channel_name = "New";
    fetched.channel_avatar_url = "avatar";
    // Installing a fetched list replaces the videos, adds a record for the fetched channel with
    // the video's channel avatar, clears held results and related ids, and stores the connection
    // label with live set.
    library.replace_videos({fetched}, "live (skimmer)");
    EXPECT_EQ(ids(library.search_videos("")), (Ids {"n1"}));
    ASSERT_NE(library.channel("UCn"), nullptr);
    EXPECT_EQ(library.channel("UCn")->avatar_url, "avatar");
    EXPECT_TRUE(library.result_videos.empty());
    EXPECT_TRUE(library.results_query.empty());
    EXPECT_TRUE(library.related.empty());
    EXPECT_EQ(library.connection, "live (skimmer)");
    EXPECT_TRUE(library.live);
}

TEST(Library, FeedsAndHistoryVideos)
{
    model::Library library;
    library.videos
        = {library_video("a", "", "UC1"), library_video("b", "", "UC2"), library_video("c", "", "UC1")};
    library.subscriptions = {"UC1"};
    // The feed keeps videos whose channel is subscribed, in library order; channel_videos filters
    // by one channel id.
    EXPECT_EQ(ids(library.subscription_feed()), (Ids {"a", "c"}));
    EXPECT_EQ(ids(library.channel_videos("UC2")), (Ids {"b"}));
    library.history = {"c", "gone", "a"};
    // History ids with no video record, like "gone", are skipped while the order is kept.
    EXPECT_EQ(ids(library.history_videos()), (Ids {"c", "a"}));
}

// The Subscriptions page's answers are kept between calls; every change of what they are read
// from shows in the next call, as it does for a copy of the library (which asks afresh).
TEST(Library, SubscriptionAnswersFollowEveryChangeOfWhatTheyAreReadFrom)
{
    // Each case changes one thing a freshly set-up library reads from, then gives the feed and the
    // row names expected after it.
    struct Case {
        const char* name;
        void (*change)(model::Library&);
        Ids feed;
        std::vector<std::string> rows; // the names of the subscribed channels' rows
    };
    const Case cases[] = {
        {"nothing changed", [](model::Library&) {}, {"a", "c"}, {"One"}},
        {"an entry added", [](model::Library& l) { l.subscriptions.push_back("UC2"); }, {"a", "b", "c"},
            {"One", "Two"}},
        {"an entry spelled as the handle's address",
            [](model::Library& l) { l.subscriptions.push_back("https://www.youtube.com/@two"); },
            {"a", "b", "c"}, {"One", "Two"}},
        {"the entry removed", [](model::Library& l) { l.subscriptions.clear(); }, {}, {}},
        {"a channel takes the handle an entry names",
            [](model::Library& l) {
                // Once UC2 takes the handle "@three", the entry matches UC2, so b joins the feed
                // though UC2's id is no entry.
                l.subscriptions.push_back("@three");
                l.channels.update_at(1, [](model::Channel& c) { c.handle = "@three"; });
            },
            {"a", "b", "c"}, {"One", "Two"}},
        {"a channel renamed",
            [](model::Library& l) { l.channels.update_at(0, [](model::Channel& c) { c.name = "Renamed"; }); },
            {"a", "c"}, {"Renamed"}},
        // The records' keys are kept apart from the entries' and the page's answers: a change of
        // the records alone, after all three were worked out, shows in each.
        {"a channel added that two entries spell apart",
            [](model::Library& l) {
                // Two spellings name UC3 before any record of it exists, and both answers are
                // worked out then; the record and its video arrive afterwards, and Three appears
                // as one row for the two entries.
                l.subscriptions.push_back("@three");
                l.subscriptions.push_back("https://www.youtube.com/channel/UC3");
                // The results are discarded: these calls only make the library work out and keep
                // its answers before the records change.
                static_cast<void>(l.subscribed_channels());
                static_cast<void>(l.is_subscribed("UC3"));
                l.channels.push_back(library_channel("UC3", "Three", "@Three"));
                l.videos.push_back(library_video("d", "", "UC3"));
            },
            {"a", "c", "d"}, {"One", "Three"}},
        {"a channel's handle changed away from the entry",
            [](model::Library& l) {
                // After "@two" is matched and kept, UC2's handle moves to "@deux"; the entry then
                // names no record, so its row shows the entry text "@two" and b leaves the feed.
                l.subscriptions.push_back("@two");
                static_cast<void>(l.subscribed_channels());
                static_cast<void>(l.is_subscribed("UC2"));
                l.channels.update_at(1, [](model::Channel& c) { c.handle = "@deux"; });
            },
            {"a", "c"}, {"One", "@two"}},
        {"a video of a subscribed channel added",
            [](model::Library& l) { l.videos.push_back(library_video("d", "", "UC1")); }, {"a", "c", "d"},
            {"One"}},
        {"a video's channel changed",
            [](model::Library& l) { l.videos.update_at(1, [](model::Video& v) { v.channel_id = "UC1"; }); },
            {"a", "b", "c"}, {"One"}},
    };
    // Every case starts from the same library: UC1 subscribed, its videos a and c in the feed, one
    // row.
    for (const Case& c : cases) {
        model::Library library;
        library.channels = {library_channel("UC1", "One", "@one"), library_channel("UC2", "Two", "@two")};
        library.videos
            = {library_video("a", "", "UC1"), library_video("b", "", "UC2"), library_video("c", "", "UC1")};
        library.subscriptions = {"UC1"};
        // These reads make the library keep its answers before the change, so the checks
        // afterwards test that kept answers are refreshed.
        ASSERT_EQ(ids(library.subscription_feed()), (Ids {"a", "c"})) << c.name;
        ASSERT_EQ(library.subscribed_channels().size(), 1u) << c.name;

        c.change(library);
        std::vector<std::string> rows;
        for (const auto* row : library.subscribed_channels())
            rows.push_back(row->name);
        EXPECT_EQ(ids(library.subscription_feed()), c.feed) << c.name;
        EXPECT_EQ(rows, c.rows) << c.name;
        // Each answer of the changed library is set against the copy's, channel by channel for
        // is_subscribed, so any kept answer left stale would show as a difference.
        const model::Library fresh = library;
        EXPECT_EQ(row_records(library), row_records(fresh)) << c.name;
        EXPECT_EQ(ids(library.subscription_feed()), ids(fresh.subscription_feed())) << c.name;
        for (const auto& channel : fresh.channels)
            EXPECT_EQ(library.is_subscribed(channel.id), fresh.is_subscribed(channel.id))
                << c.name << channel.id;
    }
}

TEST(ModelHelpers, ChannelUrlAndSnapshot)
{
    model::Library library;
    library.channels.push_back(library_channel("UC1", "One", "/@one"));
    library.channels.push_back(library_channel("UC2", "Two", "https://www.youtube.com/@two"));
    library.subscriptions = {"UC1", "UC2", "https://m.youtube.com/@three", "UCunknown", "@four"};
    library.history = {"v1", "v2"};
    // A handle stored with a leading slash or as a full www address gives the same plain-host
    // address.
    EXPECT_EQ(model::channel_url(library, "UC1"), "https://youtube.com/@one");
    EXPECT_EQ(model::channel_url(library, "UC2"), "https://youtube.com/@two");
    EXPECT_EQ(model::channel_url(library, "UCunknown"), std::nullopt);
    // An address holding a newline gives no url, and so does one of 253 characters.
    EXPECT_EQ(model::channel_url(library, std::string("https://youtube.com/a\nb")), std::nullopt);
    EXPECT_EQ(model::channel_url(library, "https://youtube.com/" + std::string(233, 'a')), std::nullopt);

    // A bare "@handle" entry is sent as the handle's address; an id no record knows has none.
    auto const snapshot = device_sync::SyncSnapshot::capture(library);
    // The entry on the mobile sub-domain is rewritten to the plain host like the others.
    EXPECT_EQ(snapshot.channels,
        (Ids {"https://youtube.com/@one", "https://youtube.com/@two", "https://youtube.com/@three",
            "https://youtube.com/@four"}));
    EXPECT_EQ(snapshot.history, library.history);
    EXPECT_EQ(snapshot.settings, library.settings);
    EXPECT_FALSE(snapshot.is_empty());
    // A default-built snapshot counts as empty, while one captured with channels and history does
    // not.
    EXPECT_TRUE(device_sync::SyncSnapshot {}.is_empty());
}

TEST(ModelHelpers, Filters)
{
    model::Library library;
    library.channels.push_back(library_channel("UC1", "One", "@one", "has"));
    library.channels.push_back(library_channel("UC2", "Two", "@two"));
    std::vector<std::string> const wanted {"UC2", "", "UC1", "UC3", "UC2", "UC3"};
    // Only ids whose channel lacks an avatar are kept, unknown UC3 included; the empty id is
    // dropped and repeats keep their first place, giving UC2 then UC3.
    EXPECT_EQ(model::needs_avatar_filter(library, wanted), (Ids {"UC2", "UC3"}));

    model::Settings settings = model::Settings::default_settings();
    // The default settings skip Sponsor segments but not Filler ones.
    EXPECT_TRUE(model::segment_enabled(settings, model::SponsorCategory::Sponsor));
    EXPECT_FALSE(model::segment_enabled(settings, model::SponsorCategory::Filler));

    std::vector<device_sync::PeerRecord> peers(3);
    peers[0].id = "approved";
    peers[1].id = "pending";
    peers[1].pending_approval = true;
    peers[2].id = "revoked";
    peers[2].revoked_at = 5;
    // Pending peers and peers with a non-zero revoked_at are left out; the result holds pointers
    // into peers.
    auto const approved = device_sync::approved_peers(peers);
    ASSERT_EQ(approved.size(), 1u);
    EXPECT_EQ(approved[0]->id, "approved");

    // Only an object whose "id" is a non-empty string passes; an empty string, a number or an
    // array fails.
    EXPECT_TRUE(model::has_nonempty_id(*orvo::json::parse(R"({"id": "x"})")));
    EXPECT_FALSE(model::has_nonempty_id(*orvo::json::parse(R"({"id": ""})")));
    EXPECT_FALSE(model::has_nonempty_id(*orvo::json::parse(R"({"id": 5})")));
    EXPECT_FALSE(model::has_nonempty_id(*orvo::json::parse(R"(["id"])")));
}

TEST(ModelHelpers, ResultTypeFilterToggle)
{
    // Flags start all false; each toggle flips one, and the brace order shows Videos is the first
    // field and Playlists the second.
    model::ResultTypeFilter filter;
    filter.toggle(model::ResultTypeFilter::Kind::Playlists);
    EXPECT_EQ(filter, (model::ResultTypeFilter {false, true, false, false}));
    filter.toggle(model::ResultTypeFilter::Kind::Videos);
    EXPECT_EQ(filter, (model::ResultTypeFilter {true, true, false, false}));
    filter.toggle(model::ResultTypeFilter::Kind::Videos);
    filter.toggle(model::ResultTypeFilter::Kind::Playlists);
    EXPECT_EQ(filter, model::ResultTypeFilter {});
}

} // namespace
