#pragma once

#include <SDL.h>

#include <expected>
#include <string>
#include <string_view>

namespace orvo_ui::launch {

// Draws the SVG document at `size` pixels square and gives it to the window as its icon
// (on X11 the window's _NET_WM_ICON, which docks and task switchers show). Fails, changing
// nothing, when the document cannot be read or drawn. UI thread only.
[[nodiscard]] std::expected<void, std::string> set_window_icon(
    SDL_Window* window, std::string_view svg, int size);

} // namespace orvo_ui::launch
