/*
 * Builds the frame around every page: the navigation rail and its entries, the top bar with its
 * search field and connection chip, and the hand-off from a screen kind to its page view. sidebar
 * walks model::screen_table twice, placing Top rail screens above a spacer and Bottom ones below
 * it, and marks the entry whose rail_key matches the current screen's. Rail entries and the rail
 * toggle use an action-tree binding when one exists and otherwise push a UiIntent onto the shared
 * queue. top_bar asks connection_chip to turn the library's connection label into a state and
 * text, but only while the library is not live and the search is not compact.
 */
#include "screens/shell.hpp"

#include "action_tree/bindings.hpp"
#include "model/screen_info.hpp"
#include "orvo/base/text.hpp"
#include "orvo/runtime/wall_clock.hpp"
#include "orvo/ui/chrome/shell.hpp"
#include "orvo/ui/widget/icon_widget.hpp"
#include "orvo/ui/widget/text_input.hpp"
#include "screens/blocks.hpp"
#include "screens/buttons.hpp"
#include "screens/headers.hpp"
#include "screens/screen_views.hpp"
#include "screens/video_blocks.hpp"
#include "widgets/intent_title.hpp"
#include "widgets/text.hpp"

#include <array>
#include <cctype>
#include <string>

namespace screens {
namespace {

using orvo_ui::icon::Icon;
using widgets::Flex;
using widgets::SizeSpec;

// Rail widths at or below this draw each entry as an icon stacked over an 11-point label; anything
// wider puts the icon beside a 14-point label and also shows the "Lume" word under the brand mark.
// For example, 86 stays collapsed and 86.5 expands.
constexpr float kCollapsedRail = 86.0f;

// Shared by the rail and the top bar, so both get the chrome fill with a 1-unit border in the
// theme's hairline colour.
widgets::SurfaceStyle chrome_surface(const orvo_ui::theme::Theme& theme)
{
    widgets::SurfaceStyle surface;
    surface.fill = theme.chrome;
    surface.border = widgets::SurfaceStyle::Border {1.0, orvo_ui::chrome::shell::chrome_hairline(theme)};
    return surface;
}

} // namespace

std::optional<std::string_view> rail_key(const model::Screen& screen)
{
    // The lookup uses only the screen's kind; the rest of the screen value plays no part in the
    // key.
    const auto& info = model::screen_info(screen.kind);
    // A screen kind with no rail place gets no key, so no rail entry is ever selected while it is
    // shown.
    if (info.rail == model::RailPlace::None) {
        return std::nullopt;
    }
    return info.word;
}

orvo_ui::widget::Scrollable page_for(const PageRequest& request)
{
    // Picks the view registered for the screen's kind and passes the whole request through to it
    // unchanged.
    return screen_view(request.screen.kind).page(request);
}

Flex nav_item(const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& intents, Icon icon,
    std::string_view label, const model::Screen& route, bool selected, bool expanded)
{
    // The accent becomes the selected fill, paired with an ink chosen to read on it; unselected
    // entries use text_secondary instead.
    const auto [fill, on_fill] = ui::with_contrast_color(theme.accent);
    const auto ink = selected ? on_fill : theme.text_secondary;
    // The expanded layout is a padded row with a 21-point icon beside a 14-point label. The
    // collapsed layout is a centred column with the same icon over an 11-point label.
    auto entry = expanded ? Flex::row()
                                .with_padding_each(14.0f, 12.0f, 14.0f, 12.0f)
                                .with_gap(12.0f)
                                .with_child(orvo_ui::widget::IconWidget(icon, 21.0f).with_color(ink))
                                .with_child(widgets::text_colored(label, 14.0f, ink))
                          : Flex::column()
                                .with_cross_align(widgets::CrossAlign::Center)
                                .with_main_align(widgets::MainAlign::Center)
                                .with_padding_each(4.0f, 8.0f, 4.0f, 8.0f)
                                .with_gap(4.0f)
                                .with_child(orvo_ui::widget::IconWidget(icon, 21.0f).with_color(ink))
                                .with_child(widgets::text_colored(label, 11.0f, ink));
    // The action first: it titles the entry's action, and the label then names the entry.
    // Every rail route has its navigation action; the intent is there for one that has not.
    if (auto binding = action_tree::navigation_binding(route)) {
        entry = std::move(entry).with_control(*binding);
    } else {
        entry = std::move(entry).with_click_action(
            intents, widgets::UiIntent {widgets::UiIntent::Navigate {route}});
    }
    // The id comes from the lower-cased label, so a label of "Home" gives "nav_home".
    entry = std::move(entry)
                .with_id("nav_" + orvo::text::ascii_lower(label))
                .with_label(std::string(label))
                .with_width(SizeSpec::full());
    // Only the radius is set before hover copies the surface, so both states share the same
    // corners while their fills differ.
    widgets::SurfaceStyle surface;
    surface.radius = theme.large_radius;
    // Under the pointer an entry lights up: the control fill, or for the selected entry its
    // accent mixed a little toward the text.
    widgets::SurfaceStyle hover = surface;
    hover.fill = theme.control;
    if (selected) {
        surface.fill = fill;
        const auto& ink = theme.text_primary;
        // Each channel moves 12% of the way from the fill toward the primary text colour, and
        // alpha stays the fill's. For example, a fill red of 0.2 and a text red of 1.0 give 0.2 +
        // 0.8 × 0.12 = 0.296.
        constexpr float kToward = 0.12f;
        hover.fill = orvo_ui::color::Color {fill.r + (ink.r - fill.r) * kToward,
            fill.g + (ink.g - fill.g) * kToward, fill.b + (ink.b - fill.b) * kToward, fill.a};
    }
    return std::move(entry).with_surface(surface).with_hover_surface(hover);
}

Flex sidebar(const model::Screen& screen, const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& intents, float rail_width)
{
    const bool expanded = rail_width > kCollapsedRail;
    const auto current = rail_key(screen);
    widgets::SurfaceStyle brand;
    brand.fill = theme.brand;
    brand.radius = theme.control_radius;
    // The first child is a 44 by 44 brand tile with a white glyph. The column's fixed width is the
    // rail width the caller passes, so the rail never sizes itself to its labels.
    auto column = Flex::column()
                      .with_width(SizeSpec::length(rail_width))
                      .with_height(SizeSpec::full())
                      .with_padding_each(8.0f, 14.0f, 8.0f, 14.0f)
                      .with_gap(8.0f)
                      .with_cross_align(widgets::CrossAlign::Center)
                      .with_surface(chrome_surface(theme))
                      .with_child(Flex::row()
                                      .with_width(SizeSpec::length(44.0f))
                                      .with_height(SizeSpec::length(44.0f))
                                      .with_main_align(widgets::MainAlign::Center)
                                      .with_surface(brand)
                                      .with_child(orvo_ui::widget::IconWidget(Icon::Brand, 22.0f)
                                                      .with_color(orvo_ui::color::Color::white())));
    if (expanded) {
        column = std::move(column).with_child(widgets::text("Lume", 16.0f));
    }
    // A fixed 1 by 6 gap separates the brand block from the first entry.
    column = std::move(column).with_child(fixed_box(1.0f, 6.0f));
    const auto entry_for = [&](const model::ScreenInfo& info) {
        // The route holds only the kind plus a default second member, so clicking an entry opens
        // the screen in that default state.
        const model::Screen route {info.kind, {}};
        // The route always comes from a Top or Bottom table row, so its key is never empty. An
        // entry is therefore selected only when the current screen has a rail key equal to it.
        return nav_item(theme, intents, screen_view(info.kind).icon, info.rail_label, route,
            current == rail_key(route), expanded);
    };
    // Table order is rail order. The spacer added after this loop pushes the Bottom entries to the
    // foot of the column.
    for (const auto& info : model::screen_table) {
        if (info.rail == model::RailPlace::Top) {
            column = std::move(column).with_child(entry_for(info));
        }
    }
    column = std::move(column).with_child(spacer());
    for (const auto& info : model::screen_table) {
        if (info.rail == model::RailPlace::Bottom) {
            column = std::move(column).with_child(entry_for(info));
        }
    }
    return column;
}

ConnectionChip connection_chip(std::string_view label)
{
    // Each of these labels must match exactly and is case-sensitive. Any other text falls through
    // to Offline.
    static constexpr std::array<std::string_view, 8> kFailures {"unreachable", "not answering",
        "rate limited", "service error", "refused", "blocked: certificate", "blocked: consent page",
        "blocked: web page"};
    // This check runs before the failure list and matches any label containing the substring, not
    // only "connecting…".
    if (label.find("connect") != std::string_view::npos) {
        return {ConnectionChip::State::Connecting, "Connecting…"};
    }
    for (const std::string_view failure : kFailures) {
        if (label == failure) {
            std::string text(failure);
            // Only the first byte is upper-cased, so "rate limited" becomes "Rate limited". The
            // unsigned char cast keeps toupper defined for any byte, and front() is valid because
            // no failure label is empty.
            text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
            return {ConnectionChip::State::Failing, std::move(text)};
        }
    }
    // Every other label ends here, including an empty one.
    return {ConnectionChip::State::Offline, "Offline"};
}

Flex top_bar(const model::Library& library, const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& intents, bool can_go_back,
    const orvo_ui::local_state::SharedTextState& search_text, bool compact_search)
{
    widgets::SurfaceStyle hover;
    hover.fill = theme.control;
    hover.radius = theme.control_radius;

    auto toggle = Flex::row();
    // With a binding, the toggle takes its label from the binding's spec title. Without one, it
    // only pushes ToggleSidebar and gets no label here.
    if (auto binding = action_tree::toggle_sidebar_binding()) {
        toggle = std::move(toggle).with_control(*binding).with_label(std::string(binding->spec.title));
    } else {
        toggle = std::move(toggle).with_click_action(
            intents, widgets::UiIntent {widgets::UiIntent::ToggleSidebar {}});
    }
    toggle = std::move(toggle)
                 .with_id("nav_toggle")
                 .with_width(SizeSpec::length(theme.control_size))
                 .with_height(SizeSpec::length(theme.control_size))
                 .with_main_align(widgets::MainAlign::Center)
                 .with_hover_surface(hover)
                 .with_child(orvo_ui::widget::IconWidget(Icon::Menu, theme.icon_size));

    // The bar is a fixed 66 units tall with shrink 0, so the page below it cannot squeeze it.
    auto bar = Flex::row()
                   .with_width(SizeSpec::full())
                   .with_height(SizeSpec::length(66.0f))
                   .with_shrink(0.0f)
                   .with_padding_each(20.0f, 0.0f, 20.0f, 0.0f)
                   .with_gap(theme.bar_spacing)
                   .with_cross_align(widgets::CrossAlign::Center)
                   .with_surface(chrome_surface(theme))
                   .with_child(std::move(toggle));
    // The back button appears only when the caller says there is history to return to. It pushes
    // GoBack rather than going through an action binding.
    if (can_go_back) {
        bar = std::move(bar).with_child(
            Flex::row()
                .with_width(SizeSpec::length(40.0f))
                .with_height(SizeSpec::length(40.0f))
                .with_main_align(widgets::MainAlign::Center)
                .with_hover_surface(hover)
                .with_click_action(intents, widgets::UiIntent {widgets::UiIntent::GoBack {}})
                .with_id("back_btn")
                .with_label("Go back")
                .with_child(orvo_ui::widget::IconWidget(Icon::Back, 20.0f).with_color(theme.text_primary)));
    }
    if (compact_search) {
        // In compact mode there is no text field at all, so search_text is not bound. The button
        // opens the palette and is labelled by that intent's title.
        const widgets::UiIntent open {widgets::UiIntent::OpenPalette {}};
        bar = std::move(bar).with_child(icon_button(theme, intents, Icon::Search, open)
                                            .with_id("compact_search")
                                            .with_label(std::string(widgets::intent_title(open))));
    } else {
        widgets::SurfaceStyle field;
        field.fill = theme.field;
        field.radius = theme.control_radius;
        // The search row takes the free width first, up to its 560; the spacer after it only
        // what is left, keeping the status group at the end of the bar. Equal shares would
        // leave the field short beside an empty stretch of bar in a narrow window.
        constexpr float kSearchShare = 1000.0f;
        bar = std::move(bar).with_child(
            Flex::row()
                .with_grow(kSearchShare)
                .with_max_width(560.0f)
                .with_height(SizeSpec::length(42.0f))
                .with_focus_frame()
                .with_padding_each(theme.field_padding_x, 0.0f, theme.field_padding_x, 0.0f)
                .with_gap(10.0f)
                .with_cross_align(widgets::CrossAlign::Center)
                .with_surface(field)
                .with_child(orvo_ui::widget::IconWidget(Icon::Search, 18.0f).with_color(theme.text_secondary))
                .with_child(orvo_ui::widget::TextInput::bound_to(search_text)
                                .with_id("search_input")
                                .with_kind(orvo_ui::widget::TextInputKind::Search)
                                .with_placeholder("Search")));
    }
    // This spacer takes whatever width remains, pushing the status group and avatar to the bar's
    // right end.
    bar = std::move(bar).with_child(spacer());

    auto status = Flex::row().with_gap(theme.spacing).with_cross_align(widgets::CrossAlign::Center);
    // The chip is hidden whenever the library is live, and it is never shown in compact mode, even
    // while offline.
    if (!library.live && !compact_search) {
        const ConnectionChip shown = connection_chip(library.connection);
        const bool connecting = shown.state == ConnectionChip::State::Connecting;
        // Connecting uses the pending colour, Failing uses danger, and Offline uses secondary
        // text. The dot and the text share this ink.
        const auto ink = connecting                         ? theme.pending
            : shown.state == ConnectionChip::State::Failing ? theme.danger
                                                            : theme.text_secondary;
        widgets::SurfaceStyle chip;
        chip.fill = theme.field;
        // A 999 radius rounds the chip into a pill at any height it reaches. The 4 radius on the 8
        // by 8 dot makes it a circle.
        chip.radius = 999.0;
        widgets::SurfaceStyle dot;
        dot.fill = ink;
        dot.radius = 4.0;
        status = std::move(status).with_child(Flex::row()
                                                  .with_padding_each(10.0f, 6.0f, 10.0f, 6.0f)
                                                  .with_gap(6.0f)
                                                  .with_cross_align(widgets::CrossAlign::Center)
                                                  .with_surface(chip)
                                                  .with_child(fixed_box(8.0f, 8.0f).with_surface(dot))
                                                  .with_id("connection_chip")
                                                  .with_child(widgets::text_colored(shown.text, 12.0f, ink)));
    }
    // The status group (possibly empty) and the "You" avatar always close the bar, in that order.
    return std::move(bar).with_child(std::move(status)).with_child(small_avatar("You"));
}

} // namespace screens
