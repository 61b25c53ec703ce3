/*
 * Checks the fixed sample catalogue that sample::catalogue builds (six channels, twelve videos and
 * the library state around them) and the sample::LibraryBackend that answers queries from such a
 * library. Each test builds its own catalogue, constructs a backend over it and queries it through
 * trending, search, channel, video and the other operations. videos_of takes the video list out of
 * an answer, and numbers_of reduces that list to catalogue numbers, so each expected order reads
 * as a short list of integers.
 */
#include "sample/catalogue.hpp"
#include "sample/library_backend.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using backend::BackendResult;

// Catalogue number (1 to 12) of each video id, to compare orders the way they are listed.
std::vector<int> numbers_of(const std::vector<model::Video>& videos)
{
    // The reference is a fresh catalogue, so a number is the 1-based position of the id there: the
    // first catalogue video is 1.
    model::Library const reference = sample::catalogue();
    std::vector<int> numbers;
    for (auto const& video : videos) {
        // An id that is not in the catalogue stays 0.
        int number = 0;
        for (std::size_t i = 0; i < reference.videos.size(); ++i)
            if (reference.videos[i].id == video.id)
                number = static_cast<int>(i) + 1;
        numbers.push_back(number);
    }
    return numbers;
}

// Gives an empty list for a failed answer or for one holding another kind of result, so the order
// checks fail on their own terms rather than crash. Any other list returned lives inside answer,
// and callers here use it within the same expression that made the answer.
const std::vector<model::Video>& videos_of(const backend::Answer<BackendResult>& answer)
{
    // Static, so the reference stays valid after the function returns.
    static const std::vector<model::Video> none;
    if (!answer)
        return none;
    auto const* videos = answer->get_if<BackendResult::Videos>();
    return videos != nullptr ? videos->videos : none;
}

TEST(SampleCatalogue, HoldsTheSixChannelsAndTwelveVideos)
{
    model::Library const library = sample::catalogue();
    ASSERT_EQ(library.channels.size(), 6u);
    ASSERT_EQ(library.videos.size(), 12u);

    std::size_t segments = 0;
    std::size_t comments = 0;
    for (auto const& video : library.videos) {
        segments += video.sponsor.size();
        comments += video.comments.size();
        // Every video's seed equals its id, and dearrow_thumb is set exactly when a dearrow title
        // exists.
        EXPECT_EQ(video.seed, video.id);
        EXPECT_EQ(video.dearrow_thumb, video.dearrow_title.has_value()) << video.id;
        EXPECT_TRUE(video.thumbnail_url.empty());
        EXPECT_TRUE(video.channel_avatar_url.empty());
        EXPECT_FALSE(video.live);
        // Each video's channel must exist in the catalogue, and the channel name and seed stored
        // on the video must match that channel's record.
        const model::Channel* const channel = library.channel(video.channel_id);
        ASSERT_NE(channel, nullptr) << video.id;
        EXPECT_EQ(video.channel_name, channel->name);
        EXPECT_EQ(video.channel_seed, channel->seed);
    }
    // Totals over all twelve videos.
    EXPECT_EQ(segments, 27u);
    EXPECT_EQ(comments, 21u);

    for (auto const& channel : library.channels) {
        EXPECT_EQ(channel.seed, channel.id);
        // The handle drops the first three characters of the id: "ch_gritbyte" gives "@gritbyte".
        EXPECT_EQ(channel.handle, "@" + channel.id.substr(3));
        EXPECT_FALSE(channel.description.empty());
    }

    // The first comment of these videos is written by the video's own channel.
    for (auto const* id : {"vid_render_loop", "vid_dark_matter", "vid_messengers"}) {
        const model::Video* const video = library.video(id);
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->comments.front().author, video->channel_name);
        EXPECT_TRUE(video->comments.front().pinned);
    }
    EXPECT_FALSE(library.video("vid_messengers")->comments.front().hearted);
    // at(2) is the third comment of vid_render_loop.
    EXPECT_EQ(library.video("vid_render_loop")->comments.at(2).replies, 7u);
}

// Beside the records, the catalogue fixes three subscriptions, a two-entry history and five
// dislike counts, leaves the other lists empty, and opens on the home screen with default
// settings.
TEST(SampleCatalogue, LibraryStateAroundTheRecords)
{
    model::Library const library = sample::catalogue();
    EXPECT_EQ(
        library.subscriptions, (std::vector<std::string> {"ch_gritbyte", "ch_orbitfable", "ch_meshmoth"}));
    EXPECT_EQ(library.history, (std::vector<std::string> {"vid_dark_matter", "vid_teapot"}));
    EXPECT_EQ(library.profile, "profile:local");
    EXPECT_EQ(library.connection, "offline — sample data");
    EXPECT_FALSE(library.live);
    EXPECT_EQ(library.screen, model::Screen::home());
    EXPECT_EQ(library.settings, model::Settings::default_settings());
    EXPECT_EQ(library.dislikes,
        (std::map<std::string, std::uint64_t> {{"vid_render_loop", 1240}, {"vid_dark_matter", 8400},
            {"vid_teapot", 2300}, {"vid_messengers", 3050}, {"vid_shader_cores", 410}}));
    EXPECT_TRUE(library.queue.empty() && library.likes.empty() && library.notices.empty());
    EXPECT_TRUE(library.playlists.empty() && library.comment_likes.empty());
    EXPECT_TRUE(library.community_thumbnails.empty());
}

// The empty library holds no records, and its connection text, "sample data", differs from the
// catalogue's; result_types is the default filter, with all set.
TEST(SampleCatalogue, EmptyLibraryCarriesOnlyDefaults)
{
    model::Library const library = sample::empty_library();
    EXPECT_TRUE(library.videos.empty() && library.channels.empty() && library.subscriptions.empty());
    EXPECT_EQ(library.profile, "profile:local");
    EXPECT_EQ(library.connection, "sample data");
    EXPECT_EQ(library.settings, model::Settings::default_settings());
    EXPECT_EQ(library.result_types, model::ResultTypeFilter {});
    EXPECT_TRUE(library.result_types.all);
    EXPECT_FALSE(library.live || library.playing || library.palette_open || library.searching);
    EXPECT_FALSE(library.history_error || library.trending_error || library.search_error);
}

// Changing one catalogue's records and subscriptions leaves a later catalogue equal to an earlier
// one, so changes to one catalogue never reach another.
TEST(SampleCatalogue, TwoCataloguesAreIndependentCopies)
{
    model::Library first = sample::catalogue();
    model::Library const second = sample::catalogue();
    ASSERT_EQ(first.videos, second.videos);
    ASSERT_EQ(first.channels, second.channels);

    first.videos.update_at(0, [&](auto& r) { r.title = "changed"; });
    first.videos.update_at(0, [&](auto& r) { r.comments.clear(); });
    first.channels.update_at(0, [&](auto& r) { r.name = "changed"; });
    first.subscriptions.clear();

    model::Library const third = sample::catalogue();
    EXPECT_EQ(second.videos, third.videos);
    EXPECT_EQ(second.channels, third.channels);
    EXPECT_EQ(second.subscriptions.size(), 3u);
}

// Trending orders the videos by views. Giving videos 3 and 1 the views of video 11 moves them next
// to 11 in library order (1, 3, 11), so equal views keep their relative order.
TEST(SampleBackend, TrendingSortsByViewsKeepingLibraryOrderForTies)
{
    model::Library library = sample::catalogue();
    sample::LibraryBackend const backend(library);
    EXPECT_EQ(numbers_of(videos_of(backend.trending())),
        (std::vector<int> {6, 8, 2, 10, 3, 5, 4, 11, 1, 12, 7, 9}));

    // Equal views keep the library's order.
    library.videos.update_at(2, [&](auto& r) { r.views = library.videos.at(10).views; }); // 3 ties with 11
    library.videos.update_at(
        0, [&](auto& r) { r.views = library.videos.at(10).views; }); // 1 ties with 11 too
    auto const tied = numbers_of(videos_of(backend.trending()));
    EXPECT_EQ(tied, (std::vector<int> {6, 8, 2, 10, 5, 4, 1, 3, 11, 12, 7, 9}));
}

// Only the three subscribed channels feed in, seven of the twelve videos, and the list comes out
// as 1, 2, 3, 7, 8, 9, 10.
TEST(SampleBackend, SubscriptionFeedOfTheCatalogue)
{
    model::Library const library = sample::catalogue();
    sample::LibraryBackend const backend(library);
    auto const feed = backend.subscription_feed(library.subscriptions);
    ASSERT_TRUE(feed) << feed.error().message;
    // Interleaved by channel: Gritbyte 1, 7, 9; Orbitfable 2, 8, 10; Meshmoth 3.
    auto numbers = numbers_of(videos_of(feed));
    EXPECT_EQ(numbers, (std::vector<int> {1, 2, 3, 7, 8, 9, 10}));
}

// Only the exact id finds a channel; the handle, the display name, another letter case and the
// empty string each fail with a message that repeats the reference.
TEST(SampleBackend, ChannelLooksUpExactIdsOnly)
{
    model::Library const library = sample::catalogue();
    sample::LibraryBackend const backend(library);

    auto const found = backend.channel("ch_gritbyte");
    ASSERT_TRUE(found);
    auto const* channel = found->get_if<BackendResult::Channel>();
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->channel, *library.channel("ch_gritbyte"));
    // The answer also lists the channel's uploads, here videos 1, 7 and 9 in catalogue order.
    EXPECT_EQ(numbers_of(channel->uploads), (std::vector<int> {1, 7, 9}));

    for (std::string_view const reference : {"@gritbyte", "Gritbyte", "ch_GRITBYTE", ""}) {
        auto const missing = backend.channel(reference);
        ASSERT_FALSE(missing) << reference;
        EXPECT_EQ(missing.error().message, fmt::format("no sample channel {}", reference));
    }
}

// The backend names itself; video returns one record with its segments, comments and dearrow data,
// and a missing id fails with that id in the message.
TEST(SampleBackend, VideoLookupsAndProvidedOperations)
{
    model::Library const library = sample::catalogue();
    sample::LibraryBackend const backend(library);
    EXPECT_EQ(backend.name(), "offline sample");

    auto const radio = backend.video("vid_rain_radio");
    ASSERT_TRUE(radio);
    auto const& rain = radio->get_if<BackendResult::Video>()->video;
    EXPECT_TRUE(rain.sponsor.empty());
    EXPECT_EQ(rain.comments.size(), 2u);
    EXPECT_FALSE(rain.dearrow_title.has_value());
    EXPECT_FALSE(rain.dearrow_thumb);

    auto const render = backend.video("vid_render_loop");
    ASSERT_TRUE(render);
    auto const& loop = render->get_if<BackendResult::Video>()->video;
    EXPECT_EQ(loop.dearrow_title, "Rebuilding a window compositor: results and benchmarks");
    EXPECT_TRUE(loop.dearrow_thumb);
    EXPECT_EQ(loop.sponsor.size(), 4u);
    EXPECT_EQ(loop.sponsor.at(1), (model::Segment {model::SponsorCategory::Sponsor, 1440, 1570, 1893}));

    auto const missing = backend.video("vid_nope");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "no sample video vid_nope");

    // Playback sources and playlists fail with fixed messages for both a known and an unknown id,
    // while comments succeeds with an empty list.
    for (std::string_view const id : {"vid_render_loop", "anything"}) {
        auto const source = backend.resolve_source(id);
        ASSERT_FALSE(source);
        EXPECT_EQ(source.error().message, "this backend cannot resolve a playback source");
    }
    EXPECT_EQ(backend.playlist("PL1").error().message, "this backend cannot resolve playlists");
    auto const comments = backend.comments("vid_render_loop");
    ASSERT_TRUE(comments);
    EXPECT_TRUE(comments->empty());
}

TEST(SampleBackend, SearchAndRelatedFollowTheLibrary)
{
    model::Library const library = sample::catalogue();
    sample::LibraryBackend const backend(library);

    // Search ignores surrounding spaces and letter case: "  SCIENCE " matches videos 2, 8, 10 and
    // 11, an empty query returns all twelve, and popular_search gives the same answer as search.
    EXPECT_EQ(numbers_of(videos_of(backend.search("  SCIENCE "))), (std::vector<int> {2, 8, 10, 11}));
    EXPECT_EQ(numbers_of(videos_of(backend.search(""))).size(), 12u);
    EXPECT_EQ(backend.popular_search("orbitfable"), backend.search("orbitfable"));
    // Related to video 1 lists its channel's other uploads, 7 and 9, first, then the rest in
    // catalogue order, leaving out video 1 itself.
    EXPECT_EQ(numbers_of(videos_of(backend.related("vid_render_loop"))),
        (std::vector<int> {7, 9, 2, 3, 4, 5, 6, 8, 10, 11, 12}));
}

// Editing the videos inside two answers, one from trending and one from query, leaves the library
// equal to a fresh catalogue, so the answers hold copies of the records.
TEST(SampleBackend, AnswersAreCopiesAndLeaveTheLibraryUnchanged)
{
    model::Library const library = sample::catalogue();
    model::Library const before = sample::catalogue();
    sample::LibraryBackend const backend(library);

    auto trending = backend.trending();
    ASSERT_TRUE(trending);
    std::get<BackendResult::Videos>(trending->value).videos.front().title = "changed";
    // query takes a BackendQuery::Video and answers with a BackendResult::Video held in value.
    auto answer = backend.query(backend::BackendQuery::Video {"vid_teapot"});
    ASSERT_TRUE(answer);
    std::get<BackendResult::Video>(answer->value).video.comments.clear();

    EXPECT_EQ(library.videos, before.videos);
}

} // namespace
