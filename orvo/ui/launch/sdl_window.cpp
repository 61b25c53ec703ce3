/*
 * Wraps an SDL window and shows frames of a scene in it, drawn with Cairo. Drawing goes straight
 * into the window surface when its format is xRGB32, and otherwise into an RGB888 buffer that is
 * then blitted across. Only the damaged rectangle is redrawn, and only when the canvas still holds
 * the last frame shown. start_background_fill can clear a fresh surface on a worker thread before
 * the first present, which waits for it and then either uses it or clears again. The class also
 * keeps track of the pixel size and scale, the system cursor and SDL's text-input state.
 */
#include "orvo/ui/launch/sdl_window.hpp"

#include "orvo/runtime/named_thread.hpp"
#include "orvo/ui/scene/cairo_renderer.hpp"
#include "orvo/ui/scene/render_target.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace orvo_ui::launch {

namespace {

// Shapes not listed here fall back to the plain arrow.
SDL_SystemCursor system_cursor(widget::CursorShape shape)
{
    using widget::CursorShape;
    switch (shape) {
    case CursorShape::Pointer:
        return SDL_SYSTEM_CURSOR_HAND;
    case CursorShape::Text:
    case CursorShape::VerticalText:
        return SDL_SYSTEM_CURSOR_IBEAM;
    case CursorShape::Wait:
        return SDL_SYSTEM_CURSOR_WAIT;
    case CursorShape::Progress:
        return SDL_SYSTEM_CURSOR_WAITARROW;
    case CursorShape::Crosshair:
    case CursorShape::Cell:
        return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case CursorShape::Move:
        return SDL_SYSTEM_CURSOR_SIZEALL;
    case CursorShape::NoDrop:
    case CursorShape::NotAllowed:
        return SDL_SYSTEM_CURSOR_NO;
    default:
        break;
    }
    return SDL_SYSTEM_CURSOR_ARROW;
}

// Cairo's xRGB32 is the window's own format on the usual X11 visual: the scene is then
// drawn straight into the window's pixels, with no buffer to fill and copy.
bool draws_directly(const SDL_Surface& target)
{
    // A surface that must be locked cannot have its pixels written at any time, so it is drawn
    // through the buffer instead.
    return target.format->format == SDL_PIXELFORMAT_RGB888 && !SDL_MUSTLOCK(&target);
}

// Maps the pages of fresh pixel memory in one call rather than a page fault per page,
// which costs half as much; harmless where the kernel cannot (before Linux 5.14).
void populate_pages(void* pixels, std::size_t bytes)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // The start is rounded down to a page boundary because madvise needs an aligned address. Its
    // failure is ignored.
    const auto begin = reinterpret_cast<std::uintptr_t>(pixels) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(pixels) + bytes;
    static_cast<void>(madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE));
}

LaunchError window_error(const char* what)
{
    // The message is what failed, followed by SDL's own text for the last error.
    return LaunchError {LaunchError::Kind::Window, fmt::format("{}: {}", what, SDL_GetError())};
}

} // namespace

std::expected<SdlWindow, LaunchError> SdlWindow::open(const std::string& title, WindowSize size)
{
    SdlWindow window;
    window.window_.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        size.width, size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window.window_) {
        return std::unexpected(window_error("cannot create the window"));
    }
    SDL_SetWindowMinimumSize(window.window_.get(), 320, 240);
    window.title_ = title;
    // measure sets the pixel size and scale before the window is first used.
    window.measure();
    return window;
}

void SdlWindow::raise()
{
    SDL_RaiseWindow(window_.get());
}

void SdlWindow::set_title(const std::string& title)
{
    if (title == title_) {
        return;
    }
    title_ = title;
    SDL_SetWindowTitle(window_.get(), title_.c_str());
}

void SdlWindow::measure()
{
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_.get(), &w, &h);
    SDL_GetWindowSizeInPixels(window_.get(), &pixel_width_, &pixel_height_);
    // The scale is device pixels per window point. An 800-point window 1600 pixels wide gives 2.0,
    // and a zero width on either side falls back to 1.0.
    scale_ = w > 0 && pixel_width_ > 0 ? static_cast<double>(pixel_width_) / w : 1.0;
}

bool SdlWindow::refresh_size()
{
    const int old_w = pixel_width_;
    const int old_h = pixel_height_;
    measure();
    // This is true only when the size in device pixels changed.
    return old_w != pixel_width_ || old_h != pixel_height_;
}

std::expected<void, LaunchError> SdlWindow::present(const scene::Scene& scene, text::TextRenderer& text,
    const color::Color& background, const std::optional<Rect>& damage)
{
    // A resize may replace the pixels the fill is painting: it ends before SDL is asked.
    if (fill_) {
        fill_->wait();
    }
    SDL_Surface* target = SDL_GetWindowSurface(window_.get());
    if (target == nullptr) {
        return std::unexpected(window_error("cannot get the window surface"));
    }
    const bool direct = draws_directly(*target);
    SDL_Surface* canvas = target;
    if (direct) {
        buffer_.reset();
    } else {
        // The buffer is made again whenever the surface size changes, which loses its old
        // contents.
        if (!buffer_ || buffer_->w != target->w || buffer_->h != target->h) {
            buffer_.reset(
                SDL_CreateRGBSurfaceWithFormat(0, target->w, target->h, 32, SDL_PIXELFORMAT_RGB888));
            if (!buffer_) {
                return std::unexpected(window_error("cannot create the frame buffer"));
            }
        }
        canvas = buffer_.get();
    }
    auto render = scene::RenderTarget::for_pixels(canvas->pixels, canvas->w, canvas->h, canvas->pitch);
    if (!render) {
        return std::unexpected(LaunchError {LaunchError::Kind::Window, render.error().message});
    }
    // The part drawn, in whole device pixels: the pixels outside it are the last frame's, which
    // a surface just made (or a buffer made again) does not hold.
    SDL_Rect part {0, 0, target->w, target->h};
    const bool holds_last
        = shown_.pixels == canvas->pixels && shown_.width == canvas->w && shown_.height == canvas->h;
    // A pending fill forces a full frame, because the fill has overwritten the whole surface.
    if (damage && holds_last && !fill_) {
        // Damage is in window points and is widened to whole pixels, then clamped to the surface.
        // With scale 2, x0 10.3 gives 20 and x1 50.1 gives 101. If the clamped rectangle is empty,
        // the whole frame is drawn.
        const int x0 = std::max(static_cast<int>(std::floor(damage->x0 * scale_)), 0);
        const int y0 = std::max(static_cast<int>(std::floor(damage->y0 * scale_)), 0);
        const int x1 = std::min(static_cast<int>(std::ceil(damage->x1 * scale_)), target->w);
        const int y1 = std::min(static_cast<int>(std::ceil(damage->y1 * scale_)), target->h);
        if (x1 > x0 && y1 > y0) {
            part = SDL_Rect {x0, y0, x1 - x0, y1 - y0};
        }
    }
    const bool whole = part.w == target->w && part.h == target->h;
    if (!whole) {
        cairo_rectangle(render->context(), part.x, part.y, part.w, part.h);
        // The clip keeps both the clear and the scene render inside the part, so pixels outside it
        // keep the last frame.
        cairo_clip(render->context());
        render->clear(background);
    } else if (!(direct && take_background_fill(*target, background))) {
        render->clear(background);
    }
    // The renderer keeps gradient fills and scaled pictures between frames, so it lives as
    // long as the window (and the text renderer it was made for).
    if (!renderer_ || renderer_text_ != &text) {
        // The renderer is made again if a different text renderer is passed in, because it was
        // built for the old one.
        renderer_ = std::make_unique<scene::CairoRenderer>(text);
        renderer_text_ = &text;
    }
    renderer_->render(scene, render->context());
    // Cairo's drawing is flushed into the pixel memory before SDL reads or blits it.
    cairo_surface_flush(cairo_get_target(render->context()));
    if (!direct) {
        SDL_Rect copied = part;
        if (SDL_BlitSurface(buffer_.get(), &part, target, &copied) != 0) {
            return std::unexpected(window_error("cannot copy the frame"));
        }
    }
    const int sent = whole ? SDL_UpdateWindowSurface(window_.get())
                           : SDL_UpdateWindowSurfaceRects(window_.get(), &part, 1);
    if (sent != 0) {
        return std::unexpected(window_error("cannot show the frame"));
    }
    // The canvas is recorded only after a successful show, so the next present can tell whether it
    // still holds this frame.
    shown_ = Shown {canvas->pixels, canvas->w, canvas->h};
    return {};
}

void SdlWindow::start_background_fill(const color::Color& background)
{
    SDL_Surface* target = SDL_GetWindowSurface(window_.get());
    // There is nothing to fill if the surface is drawn through a buffer, and a second fill is
    // never started while one exists.
    if (target == nullptr || !draws_directly(*target) || fill_) {
        return;
    }
    auto fill = std::make_unique<BackgroundFill>();
    fill->pixels = target->pixels;
    fill->width = target->w;
    fill->height = target->h;
    fill->pitch = target->pitch;
    fill->color = background;
    // The same clear the present would make, so the pixels come out the same.
    auto thread = orvo::spawn_named("orvo-fill", [fill = fill.get()] {
        populate_pages(
            fill->pixels, static_cast<std::size_t>(fill->pitch) * static_cast<std::size_t>(fill->height));
        if (auto render
            = scene::RenderTarget::for_pixels(fill->pixels, fill->width, fill->height, fill->pitch)) {
            render->clear(fill->color);
            cairo_surface_flush(cairo_get_target(render->context()));
            // painted stays false if no render target could be made, so the present then clears
            // the pixels itself.
            fill->painted = true;
        }
    });
    if (!thread) {
        return; // the first present clears the pixels itself
    }
    fill->thread = std::move(*thread);
    fill_ = std::move(fill);
}

bool SdlWindow::take_background_fill(const SDL_Surface& target, const color::Color& background)
{
    // The fill is taken out of fill_ whatever the result, so it is used at most once.
    const auto fill = std::move(fill_);
    if (!fill) {
        return false;
    }
    fill->wait();
    return fill->painted && fill->pixels == target.pixels && fill->width == target.w
        && fill->height == target.h && fill->pitch == target.pitch && fill->color == background;
}

void SdlWindow::set_cursor(widget::CursorShape shape)
{
    const SDL_SystemCursor wanted = system_cursor(shape);
    if (wanted == cursor_) {
        return;
    }
    // System cursors are created once per kind and kept in cursors_, indexed by the SDL cursor
    // enum.
    auto& cursor = cursors_[static_cast<std::size_t>(wanted)];
    if (!cursor) {
        cursor.reset(SDL_CreateSystemCursor(wanted));
    }
    // If creation fails, the cursor stays as it is and cursor_ is unchanged, so a later call tries
    // again.
    if (cursor) {
        SDL_SetCursor(cursor.get());
        cursor_ = wanted;
    }
}

void SdlWindow::set_text_input(const std::optional<Rect>& caret)
{
    // No caret means no text field has focus: SDL text input is stopped and the remembered caret
    // forgotten, so the next caret is sent again.
    if (!caret) {
        if (text_input_active_) {
            SDL_StopTextInput();
            text_input_active_ = false;
        }
        text_input_.reset();
        return;
    }
    if (!text_input_active_) {
        SDL_StartTextInput();
        text_input_active_ = true;
    }
    // SDL is told of the caret only when it moves.
    if (caret != text_input_) {
        text_input_ = caret;
        // Layout pixels are window coordinates: the scale is pixels per window point.
        SDL_Rect rect {static_cast<int>(std::lround(caret->x0)), static_cast<int>(std::lround(caret->y0)),
            std::max(1, static_cast<int>(std::lround(caret->width()))),
            std::max(1, static_cast<int>(std::lround(caret->height())))};
        // Width and height are at least one pixel, so a zero-width caret still gives the input
        // method a rectangle.
        SDL_SetTextInputRect(&rect);
    }
}

} // namespace orvo_ui::launch
