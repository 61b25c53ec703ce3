// Records of one video, channel or playlist arrive in many shapes and in any order: a search
// card, a channel listing, the watch page, a playlist entry, an id a device sent. Whatever the
// order, what one of them knew is still known after all were merged.

#include "model/library.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The one id every shape shares, so all of them must land on a single record; it also serves as
// the seed wherever bare builds the record.
constexpr auto kVideo = "vid12345678";

// Starts a record that knows only its id, seed and category; every other field keeps the default
// of model::Video, which the merge has to treat as not known.
model::Video bare(std::string category)
{
    model::Video video;
    video.id = kVideo;
    video.seed = kVideo;
    video.category = std::move(category);
    return video;
}

// Adds the owner's id, seed and name together, as the shapes that can read the owner give all
// three; the video is taken by value and the changed copy is returned.
model::Video with_channel(model::Video video)
{
    video.channel_id = "UCalpha";
    video.channel_seed = "UCalpha";
    video.channel_name = "Alpha";
    return video;
}

// One way a record can reach the library; name is used only to build the trace of an order, so a
// failing permutation can be read back.
struct Shape {
    const char* name;
    std::function<void(model::Library&)> apply;
};

// Each shape as its backend builds it: what the source does not give is empty or zero.
std::vector<Shape> video_shapes()
{
    // The inner lambda captures its own copy of the record, so every permutation upserts the same
    // unchanged value.
    auto merge = [](model::Video video) {
        return [video](model::Library& library) { library.upsert_video(video); };
    };
    // The search card is the only shape with thumbnail_url and one of two with published, so those
    // fields survive only if no later shape clears them.
    model::Video search = with_channel(bare("Search"));
    search.title = "Twelve thirty-four";
    search.views = 1'200'000;
    search.published = "Jan 5, 2024";
    search.duration = 754;
    search.thumbnail_url = "https://img.test/vi/vid12345678/hqdefault.jpg";

    // A channel listing (the avatar lookup) knows title and length, not views or date.
    model::Video listing = with_channel(bare("Channel"));
    listing.title = "Twelve thirty-four";
    listing.duration = 754;

    // The live watch page: no length; this one could not read its owner.
    model::Video watch_unknown_owner = bare("Video");
    watch_unknown_owner.title = "Twelve thirty-four";
    // The unknown-owner placeholder comes with an empty channel_id; in orders where this record
    // follows search or watch, it must neither replace "Alpha" nor clear "UCalpha".
    watch_unknown_owner.channel_name = std::string(model::unknown_channel_name);
    watch_unknown_owner.views = 1'200'000;
    watch_unknown_owner.description = "The whole description.";
    watch_unknown_owner.likes = 4'000;

    // The only shape with channel_avatar_url; description and likes come from it and from the
    // owner-unread watch page above.
    model::Video watch = with_channel(bare("Video"));
    watch.title = "Twelve thirty-four";
    watch.views = 1'200'000;
    watch.published = "Jan 5, 2024";
    watch.description = "The whole description.";
    watch.likes = 4'000;
    watch.channel_avatar_url = "https://img.test/alpha.jpg";

    // A playlist entry of a playlist whose entries carry no byline.
    model::Video playlist_entry = bare("Playlist");
    playlist_entry.title = "Twelve thirty-four";
    // The placeholder name again, with its own category and the length that both watch pages lack.
    playlist_entry.channel_name = std::string(model::unknown_channel_name);
    playlist_entry.duration = 754;

    // A video a device named by id alone.
    model::Video imported;
    // No seed and no category: the empty seed must not erase kVideo, and the category check below
    // holds only if an empty category never wins.
    imported.id = kVideo;

    return {
        {"search", merge(search)},
        {"channel listing", merge(listing)},
        {"watch page, owner unread", merge(watch_unknown_owner)},
        {"watch page", merge(watch)},
        {"playlist entry", merge(playlist_entry)},
        {"device import", merge(imported)},
        {"segments and comments",
            [](model::Library& library) {
                // sponsor, comments and dearrow_title appear only in this step, written through
                // update_at on the record just upserted; every other shape has them empty, so any
                // later upsert that cleared them would fail the sponsor and comment checks.
                library.upsert_video(bare("Video"));
                // Index 0 is the one record the library holds, as the size check in the test
                // asserts.
                library.videos.update_at(0, [](model::Video& video) {
                    video.sponsor = {{model::SponsorCategory::Sponsor, 10.0, 70.0, 3}};
                    video.comments = {{"Ann", "AN", "First", 2, "1 day ago", false, false, 0}};
                    video.dearrow_title = "Plain title";
                });
            }},
    };
}

// Seven shapes give 7! = 5040 orders; each order builds a fresh Library, applies the shapes in
// that order and checks that every field some shape knew is present.
TEST(RecordMerge, AVideoKeepsEveryKnownFieldInEveryOrder)
{
    auto shapes = video_shapes();
    // The order starts sorted as 0 to 6, so next_permutation walks every arrangement before it
    // reports found as false.
    std::vector<std::size_t> order(shapes.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    int orders = 0;
    do {
        model::Library library;
        std::string names;
        for (auto index : order) {
            shapes[index].apply(library);
            // Builds a trace such as "search → watch page → …", printed with any failure in this
            // order.
            names += std::string(shapes[index].name) + " → ";
        }
        SCOPED_TRACE(names);
        ASSERT_EQ(library.videos.size(), 1u);
        auto const& video = library.videos.front();
        EXPECT_EQ(video.title, "Twelve thirty-four");
        EXPECT_EQ(video.dearrow_title, "Plain title");
        EXPECT_EQ(video.views, 1'200'000u);
        EXPECT_EQ(video.duration, 754u);
        EXPECT_EQ(video.published, "Jan 5, 2024");
        EXPECT_EQ(video.channel_id, "UCalpha");
        EXPECT_EQ(video.channel_name, "Alpha");
        EXPECT_EQ(video.channel_seed, "UCalpha");
        EXPECT_EQ(video.channel_avatar_url, "https://img.test/alpha.jpg");
        EXPECT_EQ(video.description, "The whole description.");
        EXPECT_EQ(video.likes, 4'000u);
        EXPECT_EQ(video.seed, kVideo);
        EXPECT_EQ(video.thumbnail_url, "https://img.test/vi/vid12345678/hqdefault.jpg");
        // The shapes disagree on the category (Search, Channel, Video, Playlist), so only its
        // presence is checked.
        EXPECT_FALSE(video.category.empty());
        ASSERT_EQ(video.sponsor.size(), 1u);
        EXPECT_EQ(video.sponsor.front().end, 70.0);
        ASSERT_EQ(video.comments.size(), 1u);
        EXPECT_EQ(video.comments.front().text, "First");
        ++orders;
    } while (std::ranges::next_permutation(order).found && !HasFailure());
    EXPECT_EQ(orders, 5040);
}

// Where both records know a value, the later upsert wins: title, views, duration and category take
// the second record's values, and the sponsor list is replaced rather than appended, leaving one
// Outro segment.
TEST(RecordMerge, AKnownValueReplacesAKnownOne)
{
    model::Library library;
    model::Video first = with_channel(bare("Search"));
    first.title = "Old title";
    first.views = 10;
    first.duration = 60;
    first.sponsor = {{model::SponsorCategory::Intro, 0.0, 5.0, 1}};
    library.upsert_video(first);

    model::Video moved = bare("Video");
    moved.title = "New title";
    moved.views = 11;
    moved.duration = 61;
    // A different channel_id with no channel_seed; the result expects the seed emptied rather than
    // kept as UCalpha.
    moved.channel_id = "UCbeta";
    moved.channel_name = "Beta";
    moved.sponsor = {{model::SponsorCategory::Outro, 50.0, 61.0, -2}};
    library.upsert_video(moved);

    auto const& video = library.videos.front();
    EXPECT_EQ(video.title, "New title");
    EXPECT_EQ(video.views, 11u);
    EXPECT_EQ(video.duration, 61u);
    EXPECT_EQ(video.category, "Video");
    // Another channel is taken whole: nothing of the first channel is left on the record.
    EXPECT_EQ(video.channel_id, "UCbeta");
    EXPECT_EQ(video.channel_name, "Beta");
    EXPECT_EQ(video.channel_seed, "");
    ASSERT_EQ(video.sponsor.size(), 1u);
    EXPECT_EQ(video.sponsor.front().category, model::SponsorCategory::Outro);
}

// Runs the steps in every permutation of their indices, each on a fresh Library, and calls check
// on the result; n steps give n! runs, and the walk stops once any failure is recorded. As a free
// function it reaches HasFailure through ::testing::Test.
void for_each_order(std::vector<std::function<void(model::Library&)>> const& steps,
    std::function<void(const model::Library&)> check)
{
    std::vector<std::size_t> order(steps.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    do {
        model::Library library;
        std::string trace;
        for (auto index : order) {
            steps[index](library);
            // The trace lists indices, not names, e.g. "order 2 0 4 1 3 ".
            trace += std::to_string(index) + " ";
        }
        SCOPED_TRACE("order " + trace);
        check(library);
    } while (std::ranges::next_permutation(order).found && !::testing::Test::HasFailure());
}

// Five steps, so 120 orders. verified and the avatar come only from search_item, and the handle
// only from search_item and ytdlp.
TEST(RecordMerge, AChannelKeepsEveryKnownFieldInEveryOrder)
{
    model::Channel search_item {"UCalpha", "Alpha", "@alpha", 52'000, true, "Short about.", "UCalpha",
        "https://img.test/alpha.jpg", ""};
    // A channel page without a handle puts the id there; it has the long description.
    model::Channel page {"UCalpha", "Alpha", "UCalpha", 0, false, "The long about text.", "UCalpha", "", ""};
    // The yt-dlp shape has subscribers and the only banner, but no description or avatar. The
    // page's handle "UCalpha" is the id itself, and the expected "@alpha" means a handle equal to
    // the id never replaces a real one.
    model::Channel ytdlp {
        "UCalpha", "Alpha", "@alpha", 52'000, false, "", "UCalpha", "", "https://img.test/banner.jpg"};
    // The two ensure_channel steps pass the id and then either the id again or the unknown
    // placeholder; the name check below requires that neither replaces "Alpha".
    std::vector<std::function<void(model::Library&)>> steps {
        [=](model::Library& library) { library.upsert_channel(search_item); },
        [=](model::Library& library) { library.upsert_channel(page); },
        [=](model::Library& library) { library.upsert_channel(ytdlp); },
        [](model::Library& library) { library.ensure_channel("UCalpha", "UCalpha"); },
        [](model::Library& library) { library.ensure_channel("UCalpha", model::unknown_channel_name); },
    };
    for_each_order(steps, [](const model::Library& library) {
        ASSERT_EQ(library.channels.size(), 1u);
        auto const& channel = library.channels.front();
        EXPECT_EQ(channel.name, "Alpha");
        EXPECT_EQ(channel.handle, "@alpha");
        EXPECT_EQ(channel.subscribers, 52'000u);
        EXPECT_TRUE(channel.verified);
        // search_item and page carry different descriptions, so only the presence of one is
        // checked.
        EXPECT_FALSE(channel.description.empty());
        EXPECT_EQ(channel.seed, "UCalpha");
        EXPECT_EQ(channel.avatar_url, "https://img.test/alpha.jpg");
        EXPECT_EQ(channel.banner_url, "https://img.test/banner.jpg");
    });
}

// Three steps, six orders. Only search_item has the owner, the cover and a count; page has the
// entries but a nullopt count.
TEST(RecordMerge, APlaylistKeepsEveryKnownFieldInEveryOrder)
{
    // A search card knows the count and the cover but not the entries.
    model::Playlist search_item {
        "PLx", "Mixes", "UCalpha", "Alpha", "https://img.test/cover.jpg", "PLx", 3, {}};
    // The playlist page of a playlist whose owner could not be read, its count unreadable.
    model::Playlist page {"PLx", "Mixes", "", std::string(model::unknown_channel_name), "", "PLx",
        std::nullopt, {"a", "b", "c"}};
    // The stub knows only the id and a count of 0, which must not replace 3, and its empty seed
    // must not replace "PLx".
    model::Playlist stub {"PLx", "", "", "", "", "", 0, {}};
    std::vector<std::function<void(model::Library&)>> steps {
        [=](model::Library& library) { library.upsert_playlist(search_item); },
        [=](model::Library& library) { library.upsert_playlist(page); },
        [=](model::Library& library) { library.upsert_playlist(stub); },
    };
    // video_ids come only from page, so the empty lists of search_item and stub must never replace
    // them.
    for_each_order(steps, [](const model::Library& library) {
        ASSERT_EQ(library.playlists.size(), 1u);
        auto const& playlist = library.playlists.front();
        EXPECT_EQ(playlist.title, "Mixes");
        EXPECT_EQ(playlist.channel_id, "UCalpha");
        EXPECT_EQ(playlist.channel_name, "Alpha");
        EXPECT_EQ(playlist.thumbnail_url, "https://img.test/cover.jpg");
        EXPECT_EQ(playlist.seed, "PLx");
        EXPECT_EQ(playlist.video_count, 3u);
        EXPECT_EQ(playlist.video_ids, (std::vector<std::string> {"a", "b", "c"}));
    });
}

} // namespace
