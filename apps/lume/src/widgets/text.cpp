/*
 * Builds text widgets of a given font size, optionally coloured, from views, copied strings or
 * moved strings; each overload constructs the widget directly, and the coloured ones chain
 * with_color.
 */
#include "widgets/text.hpp"

namespace widgets {

using orvo_ui::widget::Text;

Text text(std::string_view text, float size)
{
    // A view does not own its characters, so they are copied into a string.
    return Text(std::string(text), size);
}

Text text(const std::string& text, float size)
{
    return Text(text, size);
}

Text text(std::string&& text, float size)
{
    return Text(std::move(text), size);
}

Text text_colored(std::string_view text, float size, const orvo_ui::color::Color& color)
{
    return Text(std::string(text), size).with_color(color);
}

Text text_colored(const std::string& text, float size, const orvo_ui::color::Color& color)
{
    return Text(text, size).with_color(color);
}

Text text_colored(std::string&& text, float size, const orvo_ui::color::Color& color)
{
    return Text(std::move(text), size).with_color(color);
}

} // namespace widgets
