/*
 * Tests the queue page built by `screens::queue` from a library that knows only two videos. Queue
 * entries with no matching video still count in the heading, but they get no row; a note says how
 * many need metadata. The empty state appears only when the queue list itself is empty. Each
 * screen lays out a 1194-wide page in a 1280-wide window, except the handheld test, which uses 400
 * for both.
 */
#include "screens/queue.hpp"
#include "screens_test_support.hpp"

#include <gtest/gtest.h>

namespace {

using namespace screens_test;
using widgets::UiIntent;

// Only v1 and v2 exist, so any other id in the queue has no video to show.
model::Library queue_library(std::vector<std::string> queue)
{
    model::Library library = empty_library();
    library.videos = {video("v1", "One", "c"), video("v2", "Two", "c")};
    library.queue = std::move(queue);
    return library;
}

TEST(QueueScreen, RowsMissingMetadataAndSubtitle)
{
    struct Case {
        std::vector<std::string> queue;
        std::size_t rows;
        std::string_view subtitle;
        std::optional<std::string_view> missing;
        bool empty_state;
    };
    // For example, {"v1", "ghost", "v2"} gives 2 rows and "3 saved videos", and 1 item needing
    // metadata. The word is singular only when the count is 1.
    const Case cases[] = {
        {{"v1", "ghost", "v2"}, 2, "3 saved videos",
            "1 queued item(s) need metadata before they can be shown.", false},
        {{"v2"}, 1, "1 saved video", std::nullopt, false},
        // Stored entries are never shown as an empty queue.
        {{"ghost", "spook"}, 0, "2 saved videos", "2 queued item(s) need metadata before they can be shown.",
            false},
        {{}, 0, "0 saved videos", std::nullopt, true},
    };
    const auto theme = theme_at(1.0);
    for (const Case& c : cases) {
        Screen screen(
            screens::queue(queue_library(c.queue), theme, widgets::new_intent_queue(), nullptr, 1194), theme,
            1280);
        EXPECT_EQ(find_prefixed(screen.root(), "queue_btn_").size(), c.rows);
        EXPECT_TRUE(has_text(screen.get("queue_heading"), c.subtitle)) << c.subtitle;
        EXPECT_EQ(screen.has("queue_empty_state"), c.empty_state) << c.subtitle;
        if (c.missing) {
            EXPECT_TRUE(has_text(screen.root(), *c.missing));
        }
        // The page stays at most 920 wide even though it is given 1194.
        EXPECT_LE(screen.get("queue_page").bounds().width(), 920.0);
    }
}

TEST(QueueScreen, RowsOpenVideosAndQueueButtonsReadInQueue)
{
    const auto theme = theme_at(1.0);
    auto intents = widgets::new_intent_queue();
    Screen screen(screens::queue(queue_library({"v2", "v1"}), theme, intents, nullptr, 1194), theme, 1280);
    // A queued video's queue button reads "In queue".
    EXPECT_EQ(texts(screen.get("queue_btn_v2")), (std::vector<std::string> {"In queue"}));
    // The row has no id to click by, so the test finds the `Flex` whose accessible name names the
    // video.
    for (Widget* flex : of_kind(screen.root(), "Flex")) {
        if (const auto node = flex->accessibility(); node && node->name == "Open video: One") {
            screen.click(*flex);
        }
    }
    EXPECT_EQ(widgets::take_intents(intents), (std::vector {UiIntent {UiIntent::OpenVideo {"v1"}}}));
}

TEST(QueueScreen, HandheldHeadingAndEmptyStateUseTheNarrowWidth)
{
    // The theme is scaled 1.5, in a 400-wide window with a 400-wide page.
    const auto theme = theme_at(1.5);
    Screen screen(
        screens::queue(queue_library({}), theme, widgets::new_intent_queue(), nullptr, 400), theme, 400);
    for (const char* id : {"queue_heading_title", "queue_heading_count", "queue_heading_membership",
             "queue_heading_order", "queue_empty_title", "queue_empty_add", "queue_empty_sync"}) {
        EXPECT_TRUE(screen.has(id)) << id;
    }
    EXPECT_DOUBLE_EQ(screen.get("queue_heading").bounds().width(), 336.0); // 400 - 64
    // The empty state is narrowed by the same amount as the heading.
    EXPECT_DOUBLE_EQ(screen.get("queue_empty_state").bounds().width(), 336.0);
    EXPECT_TRUE(has_text(screen.root(), "0 saved"));
}

} // namespace
