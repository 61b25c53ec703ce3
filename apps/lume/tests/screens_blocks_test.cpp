/*
 * Checks the small building blocks that screens are made of: the meta line text, readable text
 * colour, video cards, the card grid, the queue button, plain buttons and the page header. Most
 * tests build a model::Library and turn it into widgets through the screens functions. They lay
 * the widgets out in a Screen at a given width and theme scale, then find widgets by id, kind or
 * text and click them. Clicks are checked by draining the intent queue with take_intents, so each
 * check sees only the intents raised since the last drain. As the card and header tests expect, a
 * theme scale of 1.5 or more gives the handheld form.
 */
#include "orvo/ui/color/contrast.hpp"
#include "orvo/ui/widget/icon_widget.hpp"
#include "screens/blocks.hpp"
#include "screens/buttons.hpp"
#include "screens/headers.hpp"
#include "screens/video_blocks.hpp"
#include "screens_test_support.hpp"
#include "widget_content_test_support.hpp"
#include "widgets/channel_avatar.hpp"
#include "widgets/thumbnail.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using namespace screens_test;
using orvo_ui::Rect;
using widgets::Flex;
using widgets::SizeSpec;
using widgets::UiIntent;

// The cases expect a zero count and a blank or all-space text to be dropped and outer spaces to be
// trimmed. The bullet joins the two parts only when both are left; for example, 1200 formats as
// "1.2K views".
TEST(MetaLine, LeavesOutAZeroCountAndABlankText)
{
    struct Case {
        std::uint64_t count;
        std::string_view text;
        std::string_view line;
    };
    const Case cases[] = {
        {0, "", ""},
        {0, "   ", ""},
        {1200, "", "1.2K views"},
        {0, " 3 days ago ", "3 days ago"},
        {1200, "3 days ago", "1.2K views • 3 days ago"},
        {7, "live now", "7 views • live now"},
    };
    for (const Case& c : cases) {
        // The streamed count and text name the failing case.
        EXPECT_EQ(screens::meta_line(c.count, c.text), c.line) << c.count << " " << c.text;
    }
}

// readable_text_color is expected to return black or white, whichever contrasts more with the
// given fill.
TEST(ReadableTextColor, PicksTheStrongerContrast)
{
    using orvo_ui::color::Color;
    EXPECT_EQ(orvo_ui::color::readable_text_color(Color::black()), Color::white());
    EXPECT_EQ(orvo_ui::color::readable_text_color(Color::white()), Color::black());
    EXPECT_EQ(orvo_ui::color::readable_text_color(Color::rgb(0xffd400)), Color::black()); // yellow
    EXPECT_EQ(orvo_ui::color::readable_text_color(Color::rgb(0x1a3d8f)), Color::white()); // deep blue
    // Both contrasts are equal (about 4.58) at a relative luminance of 0.179, a grey of 0.4603.
    EXPECT_EQ(orvo_ui::color::readable_text_color(Color {0.459f, 0.459f, 0.459f, 1.0f}), Color::white());
    EXPECT_EQ(orvo_ui::color::readable_text_color(Color {0.462f, 0.462f, 0.462f, 1.0f}), Color::black());
    // Every theme's accent keeps readable text on it.
    for (const auto& theme : {orvo_ui::theme::Theme::dark(), orvo_ui::theme::Theme::light(),
             orvo_ui::theme::Theme::high_contrast()}) {
        // with_contrast_color must hand back the fill unchanged together with an ink for it; 4.5
        // is the contrast floor that each theme's accent is held to.
        const auto [fill, ink] = ui::with_contrast_color(theme.accent);
        EXPECT_EQ(fill, theme.accent);
        EXPECT_GE(orvo_ui::color::contrast_ratio(fill, ink), 4.5);
    }
}

// A library of three videos: a verified channel, an unverified one, and one the library
// does not know.
model::Library card_library()
{
    model::Library library = empty_library();
    library.channels
        = {screens_test::channel("c1", "Known Verified", true), screens_test::channel("c2", "Known Plain")};
    // Only c1 gets an avatar address; with no picture store, the card tests expect initials
    // anyway.
    library.channels.update_at(0, [&](auto& r) { r.avatar_url = "https://img.test/c1.png"; });
    library.videos
        = {video("v1", "First", "c1"), video("v2", "Second", "c2"), video("v3", "Third", "unknown")};
    return library;
}

// Builds one card per library video, in library order, with no picture store, and puts the grid in
// a full-width column so the grid's width follows the screen width.
Flex card_page(
    const model::Library& library, const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& queue)
{
    std::vector<Flex> cards;
    for (const model::Video& v : library.videos) {
        cards.push_back(screens::video_card(library, theme, queue, v, nullptr));
    }
    return Flex::column()
        .with_width(SizeSpec::full())
        .with_child(screens::video_grid(theme, std::move(cards)));
}

// A badge counts as present if any IconWidget inside the card shows the Check icon.
TEST(VideoCard, VerifiedBadgeOnlyForAKnownVerifiedChannel)
{
    const model::Library library = card_library();
    const auto theme = theme_at(1.0);
    auto queue = widgets::new_intent_queue();
    Screen screen(card_page(library, theme, queue), theme, 1280);
    struct Case {
        std::string_view card;
        bool verified;
        std::string_view initials;
    };
    // The avatar shows the initials of the video's channel name until a picture arrives.
    for (const Case& c : {Case {"video_card_v1", true, "NO"}, Case {"video_card_v2", false, "NO"},
             Case {"video_card_v3", false, "NO"}}) {
        Widget& card = screen.get(c.card);
        bool badge = false;
        for (Widget* icon : of_kind(card, "IconWidget")) {
            badge |= static_cast<orvo_ui::widget::IconWidget*>(icon)->icon() == orvo_ui::icon::Icon::Check;
        }
        EXPECT_EQ(badge, c.verified) << c.card;
        const auto avatars = of_kind(card, "ChannelAvatar");
        ASSERT_EQ(avatars.size(), 1u);
        const auto* avatar = static_cast<widgets::ChannelAvatar*>(avatars[0]);
        EXPECT_EQ(avatar->initials(), c.initials) << c.card;
    }
    // The desktop card's texts are expected in this order: title, channel name, meta line.
    EXPECT_EQ(texts(screen.get("video_card_v1")),
        (std::vector<std::string> {"First", "Name of c1", "1K views • 2 days ago"}));
    const auto label = screen.get("video_card_v2").accessibility();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->name, "Open video: Second");

    // One click must raise exactly one OpenVideo intent, carrying the id of the card's video.
    screen.click("video_card_v2");
    EXPECT_EQ(widgets::take_intents(queue), (std::vector {UiIntent {UiIntent::OpenVideo {"v2"}}}));
}

// A card's avatar draws the channel's picture once the store holds it; a channel without
// an avatar keeps its initials.
TEST(VideoCard, AvatarShowsTheChannelPictureFromTheStore)
{
    // The store serves one solid 8x8 PNG at kUrl.
    content_test::PictureStore pictures(content_test::solid_png(8, 8, 0, 1, 0));
    // Requesting kUrl and then waiting for the store to go idle loads the picture before any card
    // is built, so the cards find it already in the store; the result of get is thrown away on
    // purpose.
    static_cast<void>(pictures.store->get(content_test::PictureStore::kUrl));
    ASSERT_TRUE(pictures.store->block_until_idle(std::chrono::seconds(10)));
    model::Library library = card_library();
    // Only c1 points at the stored picture; c2 has no avatar address and must keep its initials.
    library.channels.update_at(0, [&](auto& r) { r.avatar_url = content_test::PictureStore::kUrl; });
    const auto theme = theme_at(1.0);
    auto queue = widgets::new_intent_queue();
    std::vector<Flex> cards;
    for (const model::Video& v : library.videos) {
        cards.push_back(screens::video_card(library, theme, queue, v, pictures.store));
    }
    Screen screen(
        Flex::column().with_width(SizeSpec::full()).with_child(screens::video_grid(theme, std::move(cards))),
        theme, 1280);
    for (const auto& [card, picture] :
        {std::pair {"video_card_v1", true}, std::pair {"video_card_v2", false}}) {
        const auto avatars = of_kind(screen.get(card), "ChannelAvatar");
        ASSERT_EQ(avatars.size(), 1u) << card;
        EXPECT_EQ(static_cast<widgets::ChannelAvatar*>(avatars[0])->has_picture(), picture) << card;
    }
}

// With dearrow_titles on, the card for v1 is expected to show its dearrow_title in place of
// "First"; with it off, the original title comes back.
TEST(VideoCard, CommunityTitleShownWhileBothSettingsAreOn)
{
    model::Library library = card_library();
    library.videos.update_at(0, [&](auto& r) { r.dearrow_title = "Plain title"; });
    const auto theme = theme_at(1.0);
    auto queue = widgets::new_intent_queue();
    for (const bool titles : {true, false}) {
        library.settings.dearrow_titles = titles;
        // The screen is rebuilt on each pass, so the card is built again with the current setting.
        Screen screen(card_page(library, theme, queue), theme, 1280);
        EXPECT_EQ(has_text(screen.get("video_card_v1"), "Plain title"), titles);
        EXPECT_EQ(has_text(screen.get("video_card_v1"), "First"), !titles);
    }
}

TEST(VideoCard, NoProgressMarkWithoutAKnownPosition)
{
    // The history keeps when a video was watched, not how far: no card claims a position,
    // also not the most recently watched one.
    model::Library library = card_library();
    const auto theme = theme_at(1.0);
    auto queue = widgets::new_intent_queue();
    // Two watched videos, v2 most recent, yet neither card may carry a progress value.
    library.history = {"v2", "v1"};
    Screen screen(card_page(library, theme, queue), theme, 1280);
    const auto cards = find_prefixed(screen.root(), "video_card_");
    ASSERT_FALSE(cards.empty());
    for (Widget* card : cards) {
        for (Widget* thumbnail : of_kind(*card, "Thumbnail")) {
            EXPECT_FALSE(static_cast<widgets::Thumbnail*>(thumbnail)->progress()) << *card->id();
        }
    }
}

// At scale 1.5 the card carries one LargeVideoMeta block and no avatar. Even at width 1280, the
// grid falls to one column: each card spans the grid's full width and starts at or below the
// bottom of the card before it.
TEST(VideoCard, HandheldFormHasOneMetaBlockAndOneCardPerLine)
{
    const model::Library library = card_library();
    const auto theme = theme_at(1.5);
    auto queue = widgets::new_intent_queue();
    Screen screen(card_page(library, theme, queue), theme, 1280);
    EXPECT_EQ(of_kind(screen.get("video_card_v1"), "LargeVideoMeta").size(), 1u);
    EXPECT_TRUE(of_kind(screen.get("video_card_v1"), "ChannelAvatar").empty());
    const Rect grid = screen.get("video_grid").bounds();
    double last_bottom = grid.y0;
    for (Widget* card : find_prefixed(screen.root(), "video_card_")) {
        EXPECT_DOUBLE_EQ(card->bounds().width(), grid.width());
        EXPECT_GE(card->bounds().y0, last_bottom);
        last_bottom = card->bounds().y1;
    }
}

// Long titles, long unbroken words and long channel names stay inside their card, never
// overlap a neighbour, and the grid fills its width, at every width from 560 up.
TEST(VideoGrid, CardsReflowWithoutOverlapOrSpillAtEveryWidth)
{
    model::Library library = empty_library();
    library.channels = {
        screens_test::channel("c1", "A channel whose name is far too long to fit beside the avatar", true)};
    // One 180-character word with no break point, to test that text stays inside the card.
    const std::string word(180, 'W');
    for (int i = 0; i < 7; ++i) {
        // Odd-numbered videos get the long word and even ones "Short", so cards that sit side by
        // side differ in height.
        model::Video v = video(fmt::format("v{}", i), i % 2 ? word : "Short", "c1", 1'234'567);
        v.channel_name = library.channels[0].name;
        v.published = "11 months ago and some more words that keep going";
        library.videos.push_back(std::move(v));
    }
    const auto theme = theme_at(1.0);
    auto queue = widgets::new_intent_queue();
    Screen screen(card_page(library, theme, queue), theme, 560);
    // Steps of 97 from 560 up to 1966 cover many different column counts.
    for (double width = 560; width <= 2000; width += 97) {
        screen.resize(width);
        const Rect grid = screen.get("video_grid").bounds();
        EXPECT_NEAR(grid.width(), width, 0.5);
        const auto cards = find_prefixed(screen.root(), "video_card_");
        ASSERT_EQ(cards.size(), 7u);
        // Assumes a minimum card width of 300 and a gap of 18. At width 1239: (1239+18)/318 =
        // 3.95, which gives 3 columns, each (1239-36)/3 = 401 wide.
        const int columns = std::max(1, static_cast<int>((width + 18) / (300 + 18)));
        EXPECT_NEAR(cards[0]->bounds().width(), (width - 18.0 * (columns - 1)) / columns, 1.0) << width;
        for (std::size_t i = 0; i < cards.size(); ++i) {
            const Rect card = cards[i]->bounds();
            EXPECT_TRUE(within(card, grid)) << width;
            for (Widget* leaf : of_kind(*cards[i], "Text")) {
                EXPECT_TRUE(within(leaf->bounds(), card)) << width << " " << *cards[i]->id();
            }
            for (std::size_t j = i + 1; j < cards.size(); ++j) {
                EXPECT_FALSE(overlap(card, cards[j]->bounds())) << width;
            }
        }
    }
}

TEST(Grid, NoCardsAndNoSkeletonsGiveAnEmptyGrid)
{
    const auto theme = theme_at(1.0);
    // Neither an empty card list nor a skeleton count of zero may add a child.
    EXPECT_TRUE(screens::video_grid(theme, {}).children().empty());
    EXPECT_TRUE(screens::video_card_grid(theme, 0).children().empty());
    // video_card_grid builds the given number of placeholder cards under the same "video_grid" id
    // as a real grid.
    Flex loading = screens::video_card_grid(theme, 12);
    EXPECT_EQ(loading.children().size(), 12u);
    EXPECT_EQ(loading.id(), "video_grid");
    EXPECT_FALSE(loading.children()[0]->is_focusable()); // placeholders take no focus
}

// A queue button reads its state and is bound to the queue action of its video: a press hands
// that action's invocation to the platform and raises no intent. A video the tree has no
// resource for keeps the intent.
TEST(QueueButton, ReadsItsStateAndInvokesTheQueueAction)
{
    model::Library library = card_library();
    // Because v1 is already in the queue, its button reads "In queue" and its action removes it.
    library.queue = {"v1"};
    const auto theme = theme_at(1.0);
    auto intents = widgets::new_intent_queue();
    Screen screen(Flex::column()
                      .with_child(screens::queue_button(theme, intents, library, library.videos[0]))
                      .with_child(screens::queue_button(theme, intents, library, library.videos[1])),
        theme, 600);
    EXPECT_EQ(texts(screen.get("queue_btn_v1")), (std::vector<std::string> {"In queue"}));
    EXPECT_EQ(screen.get("queue_btn_v1").accessibility()->name, "In queue: shared watch queue");
    EXPECT_EQ(texts(screen.get("queue_btn_v2")), (std::vector<std::string> {"Add to queue"}));
    EXPECT_EQ(screen.get("queue_btn_v2").accessibility()->name, "Add to queue: shared watch queue");
    EXPECT_EQ(screen.get("queue_btn_v1").action_title(), "Remove from queue");
    EXPECT_EQ(screen.get("queue_btn_v2").action_title(), "Add to queue");

    std::vector<orvo_ui::control::ControlInvocation> invoked;
    // Collects invocations here in place of the platform's handler.
    screen.driver().set_control_handler([&](Widget&, orvo_ui::control::ControlInvocation invocation) {
        invoked.push_back(std::move(invocation));
    });
    screen.click("queue_btn_v2");
    screen.click("queue_btn_v1");
    // The clicks go v2 then v1, but the invocations are checked after a frame and come in tree
    // order.
    screen.frame();
    // Taken in the tree's order.
    ASSERT_EQ(invoked.size(), 2U);
    EXPECT_EQ(invoked[0].control_id, "queue_btn_v1");
    // The resource is "lume.video:" followed by the video id.
    EXPECT_EQ(invoked[0].resource, "lume.video:v1");
    EXPECT_EQ(invoked[1].control_id, "queue_btn_v2");
    EXPECT_EQ(invoked[1].resource, "lume.video:v2");
    EXPECT_EQ(invoked[1].action, "queue");
    EXPECT_TRUE(widgets::take_intents(intents).empty());

    // A copy of v1 under an id that no library video has, so the button gets no action binding.
    model::Video unknown = library.videos[0];
    unknown.id = "v_unknown";
    Screen alone(screens::queue_button(theme, intents, library, unknown), theme, 600);
    EXPECT_FALSE(alone.get("queue_btn_v_unknown").has_action_control_bindings());
    alone.click("queue_btn_v_unknown");
    // Without a binding, the click falls back to a ToggleQueue intent; false matches that
    // v_unknown is not in the queue.
    EXPECT_EQ(widgets::take_intents(intents),
        (std::vector {UiIntent {UiIntent::ToggleQueue {"v_unknown", false}}}));
}

// Covers three button kinds: an action button with a label, an icon-only button and a pill. Even
// the icon-only one gets an accessible name.
TEST(Buttons, ClicksPushIntentsAndLabelsNameThem)
{
    const auto theme = theme_at(1.0);
    auto queue = widgets::new_intent_queue();
    const UiIntent clear {UiIntent::ClearHistory {}};
    const UiIntent back {UiIntent::GoBack {}};
    const UiIntent pair {UiIntent::PairDevice {}};
    Screen screen(
        Flex::row()
            .with_child(screens::action_button(theme, queue, "Clear history", orvo_ui::icon::Icon::Clear,
                clear, screens::Emphasis::Emphasised)
                            .with_id("clear"))
            .with_child(screens::icon_button(theme, queue, orvo_ui::icon::Icon::Back, back).with_id("back"))
            .with_child(screens::pill_button(
                theme, queue, "grayjay_pair", "Pair device", pair, screens::PillTone::Danger)),
        theme, 800);
    EXPECT_EQ(screen.get("clear").accessibility()->name, "Clear history");
    EXPECT_EQ(screen.get("back").accessibility()->name, "Go back");
    EXPECT_EQ(screen.get("grayjay_pair").accessibility()->name, "Pair device");
    // An icon button's width must equal the theme's control_size.
    EXPECT_DOUBLE_EQ(screen.get("back").bounds().width(), theme.control_size);
    for (const char* id : {"clear", "back", "grayjay_pair"}) {
        screen.click(id);
    }
    // The three clicks must yield their intents in click order.
    EXPECT_EQ(widgets::take_intents(queue), (std::vector {clear, back, pair}));
    // The keyboard reaches them: each takes focus and Enter activates it.
    Widget& pill = screen.get("grayjay_pair");
    EXPECT_TRUE(pill.is_focusable());
    screen.driver().focus(&pill);
    // Enter on the focused pill must raise its intent a second time, with no click.
    screen.driver().dispatch(
        orvo_ui::input::KeyPress {orvo_ui::input::Key::named(orvo_ui::input::NamedKey::Enter)});
    EXPECT_EQ(widgets::take_intents(queue), (std::vector {pair}));
}

TEST(PageHeader, SubtitleOnlyBelowTheHandheldScale)
{
    // 1.49 and 1.5 sit on either side of the threshold, so the subtitle shows at 1.0 and 1.49
    // only.
    for (const double scale : {1.0, 1.49, 1.5, 2.0}) {
        const auto theme = theme_at(scale);
        Screen screen(
            screens::page_header(theme, orvo_ui::icon::Icon::Home, "Home", "Recent and popular"), theme, 900);
        EXPECT_EQ(has_text(screen.root(), "Recent and popular"), scale < 1.5) << scale;
        EXPECT_TRUE(has_text(screen.root(), "Home"));
    }
}

} // namespace
