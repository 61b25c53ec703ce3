/*
 * Builds the shared-queue page: a heading, the virtualised list of queued videos the library knows
 * (each above its queue button), and a line counting queued ids that have no metadata yet. Both
 * the heading and the empty state branch on handheld(theme). The wide form uses the shared page
 * header and empty state. The handheld form stacks short lines in a column narrow_width wide. The
 * rows go through row_list_in with the room's "queue" list, keyed by video id, 10 apart. Each row
 * is estimated at kQueueRowGuess until measured.
 */
#include "screens/queue.hpp"

#include "orvo/ui/widget/icon_widget.hpp"
#include "screens/blocks.hpp"
#include "screens/buttons.hpp"
#include "screens/headers.hpp"
#include "screens/video_blocks.hpp"
#include "widgets/text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace screens {

using orvo_ui::icon::Icon;
using orvo_ui::widget::IconWidget;
using widgets::CrossAlign;
using widgets::Flex;
using widgets::MainAlign;
using widgets::SizeSpec;

namespace {

// Caps the page column's width.
constexpr float kPageWidth = 920.0f;
// A queue row (a video row above its queue button) before one is measured.
constexpr float kQueueRowGuess = 150.0f;

// Wide themes get the shared empty state. Handheld ones split the text into three short lines
// inside a fixed narrow width.
Flex empty_queue(const orvo_ui::theme::Theme& theme, float narrow_width)
{
    if (!handheld(theme)) {
        return empty_state(theme, "Your shared queue is empty",
            "Add a video from its watch page. Queue membership syncs with collaborators when a collaboration "
            "host "
            "is available.")
            .with_id("queue_empty_state");
    }
    return Flex::column()
        .with_id("queue_empty_state")
        .with_width(SizeSpec::length(narrow_width))
        .with_padding(48.0f)
        .with_gap(12.0f)
        .with_cross_align(CrossAlign::Center)
        .with_main_align(MainAlign::Center)
        .with_child(IconWidget(Icon::Queue, 40.0f).with_color(theme.text_secondary))
        .with_child(widgets::text("Queue empty", 18.0f).with_id("queue_empty_title"))
        .with_child(widgets::text_colored("Add from a video's watch page.", 13.0f, theme.text_secondary)
                        .with_id("queue_empty_add"))
        .with_child(widgets::text_colored("Sync needs a collaboration host.", 13.0f, theme.text_secondary)
                        .with_id("queue_empty_sync"));
}

// The count is the full queue length, including unknown ids. On wide themes 1 reads "1 saved
// video" and 3 reads "3 saved videos"; handheld shows "{n} saved".
Flex queue_heading(const orvo_ui::theme::Theme& theme, std::size_t length, float narrow_width)
{
    if (!handheld(theme)) {
        return Flex::column()
            .with_id("queue_heading")
            .with_width(SizeSpec::full())
            .with_gap(8.0f)
            .with_cross_align(CrossAlign::Stretch)
            .with_child(page_header_beside(theme, screen_icon(model::Screen::Kind::Queue), "Shared queue",
                fmt::format("{} saved video{}", length, length == 1 ? "" : "s")))
            .with_child(widgets::text_colored("Shared membership; each person controls local playback order.",
                13.0f, theme.text_secondary));
    }
    return Flex::column()
        .with_id("queue_heading")
        .with_width(SizeSpec::length(narrow_width))
        .with_gap(8.0f)
        .with_child(Flex::row()
                        .with_gap(10.0f)
                        .with_child(IconWidget(Icon::Queue, 22.0f).with_color(theme.brand))
                        .with_child(widgets::text("Shared queue", 21.0f).with_id("queue_heading_title")))
        .with_child(widgets::text_colored(fmt::format("{} saved", length), 13.0f, theme.text_secondary)
                        .with_id("queue_heading_count"))
        .with_child(fixed_box(1.0f, 8.0f))
        .with_child(widgets::text_colored("Membership is shared.", 13.0f, theme.text_secondary)
                        .with_id("queue_heading_membership"))
        .with_child(widgets::text_colored("Playback order stays local.", 13.0f, theme.text_secondary)
                        .with_id("queue_heading_order"));
}

} // namespace

orvo_ui::widget::Scrollable queue(const model::Library& library, const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& intents, const ImageStoreRef& store, double content_width,
    const PageRoom& room)
{
    std::vector<const model::Video*> rows;
    rows.reserve(library.queue.size());
    for (const std::string& id : library.queue) {
        if (const model::Video* video = library.video(id)) {
            rows.push_back(video);
        }
    }
    // Cannot underflow, because each row comes from one queue id.
    const std::size_t missing = library.queue.size() - rows.size();
    // The content width minus 64, clamped to between 1 and 920: 400 gives 336, 1200 gives 920, and
    // 50 gives 1.
    const float narrow_width = static_cast<float>(std::min(std::max(content_width - 64.0, 1.0), 920.0));

    Flex list
        = Flex::column().with_width(SizeSpec::full()).with_gap(10.0f).with_cross_align(CrossAlign::Stretch);
    // Empty only when the queue is: queued videos not known yet are counted below.
    if (library.queue.empty()) {
        list = std::move(list).with_child(empty_queue(theme, narrow_width));
    }
    // The builder and key lambdas index rows, so both depend on rows keeping its order. Keys are
    // video ids, not positions.
    if (!rows.empty()) {
        list = std::move(list).with_child(row_list_in(room.list("queue"),
            ListRows {
                rows.size(),
                [&](std::size_t i) {
                    return Flex::column()
                        .with_width(SizeSpec::full())
                        .with_gap(8.0f)
                        .with_child(video_row(library, theme, intents, *rows[i], store))
                        // In line with the thumbnail inside the row's padding.
                        .with_child(Flex::row()
                                        .with_padding_each(kVideoRowPadding, 0.0f, 0.0f, 0.0f)
                                        .with_child(queue_button(theme, intents, library, *rows[i])));
                },
                [&](std::size_t i) { return std::string_view(rows[i]->id); },
                10.0f,
                kQueueRowGuess,
            }));
    }
    // A queue holding only unknown ids shows this line instead of the empty state.
    if (missing > 0) {
        list = std::move(list).with_child(widgets::text_colored(
            fmt::format("{} queued item(s) need metadata before they can be shown.", missing), 12.5f,
            theme.text_secondary));
    }

    // The page is at most 920 wide, centred, with padding of 24.
    return scroll_page(centered(Flex::column()
                                    .with_id("queue_page")
                                    .with_width(SizeSpec::full())
                                    .with_max_width(kPageWidth)
                                    .with_padding(24.0f)
                                    .with_gap(18.0f)
                                    .with_cross_align(CrossAlign::Stretch)
                                    .with_child(queue_heading(theme, library.queue.size(), narrow_width))
                                    .with_child(std::move(list))));
}

} // namespace screens
