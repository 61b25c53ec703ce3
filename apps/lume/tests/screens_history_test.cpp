/*
 * Checks the history page's rows, its clear button and its recovery notice. The table drives the
 * check for each stored history: a row appears only for ids the library has videos for, and the
 * clear button appears whenever any entry is stored.
 */
#include "screens/history.hpp"
#include "screens_test_support.hpp"

#include <gtest/gtest.h>

namespace {

using namespace screens_test;
using widgets::UiIntent;

model::Library watched_library()
{
    model::Library library = empty_library();
    library.videos = {video("v1", "One", "c"), video("v2", "Two", "c")};
    return library;
}

TEST(HistoryScreen, RowsClearButtonAndRecovery)
{
    struct Case {
        const char* name;
        std::vector<std::string> history;
        std::optional<std::string> error;
        std::size_t rows;
        bool clear;
        bool nothing_watched;
    };
    const Case cases[] = {
        {"known", {"v2", "v1"}, std::nullopt, 2, true, false},
        // Stored entries are never shown as an empty history.
        {"unknown ids still clearable", {"ghost"}, std::nullopt, 0, true, false},
        {"empty with error", {}, "The history file is damaged.", 0, false, true},
    };
    const auto theme = theme_at(1.0);
    for (const Case& c : cases) {
        model::Library library = watched_library();
        library.history = c.history;
        library.history_error = c.error;
        auto intents = widgets::new_intent_queue();
        Screen screen(screens::history(library, theme, intents, nullptr), theme, 1280);
        EXPECT_EQ(of_kind(screen.root(), "Thumbnail").size(), c.rows) << c.name;
        EXPECT_EQ(has_text(screen.root(), "Nothing watched yet"), c.nothing_watched) << c.name;
        // The history_missing marker must appear exactly when some stored ids have no known video.
        EXPECT_EQ(screen.has("history_missing"), c.history.size() > c.rows) << c.name;
        EXPECT_EQ(has_text(screen.root(), "History recovery needed"), c.error.has_value()) << c.name;
        if (c.error) {
            EXPECT_TRUE(has_text(screen.root(), *c.error));
        }
        Widget* clear = nullptr;
        // The clear button is found by its accessible name; when it is present, a click must raise
        // ClearHistory.
        for (Widget* flex : of_kind(screen.root(), "Flex")) {
            if (const auto node = flex->accessibility(); node && node->name == "Clear history") {
                clear = flex;
            }
        }
        EXPECT_EQ(clear != nullptr, c.clear) << c.name;
        if (clear) {
            screen.click(*clear);
            EXPECT_EQ(widgets::take_intents(intents), (std::vector {UiIntent {UiIntent::ClearHistory {}}}));
        }
    }
}

} // namespace
