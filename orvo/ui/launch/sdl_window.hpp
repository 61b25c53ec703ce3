#pragma once

#include "orvo/ui/color/color.hpp"
#include "orvo/ui/launch/launch_args.hpp"
#include "orvo/ui/launch/launch_error.hpp"
#include "orvo/ui/scene/cairo_renderer.hpp"
#include "orvo/ui/scene/scene.hpp"
#include "orvo/ui/text/text_renderer.hpp"
#include "orvo/ui/widget/cursor_shape.hpp"

#include <SDL.h>

#include <array>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace orvo_ui::launch {

// A resizable window whose pixels are drawn in software: scenes are rendered with Cairo
// into the window surface, or into a buffer copied to it when the surface is in another
// format. Owns the SDL window, the buffer and
// the cursors. UI thread only; SDL's video subsystem must stay up while it lives.
class SdlWindow {
public:
    // The size is in layout pixels; on a high-density display the window has more pixels.
    [[nodiscard]] static std::expected<SdlWindow, LaunchError> open(
        const std::string& title, WindowSize size);

    // Device pixels per layout pixel.
    double scale() const { return scale_; }
    // The drawable size in layout pixels.
    double width() const { return pixel_width_ / scale_; }
    double height() const { return pixel_height_ / scale_; }
    Uint32 id() const { return SDL_GetWindowID(window_.get()); }
    SDL_Window* sdl_window() const { return window_.get(); }

    // Takes the window's new size after a resize; answers whether it changed.
    bool refresh_size();
    // Paints the window's pixels with the background on a thread of its own while the
    // first frame is laid out, so that the first present draws onto them at once. A new
    // window's pixels are fresh memory whose first touch costs a page fault per page:
    // tens of milliseconds for a large window, on the way to the first frame otherwise.
    // Does nothing when the window is drawn through a buffer or is filled already.
    void start_background_fill(const color::Color& background);
    // Renders the scene over the background and shows it; with `damage` (layout pixels) only
    // that part of the window is drawn and sent, the rest keeps the last frame's pixels.
    [[nodiscard]] std::expected<void, LaunchError> present(const scene::Scene& scene,
        text::TextRenderer& text, const color::Color& background, const std::optional<Rect>& damage = {});
    void set_cursor(widget::CursorShape shape);
    // The title the window manager shows; unchanged titles are not sent again.
    void set_title(const std::string& title);
    // Brings the window to the front and asks for input focus.
    void raise();
    // Starts text input with the candidate window at the rectangle (layout pixels), or
    // stops it.
    void set_text_input(const std::optional<Rect>& caret);

private:
    struct WindowDeleter {
        void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    };
    struct SurfaceDeleter {
        void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    };
    struct CursorDeleter {
        void operator()(SDL_Cursor* c) const { SDL_FreeCursor(c); }
    };

    // The background fill under way: the pixels it paints and whether it managed to. Its
    // thread is joined before the window goes (declared after it, so destroyed first).
    struct BackgroundFill {
        ~BackgroundFill() { wait(); }
        void wait()
        {
            if (thread.joinable()) {
                thread.join();
            }
        }

        std::thread thread;
        void* pixels = nullptr;
        int width = 0;
        int height = 0;
        int pitch = 0;
        color::Color color;
        bool painted = false; // written by the thread, read after it is joined
    };

    SdlWindow() = default;
    void measure();
    // Whether the fill painted exactly these pixels with this colour, once it has ended;
    // answers once.
    bool take_background_fill(const SDL_Surface& target, const color::Color& background);

    std::string title_;

    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    std::unique_ptr<SDL_Surface, SurfaceDeleter>
        buffer_; // xRGB32 pixels Cairo draws into, if not the window's
    std::unique_ptr<scene::CairoRenderer> renderer_;
    const text::TextRenderer* renderer_text_ = nullptr;
    std::array<std::unique_ptr<SDL_Cursor, CursorDeleter>, SDL_NUM_SYSTEM_CURSORS> cursors_;
    SDL_SystemCursor cursor_ = SDL_SYSTEM_CURSOR_ARROW;
    std::optional<Rect> text_input_;
    bool text_input_active_ = false;
    int pixel_width_ = 0;
    int pixel_height_ = 0;
    double scale_ = 1.0;
    std::unique_ptr<BackgroundFill> fill_;
    // The pixels the last present drew a whole frame into (or parts over one).
    struct Shown {
        void* pixels = nullptr;
        int width = 0;
        int height = 0;
    };
    Shown shown_;
};

} // namespace orvo_ui::launch
