#include "screens/notices.hpp"

#include "orvo/ui/chrome/shell.hpp"
#include "orvo/ui/icon/icon.hpp"
#include "orvo/ui/widget/icon_widget.hpp"
#include "screens/blocks.hpp"
#include "widgets/text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace screens {

using widgets::CrossAlign;
using widgets::Flex;
using widgets::MainAlign;
using widgets::SizeSpec;

std::optional<Flex> notice_toasts(
    const model::Library& library, const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& intents)
{
    if (library.notices.empty()) {
        return std::nullopt;
    }
    widgets::SurfaceStyle toast;
    toast.fill = orvo_ui::chrome::shell::panel_ground(theme);
    toast.border = widgets::SurfaceStyle::Border {1.0, orvo_ui::chrome::shell::panel_border(theme)};
    toast.radius = theme.control_radius;
    widgets::SurfaceStyle hover;
    hover.fill = theme.control;
    hover.radius = theme.control_radius;
    Flex stack = Flex::column()
                     .with_id("notices")
                     .with_width(SizeSpec::percent(0.92f))
                     .with_max_width(520.0f)
                     .with_gap(8.0f)
                     .with_cross_align(CrossAlign::Stretch);
    const std::size_t count = std::min(library.notices.size(), kShownNotices);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& text = library.notices[i];
        stack = std::move(stack).with_child(
            Flex::row()
                .with_id(fmt::format("notice_{}", i))
                .with_padding_each(14.0f, 6.0f, 6.0f, 6.0f)
                .with_gap(10.0f)
                .with_cross_align(CrossAlign::Center)
                .with_surface(toast)
                .with_child(
                    orvo_ui::widget::IconWidget(orvo_ui::icon::Icon::Info, 14.0f).with_color(theme.brand))
                .with_child(shrinkable(widgets::text(text, 13.0f)).with_grow(1.0f))
                .with_child(Flex::row()
                                .with_id(fmt::format("notice_dismiss_{}", i))
                                .with_width(SizeSpec::length(28.0f))
                                .with_height(SizeSpec::length(28.0f))
                                .with_shrink(0.0f)
                                .with_main_align(MainAlign::Center)
                                .with_hover_surface(hover)
                                .with_click_action(
                                    intents, widgets::UiIntent {widgets::UiIntent::DismissNotice {text}})
                                .with_label("Dismiss notice")
                                .with_child(orvo_ui::widget::IconWidget(orvo_ui::icon::Icon::Close, 14.0f)
                                                .with_color(theme.text_secondary))));
    }
    // A strip below the page rather than over it: the page keeps every control in sight
    // (it scrolls in the room left), and nothing on it moves.
    return Flex::column()
        .with_id("notice_region")
        .with_width(SizeSpec::full())
        .with_shrink(0.0f)
        .with_padding_each(0.0f, 8.0f, 0.0f, 10.0f)
        .with_cross_align(CrossAlign::Center)
        .with_child(std::move(stack));
}

} // namespace screens
