/*
 * Builds the watch-history page: a header with a clear button, then a list of history rows. The
 * library supplies both the raw history entries and the videos it can resolve for them. The gap
 * between the two counts is reported as entries still waiting for metadata, and a history error
 * adds a recovery notice below the rows. Rows are built through the page room's "history" list,
 * using an estimated height until a row has been measured.
 */
#include "screens/history.hpp"

#include "screens/blocks.hpp"
#include "screens/buttons.hpp"
#include "screens/headers.hpp"

#include <fmt/format.h>

namespace screens {

using orvo_ui::icon::Icon;
using widgets::CrossAlign;
using widgets::Flex;
using widgets::SizeSpec;

namespace {

// A history row before one is measured.
constexpr float kHistoryRowGuess = 104.0f;

} // namespace

orvo_ui::widget::Scrollable history(const model::Library& library, const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& intents, const ImageStoreRef& store, const PageRoom& room)
{
    const std::vector<const model::Video*> rows = library.history_videos();
    Flex list = Flex::column()
                    .with_width(SizeSpec::full())
                    .with_gap(theme.chip_spacing)
                    .with_cross_align(CrossAlign::Stretch);
    // Empty only when the history is: entries whose videos are not known yet are counted.
    if (library.history.empty()) {
        list = std::move(list).with_child(
            empty_state(theme, "Nothing watched yet", "Videos you watch show up here."));
    }
    if (!rows.empty()) {
        list = std::move(list).with_child(row_list_in(room.list("history"),
            ListRows {
                rows.size(),
                [&](std::size_t i) { return video_row(library, theme, intents, *rows[i], store); },
                [&](std::size_t i) { return std::string_view(rows[i]->id); },
                theme.chip_spacing,
                kHistoryRowGuess,
            }));
    }
    // Ten history entries of which seven resolve to videos give "3 watched item(s) need metadata
    // before they can be shown."
    if (const std::size_t missing = library.history.size() - rows.size(); missing > 0) {
        list = std::move(list).with_child(widgets::text_colored(
            fmt::format("{} watched item(s) need metadata before they can be shown.", missing), 12.5f,
            theme.text_secondary)
                                              .with_id("history_missing"));
    }
    // A history error does not hide the rows already resolved; its reason is shown as an extra
    // state below them.
    if (library.history_error) {
        list = std::move(list).with_child(
            empty_state(theme, "History recovery needed", *library.history_error));
    }

    // The clear button appears only when there is history to clear. The title column grows and may
    // narrow to nothing, so the button keeps its size.
    Flex header
        = Flex::row()
              .with_width(SizeSpec::full())
              .with_gap(12.0f)
              .with_child(Flex::column()
                              .with_grow(1.0f)
                              .with_min_width(0.0f)
                              .with_cross_align(CrossAlign::Stretch)
                              .with_child(page_header_beside(theme, screen_icon(model::Screen::Kind::History),
                                  "Watch history",
                                  "Private to this profile — includes what your paired devices watched")))
              .with_child_if(!library.history.empty(),
                  action_button(theme, intents, "Clear history", Icon::Clear,
                      widgets::UiIntent {widgets::UiIntent::ClearHistory {}}, Emphasis::Plain)
                      .with_id("history_clear"));

    // The page is at most 820 wide and centred in wider windows.
    return scroll_page(centered(page_column(theme.page_padding)
                                    .with_max_width(820.0f)
                                    .with_child(std::move(header))
                                    .with_child(std::move(list))));
}

} // namespace screens
