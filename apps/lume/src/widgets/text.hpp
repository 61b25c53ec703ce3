#pragma once

#include "orvo/ui/color/color.hpp"
#include "orvo/ui/widget/text.hpp"

#include <string>
#include <string_view>

namespace widgets {

// A text of the font size in the text widget's default colour (the theme's primary text).
[[nodiscard]] orvo_ui::widget::Text text(std::string_view text, float size);
[[nodiscard]] orvo_ui::widget::Text text(const std::string& text, float size);
[[nodiscard]] orvo_ui::widget::Text text(std::string&& text, float size);
[[nodiscard]] inline orvo_ui::widget::Text text(const char* text, float size)
{
    return widgets::text(std::string_view(text), size);
}

// The same with an explicit colour.
[[nodiscard]] orvo_ui::widget::Text text_colored(
    std::string_view text, float size, const orvo_ui::color::Color& color);
[[nodiscard]] orvo_ui::widget::Text text_colored(
    const std::string& text, float size, const orvo_ui::color::Color& color);
[[nodiscard]] orvo_ui::widget::Text text_colored(
    std::string&& text, float size, const orvo_ui::color::Color& color);
[[nodiscard]] inline orvo_ui::widget::Text text_colored(
    const char* text, float size, const orvo_ui::color::Color& color)
{
    return text_colored(std::string_view(text), size, color);
}

} // namespace widgets
