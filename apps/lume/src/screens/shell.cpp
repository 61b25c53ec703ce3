#include "screens/shell.hpp"

#include "orvo/ui/chrome/shell.hpp"
#include "orvo/ui/widget/icon_widget.hpp"
#include "orvo/ui/widget/text_input.hpp"
#include "registry/bindings.hpp"
#include "screens/blocks.hpp"
#include "screens/browse.hpp"
#include "screens/buttons.hpp"
#include "screens/channel.hpp"
#include "screens/headers.hpp"
#include "screens/history.hpp"
#include "screens/queue.hpp"
#include "screens/search.hpp"
#include "screens/settings.hpp"
#include "screens/video_blocks.hpp"
#include "screens/watch.hpp"
#include "widgets/intent_title.hpp"
#include "widgets/text.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace screens {
namespace {

using orvo_ui::icon::Icon;
using widgets::Flex;
using widgets::SizeSpec;

constexpr float kCollapsedRail = 86.0f;

struct RailEntry {
    Icon icon;
    std::string_view label;
    model::Screen route;
};

widgets::SurfaceStyle chrome_surface(const orvo_ui::theme::Theme& theme)
{
    widgets::SurfaceStyle surface;
    surface.fill = theme.chrome;
    surface.border = widgets::SurfaceStyle::Border {1.0, orvo_ui::chrome::shell::chrome_hairline(theme)};
    return surface;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

} // namespace

std::optional<std::string_view> rail_key(const model::Screen& screen)
{
    switch (screen.kind) {
    case model::Screen::Kind::Home:
        return "home";
    case model::Screen::Kind::Trending:
        return "trending";
    case model::Screen::Kind::Subscriptions:
        return "subs";
    case model::Screen::Kind::Queue:
        return "queue";
    case model::Screen::Kind::History:
        return "history";
    case model::Screen::Kind::Settings:
        return "settings";
    case model::Screen::Kind::Watch:
    case model::Screen::Kind::Channel:
    case model::Screen::Kind::Playlist:
    case model::Screen::Kind::Search:
        return std::nullopt;
    }
    return std::nullopt;
}

orvo_ui::widget::Scrollable page_for(const PageRequest& request)
{
    const auto& theme = request.theme;
    const auto& library = request.library;
    const auto& intents = request.intents;
    const auto& images = request.images;
    const std::string& text = library.screen.text;
    const widgets::LazyGridRoom room {request.grid_window, request.content_width, request.viewport_height};
    switch (library.screen.kind) {
    case model::Screen::Kind::Home:
        return home(library, theme, intents, images, room);
    case model::Screen::Kind::Trending:
        return trending(library, theme, intents, images, room);
    case model::Screen::Kind::Subscriptions:
        return subscriptions(library, theme, intents, images, room);
    case model::Screen::Kind::Queue:
        return queue(library, theme, intents, images, request.content_width);
    case model::Screen::Kind::Watch:
        return watch(WatchRequest {library, theme, intents, images, text, request.player, request.content_width,
            request.viewport_height, request.playable});
    case model::Screen::Kind::Channel:
        return channel(library, theme, intents, images, text);
    case model::Screen::Kind::Playlist:
        return playlist(library, theme, intents, images, text);
    case model::Screen::Kind::Search:
        return search(library, theme, intents, images, text);
    case model::Screen::Kind::History:
        return history(library, theme, intents, images);
    case model::Screen::Kind::Settings:
        return settings(SettingsRequest {library, theme, intents, request.device_sync.status(),
            request.device_sync.invite(), unix_seconds_now()});
    }
    return home(library, theme, intents, images);
}

Flex nav_item(const orvo_ui::theme::Theme& theme, Icon icon, std::string_view label, const model::Screen& route,
    bool selected, bool expanded)
{
    const auto [fill, on_fill] = ui::with_contrast_color(theme.accent);
    const auto ink = selected ? on_fill : theme.text_secondary;
    auto entry = expanded ? Flex::row().with_padding_each(14.0f, 12.0f, 14.0f, 12.0f).with_gap(12.0f)
                                .with_child(orvo_ui::widget::IconWidget(icon, 21.0f).with_color(ink))
                                .with_child(widgets::text_colored(label, 14.0f, ink))
                          : Flex::column()
                                .with_cross_align(widgets::CrossAlign::Center)
                                .with_main_align(widgets::MainAlign::Center)
                                .with_padding_each(4.0f, 8.0f, 4.0f, 8.0f)
                                .with_gap(4.0f)
                                .with_child(orvo_ui::widget::IconWidget(icon, 21.0f).with_color(ink))
                                .with_child(widgets::text_colored(label, 11.0f, ink));
    entry = std::move(entry).with_id("nav_" + lower(label)).with_label(std::string(label)).with_width(SizeSpec::full());
    widgets::SurfaceStyle surface;
    surface.radius = theme.large_radius;
    if (selected) {
        surface.fill = fill;
    }
    entry = std::move(entry).with_surface(surface);
    if (auto binding = registry::navigation_binding(route)) {
        entry = std::move(entry).with_control(orvo_ui::control::ControlSpec {
            binding->address.resource, binding->address.action, binding->spec.title, binding->arguments});
    }
    return entry;
}

Flex sidebar(const model::Library& library, const orvo_ui::theme::Theme& theme, float rail_width)
{
    const bool expanded = rail_width > kCollapsedRail;
    const auto current = rail_key(library.screen);
    widgets::SurfaceStyle brand;
    brand.fill = theme.brand;
    brand.radius = theme.control_radius;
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
    column = std::move(column).with_child(fixed_box(1.0f, 6.0f));
    const RailEntry entries[] = {
        {Icon::Home, "Home", model::Screen::home()},
        {Icon::Trending, "Trending", model::Screen::trending()},
        {Icon::Subscriptions, "Subs", model::Screen::subscriptions()},
        {Icon::Queue, "Queue", model::Screen::queue()},
        {Icon::History, "History", model::Screen::history()},
    };
    for (const auto& entry : entries) {
        column = std::move(column).with_child(
            nav_item(theme, entry.icon, entry.label, entry.route, current == rail_key(entry.route), expanded));
    }
    column = std::move(column).with_child(spacer());
    const auto settings = model::Screen::settings();
    return std::move(column).with_child(
        nav_item(theme, Icon::Settings, "Settings", settings, current == rail_key(settings), expanded));
}

Flex top_bar(const model::Library& library, const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& intents,
    bool can_go_back, const orvo_ui::local_state::SharedTextState& search_text, bool compact_search)
{
    widgets::SurfaceStyle hover;
    hover.fill = theme.control;
    hover.radius = theme.control_radius;

    auto toggle = Flex::row()
                      .with_id("nav_toggle")
                      .with_label("Show or hide navigation")
                      .with_width(SizeSpec::length(theme.control_size))
                      .with_height(SizeSpec::length(theme.control_size))
                      .with_main_align(widgets::MainAlign::Center)
                      .with_hover_surface(hover)
                      .with_child(orvo_ui::widget::IconWidget(Icon::Menu, theme.icon_size));
    if (auto binding = registry::toggle_sidebar_binding()) {
        toggle = std::move(toggle).with_control(orvo_ui::control::ControlSpec {
            binding->address.resource, binding->address.action, binding->spec.title, binding->arguments});
    } else {
        toggle = std::move(toggle).with_click_action(intents, widgets::UiIntent {widgets::UiIntent::ToggleSidebar {}});
    }

    auto bar = Flex::row()
                   .with_width(SizeSpec::full())
                   .with_height(SizeSpec::length(66.0f))
                   .with_shrink(0.0f)
                   .with_padding_each(20.0f, 0.0f, 20.0f, 0.0f)
                   .with_gap(theme.bar_spacing)
                   .with_cross_align(widgets::CrossAlign::Center)
                   .with_surface(chrome_surface(theme))
                   .with_child(std::move(toggle));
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
        const widgets::UiIntent open {widgets::UiIntent::OpenPalette {}};
        bar = std::move(bar).with_child(icon_button(theme, intents, Icon::Search, open)
                .with_id("compact_search")
                .with_label(std::string(widgets::intent_title(open))));
    } else {
        widgets::SurfaceStyle field;
        field.fill = theme.field;
        field.radius = theme.control_radius;
        bar = std::move(bar).with_child(
            Flex::row()
                .with_grow(1.0f)
                .with_max_width(560.0f)
                .with_height(SizeSpec::length(42.0f))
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
    bar = std::move(bar).with_child(spacer());

    auto status = Flex::row().with_gap(theme.spacing).with_cross_align(widgets::CrossAlign::Center);
    if (!library.live && !compact_search) {
        const bool connecting = library.connection.find("connect") != std::string::npos;
        const auto ink = connecting ? theme.pending : theme.text_secondary;
        widgets::SurfaceStyle chip;
        chip.fill = theme.field;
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
                .with_child(widgets::text_colored(connecting ? "Connecting…" : "Offline", 12.0f, ink)));
    }
    return std::move(bar).with_child(std::move(status)).with_child(small_avatar("You"));
}

} // namespace screens
