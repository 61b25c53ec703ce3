/*
 * Checks the Watch screen that screens::watch builds from a small library. It covers how sponsor
 * segments become player marks, when the skip button shows, how the player is sized, and where the
 * up-next column goes. It also covers which intents the controls push, and how comments, dislikes,
 * notices, resolution and titles follow the settings. Each test edits a copy of
 * watch_screen_library, builds a fresh WatchPage from it, and then reads widgets by id or reads
 * back the state the screen wrote into the shared player.
 */
#include "screens/notices.hpp"
#include "screens/watch.hpp"
#include "screens_test_support.hpp"
#include "widgets/channel_avatar.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace screens_test;
using model::SegmentMode;
using model::SponsorCategory;
using orvo_ui::widget::SponsorMark;
using orvo_ui::widget::VideoPlayer;
using widgets::UiIntent;

// NaN and infinity are fed in as segment bounds to show that non-finite segments are dropped, not
// clamped.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A player built by with_engine from empty arguments; the screen writes sponsor marks and settings
// into it, and the tests read them back from here.
widgets::SharedPlayer idle_player()
{
    return std::make_shared<VideoPlayer>(VideoPlayer::with_engine({}, std::nullopt));
}

// The last field is always 0 here; only category, start and end vary between cases.
model::Segment segment(SponsorCategory category, double start, double end)
{
    return model::Segment {category, start, end, 0};
}

// One video "w" of 100 s on channel "c" with two comments, beside eight others.
model::Library watch_screen_library()
{
    model::Library library = empty_library();
    // 12'345 views is what shows as "12K views" in ActionsCreatorAndSettingsPushTheirIntents.
    model::Video main = video("w", "The watched video", "c", 12'345);
    main.duration = 100;
    main.description = "About this video.";
    // The user's own like is added to this on screen: with library.likes holding "w", the like
    // button reads 42.
    main.likes = 41;
    // This comment renders as "Pinned", "Ann", "1 day ago", "First!", "1.2K" and "3 replies"; its
    // 1'200 likes are shortened to 1.2K.
    model::Comment pinned {"Ann", "A", "First!", 1'200, "1 day ago", true, true, 3};
    model::Comment plain {"Bob", "B", "Nice", 0, "2 days ago", false, false, 0};
    main.comments = {pinned, plain};
    library.videos.push_back(main);
    // Eight related videos on channel "d", more than the six the up-next list keeps, so the cut
    // can be seen.
    for (int i = 0; i < 8; ++i) {
        library.videos.push_back(video("r" + std::to_string(i), "Related " + std::to_string(i), "d"));
    }
    model::Channel c = channel("c", "Creator");
    // Shown as "1.5M subscribers".
    c.subscribers = 1'500'000;
    library.channels.push_back(c);
    return library;
}

// The Watch page of a video (the library's "w" unless told), with the player it shares.
struct WatchPage : PageUnderTest {
    // Made before the constructor body runs, so the same player goes into the WatchRequest and
    // stays readable as page.player.
    widgets::SharedPlayer player = idle_player();

    // The default width 1194 is above the 940 at which up-next moves beside the main column.
    WatchPage(const model::Library& library, double content_width = 1194, double viewport_height = 900,
        const orvo_ui::theme::Theme& theme = theme_at(1.0), std::string video_id = "w")
    {
        // An empty image store reference: nothing is loaded for thumbnails or avatars.
        const screens::ImageStoreRef none;
        screen = std::make_unique<Screen>(screens::watch(screens::WatchRequest {library, theme, intents, none,
                                              video_id, player, content_width, viewport_height}),
            theme, content_width, viewport_height);
    }
};

TEST(WatchScreen, SegmentMarksFollowSettingsAndStayInRange)
{
    struct Case {
        const char* name;
        std::uint32_t duration;
        std::vector<model::Segment> segments;
        bool sponsorblock;
        std::vector<std::pair<float, float>> marks;
    };
    // The worked cases are as follows. Duration 0 is divided as 1 s, so 0.25–0.5 s stays 0.25–0.5.
    // With Filler off by default, only Intro 0–5 s of 100 gives 0–0.05. Outro −5–150 clamps to
    // 0–1. In the last case NaN, infinite, empty (30–30), reversed (50–40) and past-the-end
    // (120–130) segments all go, leaving Preview 60–70 as 0.6–0.7.
    const Case cases[] = {
        {"duration 0 counts as one second", 0, {segment(SponsorCategory::Sponsor, 0.25, 0.5)}, true,
            {{0.25f, 0.5f}}},
        {"segment skipping off", 100, {segment(SponsorCategory::Sponsor, 10, 20)}, false, {}},
        {"disabled category left out", 100,
            {segment(SponsorCategory::Filler, 10, 20), segment(SponsorCategory::Intro, 0, 5)}, true,
            {{0.0f, 0.05f}}},
        {"bounds past the ends are clamped", 100, {segment(SponsorCategory::Outro, -5, 150)}, true,
            {{0.0f, 1.0f}}},
        {"non-finite and empty segments dropped", 100,
            {segment(SponsorCategory::Sponsor, kNaN, 20), segment(SponsorCategory::Sponsor, 10, kInf),
                segment(SponsorCategory::Sponsor, 30, 30), segment(SponsorCategory::Sponsor, 50, 40),
                segment(SponsorCategory::Sponsor, 120, 130), segment(SponsorCategory::Preview, 60, 70)},
            true, {{0.6f, 0.7f}}},
    };
    for (const Case& c : cases) {
        model::Library library = watch_screen_library();
        // Both updates touch index 0, which is "w" because watch_screen_library pushes it first.
        library.videos.update_at(0, [&](auto& r) { r.duration = c.duration; });
        library.videos.update_at(0, [&](auto& r) { r.sponsor = c.segments; });
        library.settings.sponsorblock = c.sponsorblock;
        WatchPage page(library);
        const auto& marks = page.player->sponsor_marks();
        ASSERT_EQ(marks.size(), c.marks.size()) << c.name;
        for (std::size_t i = 0; i < marks.size(); ++i) {
            EXPECT_FLOAT_EQ(marks[i].start, c.marks[i].first) << c.name;
            EXPECT_FLOAT_EQ(marks[i].end, c.marks[i].second) << c.name;
        }
        // The timeline strip exists exactly when at least one mark survives the filtering.
        EXPECT_EQ(page->has("sb_timeline"), !c.marks.empty()) << c.name;
    }

    // The category colour as fractions of 255; an emptied list is set too.
    model::Library library = watch_screen_library();
    library.videos.update_at(0, [&](auto& r) { r.sponsor = {segment(SponsorCategory::Sponsor, 10, 20)}; });
    WatchPage page(library);
    const model::Rgb rgb = model::category_color(SponsorCategory::Sponsor);
    // The category's 0–255 channels are divided by 255 into float fractions, with alpha fixed at
    // 1.
    EXPECT_EQ(page.player->sponsor_marks().at(0).color,
        (orvo_ui::color::Color {rgb.r / 255.0f, rgb.g / 255.0f, rgb.b / 255.0f, 1.0f}));
    library.settings.sponsorblock = false;
    const screens::ImageStoreRef none;
    const auto theme = theme_at(1.0);
    // The screen is rebuilt on the same player with sponsorblock off. Its marks must come back
    // empty, which shows the screen writes an empty list instead of leaving the earlier mark in
    // place.
    static_cast<void>(screens::watch(
        screens::WatchRequest {library, theme, page.intents, none, "w", page.player, 1194, 900}));
    EXPECT_TRUE(page.player->sponsor_marks().empty());
}

TEST(WatchScreen, SkipButtonShowsInsideAShowModeSegmentAndSkipsToItsEnd)
{
    struct Case {
        double position;
        SegmentMode mode;
        bool shown;
    };
    // With a segment of 10–20 s, the start is inside and the end is outside, so 10.0 and 19.9 show
    // the button while 9.9 and 20.0 do not. Skip and Disabled modes never show it, even at 15.
    const Case cases[] = {
        {9.9, SegmentMode::Show, false},
        {10.0, SegmentMode::Show, true},
        {19.9, SegmentMode::Show, true},
        {20.0, SegmentMode::Show, false},
        {15.0, SegmentMode::Skip, false},
        {15.0, SegmentMode::Disabled, false},
    };
    for (const Case& c : cases) {
        model::Library library = watch_screen_library();
        library.videos.update_at(
            0, [&](auto& r) { r.sponsor = {segment(SponsorCategory::Sponsor, 10, 20)}; });
        // Category modes are keyed by the lowercase name string, not by the enum.
        library.settings.sponsor_categories["sponsor"] = c.mode;
        // The stored playback position is what the screen compares with the segment bounds.
        library.position = c.position;
        WatchPage page(library);
        ASSERT_EQ(page->has("sb_skip_btn"), c.shown) << c.position;
        if (!c.shown) {
            continue;
        }
        auto& button = page->get("sb_skip_btn");
        EXPECT_EQ(texts(button), (std::vector<std::string> {"Skip Sponsor"}));
        EXPECT_EQ(button.accessibility()->name, "Skip Sponsor");
        // Bottom-right over the player: 16 from its right edge, 52 from its bottom.
        const auto player = page->get("watch_video_surface").bounds();
        // x1 and y1 are the right and bottom edges, so these are the gaps from the player's right
        // and bottom.
        EXPECT_NEAR(player.x1 - button.bounds().x1, 16.0, 0.5);
        EXPECT_NEAR(player.y1 - button.bounds().y1, 52.0, 0.5);
        page->click(button);
        EXPECT_EQ(
            widgets::take_intents(page.intents), (std::vector {UiIntent {UiIntent::SkipSegment {20.0}}}));
    }
}

TEST(WatchScreen, PlayerIsSixteenByNineAndNeverTallerThanMostOfTheWindow)
{
    // 500 high caps the height at 325, which is 65% of the window; 325 × 16/9 gives a width of
    // 577.78, well under the 2000 available.
    const auto tall = screens::player_size(2000, 500);
    EXPECT_NEAR(tall.width, 577.78, 0.01);
    EXPECT_NEAR(tall.height, 325.0, 0.01);
    // With width as the limit, 320 wide gives 320 × 9/16 = 180 high.
    const auto narrow = screens::player_size(320, 900);
    EXPECT_DOUBLE_EQ(narrow.width, 320.0);
    EXPECT_DOUBLE_EQ(narrow.height, 180.0);
    // A zero-sized area still yields 1×1 rather than zero.
    const auto none = screens::player_size(0, 0);
    EXPECT_DOUBLE_EQ(none.width, 1.0);
    EXPECT_DOUBLE_EQ(none.height, 1.0);

    WatchPage page(watch_screen_library(), 2000, 500);
    const auto bounds = page->get("watch_video_surface").bounds();
    EXPECT_NEAR(bounds.width(), 577.78, 0.01);
    EXPECT_NEAR(bounds.height(), 325.0, 0.01);
    // 1000 is half of the 2000 content width.
    EXPECT_NEAR(bounds.center().x, 1000.0, 0.5); // centred in the row
}

TEST(WatchScreen, UpNextSitsBesideTheMainColumnFrom940Wide)
{
    // 939 and 940 bracket the threshold; 560 checks a narrow stacked layout as well.
    for (const double width : {939.0, 940.0, 1194.0, 560.0}) {
        WatchPage page(watch_screen_library(), width);
        const bool side_by_side = width >= 940.0;
        EXPECT_EQ(page->has("watch_columns"), side_by_side) << width;
        EXPECT_EQ(page->has("watch_stack"), !side_by_side) << width;
        const auto main = page->get("watch_main").bounds();
        const auto side = page->get("up_next").bounds();
        EXPECT_FALSE(overlap(main, side)) << width;
        if (side_by_side) {
            // Side by side, up-next is a fixed 360 wide with a 24 gap after the main column.
            EXPECT_DOUBLE_EQ(side.width(), 360.0) << width;
            EXPECT_NEAR(side.x0 - main.x1, 24.0, 0.5) << width;
        } else {
            EXPECT_GE(side.y0, main.y1) << width;
        }
        // Nothing of the main column spills out of it.
        for (const char* id : {"like_btn", "share_btn", "subscribe_btn", "queue_btn_w", "watch_title"}) {
            EXPECT_TRUE(within(page->get(id).bounds(), main)) << id << " at " << width;
        }
    }
}

TEST(WatchScreen, ActionsCreatorAndSettingsPushTheirIntents)
{
    model::Library library = watch_screen_library();
    library.likes = {"w"};
    WatchPage page(library);
    EXPECT_EQ(texts(page->get("like_btn")), (std::vector<std::string> {"42"}));
    EXPECT_EQ(texts(page->get("subscribe_btn")), (std::vector<std::string> {"Subscribe"}));
    EXPECT_TRUE(has_text(page->root(), "1.5M subscribers"));
    EXPECT_TRUE(has_text(page->root(), "12K views • 2 days ago"));
    // Intents are queued in click order, which the expected list below follows.
    for (const char* id : {"like_btn", "share_btn", "subscribe_btn", "watch_settings", "autoplay_switch"}) {
        page->click(id);
    }
    // The creator row has no id, so it is found among the Flex widgets by its accessible name.
    for (Widget* flex : of_kind(page->root(), "Flex")) {
        if (const auto node = flex->accessibility(); node && node->name == "Open creator: Creator") {
            page->click(*flex);
        }
    }
    EXPECT_EQ(widgets::take_intents(page.intents),
        (std::vector<UiIntent> {UiIntent {UiIntent::ToggleLike {"w"}},
            UiIntent {UiIntent::CopyShareLink {"w"}}, UiIntent {UiIntent::ToggleSubscription {"c"}},
            UiIntent {UiIntent::Navigate {model::Screen::settings()}},
            UiIntent {UiIntent::ChangeSetting {model::SettingFlag::Autoplay}},
            UiIntent {UiIntent::OpenCreator {"c"}}}));

    // A subscribed creator; an unknown channel gives no subscriber line.
    library.subscriptions = {"c"};
    // With no channel records, the subscriber line is left out, while "Subscribed" still follows
    // library.subscriptions.
    library.channels.clear();
    WatchPage known(library);
    EXPECT_EQ(texts(known->get("subscribe_btn")), (std::vector<std::string> {"Subscribed"}));
    EXPECT_FALSE(has_text(known->root(), "1.5M subscribers"));
}

TEST(WatchScreen, DislikePillFollowsItsSettingAndKnownCount)
{
    struct Case {
        bool enabled;
        std::optional<std::uint64_t> count;
        std::optional<std::string> shown;
    };
    // Enabled with no known count shows "—"; a count of 2'500 shows "2.5K"; disabled hides the
    // pill even when a count is known.
    const Case cases[] = {
        {true, std::nullopt, "—"},
        {true, 2'500, "2.5K"},
        {false, 2'500, std::nullopt},
    };
    for (const Case& c : cases) {
        model::Library library = watch_screen_library();
        library.settings.return_dislike = c.enabled;
        if (c.count) {
            library.dislikes["w"] = *c.count;
        }
        WatchPage page(library);
        ASSERT_EQ(page->has("dislike_pill"), c.shown.has_value());
        if (c.shown) {
            EXPECT_EQ(texts(page->get("dislike_pill")), (std::vector<std::string> {*c.shown}));
        }
    }
}

TEST(WatchScreen, CommentsListOrHiddenHint)
{
    model::Library library = watch_screen_library();
    WatchPage shown(library);
    auto& list = shown->get("comments");
    EXPECT_EQ(texts(list),
        (std::vector<std::string> {"2 Comments", "Pinned", "Ann", "1 day ago", "First!", "1.2K", "3 replies",
            "Bob", "2 days ago", "Nice", "0"}));

    // A like count that could not be read shows as none, not 0.
    model::Library unknown = library;
    // Bob's unknown like count removes the trailing "0" entry instead of showing zero.
    unknown.videos.update_at(0, [](model::Video& video) { video.comments[1].likes = std::nullopt; });
    WatchPage without_count(unknown);
    EXPECT_EQ(texts(without_count->get("comments")),
        (std::vector<std::string> {"2 Comments", "Pinned", "Ann", "1 day ago", "First!", "1.2K", "3 replies",
            "Bob", "2 days ago", "Nice"}));

    library.settings.show_comments = false;
    WatchPage hidden(library);
    // Hidden comments keep the count header and replace the list with a hint.
    EXPECT_EQ(texts(hidden->get("comments")),
        (std::vector<std::string> {"2 Comments", "Comments hidden (enable in settings)."}));
}

// A handle's avatar shows its first letter, not the "@".
TEST(WatchScreen, CommentAvatarsShowTheAuthorsInitial)
{
    model::Library library = watch_screen_library();
    library.videos.update_at(0, [](model::Video& video) {
        video.comments[0].author = "@zed";
        video.comments[1].author = "@";
    });
    WatchPage page(library);
    std::vector<std::string> initials;
    for (Widget* avatar : of_kind(page->get("comments"), "ChannelAvatar")) {
        initials.push_back(static_cast<widgets::ChannelAvatar*>(avatar)->initials());
    }
    // "@zed" gives "Z", but a lone "@" has no letter after it and stays "@".
    EXPECT_EQ(initials, (std::vector<std::string> {"Z", "@"}));
}

TEST(WatchScreen, ListsAreCutToSixRelatedAndNoticesAreToastsOverEveryScreen)
{
    model::Library library = watch_screen_library();
    for (int i = 0; i < 6; ++i) {
        // Notices 0 to 5 are pushed in order, so 5 is the newest.
        library.push_notice("Notice " + std::to_string(i));
    }
    WatchPage page(library);
    // Notices are not part of the page: a strip of its own below it, four newest first.
    EXPECT_FALSE(page->has("notices"));
    const auto intents = widgets::new_intent_queue();
    // The toasts are built from the library alone, apart from the page, at a given column width.
    auto toasts = screens::notice_toasts(library, theme_at(1.0), intents, 1194.0);
    ASSERT_TRUE(toasts);
    EXPECT_FALSE(toasts->is_overlay());
    // At 1194 wide four toasts show, newest first, and the other two are counted as "2 more".
    EXPECT_EQ(texts(*toasts),
        (std::vector<std::string> {"Notice 5", "Notice 4", "Notice 3", "Notice 2", "2 more"}));
    // A narrow column shows two and counts the rest.
    auto narrow = screens::notice_toasts(library, theme_at(1.0), intents, 600.0);
    ASSERT_TRUE(narrow);
    EXPECT_EQ(texts(*narrow), (std::vector<std::string> {"Notice 5", "Notice 4", "4 more"}));
    std::size_t rows = 0;
    // Related rows are counted by their accessible names, since 8 exist but only 6 should be
    // listed.
    for (Widget* flex : of_kind(page->get("up_next"), "Flex")) {
        if (const auto node = flex->accessibility();
            node && node->name && node->name->starts_with("Open video: Related")) {
            ++rows;
        }
    }
    EXPECT_EQ(rows, 6u);

    library.notices.clear();
    // With no notices, notice_toasts gives an empty result rather than an empty strip.
    EXPECT_FALSE(screens::notice_toasts(library, theme_at(1.0), intents, 1194.0));
}

TEST(WatchScreen, ResolutionMenuChoosesThePreferredQuality)
{
    // Each preferred quality maps to its index in the fixed option list; "4K" is not in the list,
    // so selection falls back to index 0.
    const std::pair<const char*, std::size_t> cases[] = {{"1080p", 0}, {"480p", 2}, {"auto", 3}, {"4K", 0}};
    for (const auto& [quality, selected] : cases) {
        model::Library library = watch_screen_library();
        library.settings.preferred_quality = quality;
        WatchPage page(library);
        ASSERT_EQ(page.player->settings().size(), 1u);
        const auto& setting = page.player->settings()[0];
        EXPECT_EQ(setting.id, "resolution");
        EXPECT_EQ(setting.title, "Resolution");
        EXPECT_EQ(setting.options, (std::vector<std::string> {"1080p", "720p", "480p", "auto"}));
        EXPECT_EQ(setting.selected, selected) << quality;
    }
}

TEST(WatchScreen, UnknownVideoShowsUnavailableAndLeavesThePlayerAlone)
{
    model::Library library = watch_screen_library();
    WatchPage page(library, 1194, 900, theme_at(1.0), "missing");
    EXPECT_TRUE(has_text(page->root(), "Video unavailable"));
    EXPECT_FALSE(page->has("watch_video_surface"));
    // With no video, the player's settings stay as they were, empty for this new player.
    EXPECT_TRUE(page.player->settings().empty());
}

TEST(WatchScreen, CommunityTitleOnlyWithBothSettings)
{
    model::Library library = watch_screen_library();
    library.videos.update_at(0, [&](auto& r) { r.dearrow_title = "A factual title"; });
    WatchPage with(library);
    EXPECT_EQ(texts(with->get("watch_title")), (std::vector<std::string> {"A factual title"}));
    // Turning off this one setting is enough to bring back the video's own title.
    library.settings.dearrow_titles = false;
    WatchPage without(library);
    EXPECT_EQ(texts(without->get("watch_title")), (std::vector<std::string> {"The watched video"}));
}

} // namespace
