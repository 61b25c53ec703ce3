#pragma once

#include "orvo/ui/input/event.hpp"

#include <SDL.h>

#include <optional>

namespace orvo_ui::launch {

// The interface's event for an SDL input event, or none for events that are not input.
// `scale` turns window coordinates into device pixels.
std::optional<input::Event> translate_sdl_event(const SDL_Event& event, double scale);

// The interface's key for an SDL key: a named key, or the character of a printable key
// (upper case with Shift). None for keys the interface has no use for.
std::optional<input::Key> translate_sdl_key(SDL_Keycode key, bool shift);

} // namespace orvo_ui::launch
