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

namespace {

struct ToneLook {
    orvo_ui::icon::Icon icon;
    orvo_ui::color::Color ink;
};

// A failure is marked with a warning in the failure colour, a done thing with a check in the
// success colour, information with a quiet i: the three never look alike.
ToneLook tone_look(model::NoticeTone tone, const orvo_ui::theme::Theme& theme)
{
    switch (tone) {
    case model::NoticeTone::Problem:
        return {orvo_ui::icon::Icon::Warning, theme.danger};
    case model::NoticeTone::Done:
        return {orvo_ui::icon::Icon::Check, theme.success};
    case model::NoticeTone::Info:
        break;
    }
    return {orvo_ui::icon::Icon::Info, theme.text_secondary};
}

// The widest a toast grows; side by side when the page is wide enough for two.
constexpr float kToastWidth = 520.0f;

} // namespace

std::optional<Flex> notice_toasts(const model::Library& library, const orvo_ui::theme::Theme& theme,
    const widgets::IntentQueue& intents, double column_width)
{
    if (library.notices.empty()) {
        return std::nullopt;
    }
    widgets::SurfaceStyle hover;
    hover.fill = theme.control;
    hover.radius = theme.control_radius;
    Flex stack = Flex::row()
                     .with_id("notices")
                     .with_width(SizeSpec::full())
                     .with_wrap(true)
                     .with_gap(8.0f)
                     .with_main_align(MainAlign::Start)
                     .with_cross_align(CrossAlign::Stretch);
    const std::size_t room = column_width < kNarrowNoticeWidth ? kShownNoticesWhenNarrow : kShownNotices;
    const std::size_t count = std::min(library.notices.size(), room);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& text = library.notices[i];
        const model::NoticeTone tone = library.notice_tone(text);
        const ToneLook look = tone_look(tone, theme);
        widgets::SurfaceStyle toast;
        toast.fill = orvo_ui::chrome::shell::panel_ground(theme);
        toast.border = widgets::SurfaceStyle::Border {
            1.0, tone == model::NoticeTone::Problem ? look.ink : orvo_ui::chrome::shell::panel_border(theme)};
        toast.radius = theme.control_radius;
        stack = std::move(stack).with_child(
            Flex::row()
                .with_id(fmt::format("notice_{}", i))
                .with_width(SizeSpec::length(kToastWidth))
                .with_min_width(0.0f)
                .with_shrink(1.0f)
                .with_padding_each(12.0f, 6.0f, 6.0f, 6.0f)
                .with_gap(10.0f)
                .with_cross_align(CrossAlign::Center)
                .with_surface(toast)
                .with_child(orvo_ui::widget::IconWidget(look.icon, 16.0f).with_color(look.ink))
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
    // (it scrolls in the room left), and nothing on it moves. It spans the page's column
    // alone, so the rail beside it keeps its height.
    auto region = Flex::column()
                      .with_id("notice_region")
                      .with_width(SizeSpec::full())
                      .with_shrink(0.0f)
                      .with_padding_each(12.0f, 8.0f, 12.0f, 10.0f)
                      .with_gap(4.0f)
                      .with_cross_align(CrossAlign::Stretch)
                      .with_child(std::move(stack));
    if (library.notices.size() > count) {
        region = std::move(region).with_child(widgets::text_colored(
            fmt::format("{} more", library.notices.size() - count), 12.0f, theme.text_secondary)
                                                  .with_id("notices_more"));
    }
    return region;
}

} // namespace screens
