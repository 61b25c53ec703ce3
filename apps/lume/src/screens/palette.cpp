/*
 * Builds the command palette: a dimmed full-window scrim holding a card with the search field, a
 * divider, and either a note or the result rows. command_palette asks palette_rows for the
 * entries. palette_rows asks the PaletteIndex to find them for the library's query and keeps the
 * first kPaletteRows. Each entry becomes a result_row, and a click on it queues OpenSearchResult
 * with the entry's link. The selection only decides which row in that shortened list is drawn
 * highlighted. A click on the scrim queues ClosePalette, and a click on the card carries its own
 * OpenPalette intent.
 */
#include "screens/palette.hpp"

#include "orvo/base/format/format.hpp"
#include "orvo/base/text.hpp"
#include "orvo/ui/chrome/shell.hpp"
#include "orvo/ui/icon/icon.hpp"
#include "orvo/ui/widget/icon_widget.hpp"
#include "orvo/ui/widget/text_input.hpp"
#include "screens/blocks.hpp"
#include "widgets/text.hpp"

#include <fmt/format.h>

namespace screens {
namespace {

using orvo_ui::icon::Icon;
using orvo_ui::widget::IconWidget;
using widgets::CrossAlign;
using widgets::Flex;
using widgets::MainAlign;
using widgets::SizeSpec;
using widgets::UiIntent;

// A 46-high field holding three parts: a search icon, a cell that grows and holds the input bound
// to query_cell, and a fixed "Ctrl K" hint. The cell's zero minimum width lets it shrink below its
// content. The hint's zero shrink keeps it whole on narrow cards.
Flex input_row(const orvo_ui::theme::Theme& theme, const orvo_ui::local_state::SharedTextState& query_cell)
{
    widgets::SurfaceStyle field;
    field.fill = theme.field;
    field.radius = theme.radius;
    field.border = widgets::SurfaceStyle::Border {1.0, theme.hairline};
    return Flex::row()
        .with_width(SizeSpec::full())
        .with_height(SizeSpec::length(46.0f))
        .with_focus_frame()
        .with_padding_each(14.0f, 0.0f, 14.0f, 0.0f)
        .with_gap(10.0f)
        .with_cross_align(CrossAlign::Center)
        .with_surface(field)
        .with_child(IconWidget(Icon::Search, 18.0f).with_color(theme.text_secondary))
        .with_child(Flex::row()
                        .with_grow(1.0f)
                        .with_min_width(0.0f)
                        .with_cross_align(CrossAlign::Center)
                        .with_child(orvo_ui::widget::TextInput::bound_to(query_cell)
                                        .with_id("palette_input")
                                        .with_kind(orvo_ui::widget::TextInputKind::Search)
                                        .with_placeholder("Search videos and channels…")))
        .with_child(Flex::row()
                        .with_padding_each(7.0f, 3.0f, 7.0f, 3.0f)
                        .with_shrink(0.0f)
                        .with_surface(field_surface(theme))
                        .with_child(widgets::text_colored("Ctrl K", 11.0f, theme.text_secondary)));
}

// The id "palette_row_{index}" numbers rows by position in the shown list, which is the same
// position command_palette compares with the selection.
Flex result_row(const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& intents,
    const PaletteEntry& entry, std::size_t index, bool selected)
{
    // The kind strings must match the ones PaletteIndex::find writes. Any kind other than
    // "lume.channel" is laid out as a video.
    const bool channel = entry.kind == "lume.channel";
    // A creator without a handle reads "Channel" alone, never its raw id.
    // The outside part is closed off before " · " follows it, so that a direction override
    // in a name cannot reorder the rest of the line.
    const std::string outside = orvo::text::one_line(entry.subtitle);
    // For a video the subtitle is its channel name, a middle dot, then its timecode. A video
    // without a duration shows the timecode of 0. For a channel, find puts the handle (or nothing)
    // in the subtitle, so an empty one gives "Channel".
    const std::string subtitle = channel
        ? (outside.empty() ? std::string("Channel") : fmt::format("Channel · {}", outside))
        : fmt::format("{} · {}", outside, orvo::format::timecode(entry.duration.value_or(0)));
    // Hover and keyboard selection share one highlight, so the selected row looks like a hovered
    // one.
    const widgets::SurfaceStyle highlight = fill_of(theme.control, theme.radius);
    Flex row = Flex::row()
                   .with_id(fmt::format("palette_row_{}", index))
                   .with_width(SizeSpec::full())
                   .with_padding_each(12.0f, 9.0f, 12.0f, 9.0f)
                   .with_gap(12.0f)
                   .with_cross_align(CrossAlign::Center)
                   .with_hover_surface(highlight)
                   .with_click_action(intents, UiIntent {UiIntent::OpenSearchResult {entry.link}})
                   .with_label(fmt::format("Open search result: {}", entry.title));
    if (selected) {
        // The row Enter opens.
        row = std::move(row).with_surface(highlight);
    }
    // The icon sits in a fixed 34 by 34 box that never shrinks. The text column grows with a zero
    // minimum width, so its one-line title and subtitle are cut rather than pushing the chevron
    // out.
    return std::move(row)
        .with_child(Flex::row()
                        .with_width(SizeSpec::length(34.0f))
                        .with_height(SizeSpec::length(34.0f))
                        .with_shrink(0.0f)
                        .with_main_align(MainAlign::Center)
                        .with_child(IconWidget(channel ? Icon::Channel : Icon::Video, 16.0f)
                                        .with_color(theme.text_secondary)))
        .with_child(
            Flex::column()
                .with_grow(1.0f)
                .with_min_width(0.0f)
                .with_gap(2.0f)
                .with_cross_align(CrossAlign::Stretch)
                .with_child(widgets::text(entry.title, 14.0f).with_max_lines(1))
                .with_child(widgets::text_colored(subtitle, 12.0f, theme.text_secondary).with_max_lines(1)))
        .with_child(IconWidget(Icon::ChevronRight, 14.0f).with_color(theme.text_secondary));
}

// Stands in for the whole result list. Both messages share the id "palette_note".
Flex note(const orvo_ui::theme::Theme& theme, std::string_view text)
{
    return Flex::column()
        .with_id("palette_note")
        .with_width(SizeSpec::full())
        .with_padding(20.0f)
        .with_cross_align(CrossAlign::Center)
        .with_child(widgets::text_colored(text, 13.0f, theme.text_secondary));
}

} // namespace

// find can return up to kPaletteEntries (50) entries; the palette shows at most eight. Community
// titles count as on only when both settings are on, which must agree with what
// PaletteIndex::refresh used. For example, 50 found entries give 8 rows.
std::vector<PaletteEntry> palette_rows(const model::Library& library, const PaletteIndex& index)
{
    auto entries = index.find(
        library, library.palette_query, library.settings.dearrow && library.settings.dearrow_titles);
    if (entries.size() > kPaletteRows) {
        entries.resize(kPaletteRows);
    }
    return entries;
}

std::optional<Flex> command_palette(const model::Library& library, const widgets::IntentQueue& intents,
    const orvo_ui::theme::Theme& theme, const orvo_ui::local_state::SharedTextState& query_cell,
    const PaletteIndex& index, std::size_t selection)
{
    // A closed palette builds nothing at all.
    if (!library.palette_open) {
        return std::nullopt;
    }
    // Each branch below replaces this placeholder column.
    Flex results = Flex::column().with_width(SizeSpec::full());
    // A blank or whitespace-only query shows the hint without searching. A query whose only
    // characters normalise to spaces passes this check, but find returns nothing for it, so it
    // shows "No matches".
    if (orvo::text::trim(library.palette_query).empty()) {
        results = note(theme, "Type to search across Lume");
    } else if (const auto rows = palette_rows(library, index); rows.empty()) {
        results = note(theme, "No matches");
    } else {
        results = Flex::column().with_id("palette_results").with_width(SizeSpec::full()).with_gap(2.0f);
        // A selection at or past the last row highlights no row.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            results = std::move(results).with_child(result_row(theme, intents, rows[i], i, i == selection));
        }
    }
    widgets::SurfaceStyle card;
    card.fill = orvo_ui::chrome::shell::panel_ground(theme);
    card.border = widgets::SurfaceStyle::Border {1.0, orvo_ui::chrome::shell::panel_border(theme)};
    card.radius = theme.radius;
    widgets::SurfaceStyle scrim;
    // A black fill at 140 of 255 alpha dims the page beneath.
    scrim.fill = orvo_ui::color::Color::black().with_alpha(140.0f / 255.0f);
    // The full-size overlay puts the card 96 below the top, centred across. The card takes 94% of
    // the width, capped at 560: a 400-wide window gives 376 and a 1000-wide window gives 560.
    // Neither the scrim nor the card is a tab stop, so focus moves over the input and the rows.
    return Flex::column()
        .with_id("palette_scrim")
        .with_label("Close action search")
        .with_overlay(true)
        .with_width(SizeSpec::full())
        .with_height(SizeSpec::full())
        .with_padding_each(0.0f, 96.0f, 0.0f, 0.0f)
        .with_cross_align(CrossAlign::Center)
        .with_surface(scrim)
        .with_click_action(intents, UiIntent {UiIntent::ClosePalette {}})
        .with_tab_stop(false)
        .with_child(Flex::column()
                        .with_id("palette_card")
                        .with_label("Action search dialog")
                        .with_width(SizeSpec::percent(0.94f))
                        .with_max_width(560.0f)
                        .with_padding(14.0f)
                        .with_gap(10.0f)
                        .with_cross_align(CrossAlign::Stretch)
                        .with_surface(card)
                        .with_hover_surface(card)
                        .with_click_action(intents, UiIntent {UiIntent::OpenPalette {}})
                        .with_tab_stop(false)
                        .with_child(input_row(theme, query_cell))
                        .with_child(divider(theme.hairline))
                        .with_child(std::move(results)));
}

} // namespace screens
