/*
 * Reports each clipboard failure as a ClipboardError with a message; both calls refuse to run
 * until SDL's video subsystem is initialised.
 */
#include "orvo/ui/text_selection/clipboard.hpp"

#include <SDL.h>

#include <memory>

namespace orvo_ui::text_selection {

std::expected<void, ClipboardError> clipboard_copy(std::string_view text)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return std::unexpected(ClipboardError {"no window system for the clipboard"});
    }
    // SDL takes a NUL-terminated string and a string_view need not end in one, hence the copy.
    const std::string copy(text);
    if (SDL_SetClipboardText(copy.c_str()) != 0) {
        return std::unexpected(ClipboardError {SDL_GetError()});
    }
    return {};
}

std::expected<std::string, ClipboardError> clipboard_paste()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return std::unexpected(ClipboardError {"no window system for the clipboard"});
    }
    struct SdlFree {
        void operator()(char* p) const { SDL_free(p); }
    };
    // SDL_free releases the SDL-allocated text on every return path.
    const std::unique_ptr<char, SdlFree> text(SDL_GetClipboardText());
    if (!text) {
        return std::unexpected(ClipboardError {SDL_GetError()});
    }
    return std::string(text.get());
}

} // namespace orvo_ui::text_selection
