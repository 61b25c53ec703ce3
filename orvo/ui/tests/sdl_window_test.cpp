// The window shows exactly the frame the scene renders to, frame after frame, on SDL's
// in-memory display, whether or not its pixels were filled ahead of the first frame.
#include "orvo/ui/launch/sdl_window.hpp"
#include "orvo/ui/scene/render_target.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

using namespace orvo_ui;

scene::Scene frame_with(const Rect& box, const color::Color& fill)
{
    scene::Scene scene;
    scene.fill_rounded_rect(box, 6.0, fill);
    scene.draw_text(
        "Lume", text::TextStyle {.size = 13.0f}, {box.x0 + 4.0, box.y0 + 4.0}, color::Color::white());
    return scene;
}

// Pixels of the window that differ from the frame rendered off screen over the background.
int pixels_unlike(
    SDL_Surface* shown, const scene::Scene& frame, text::TextRenderer& text, const color::Color& background)
{
    auto expected = scene::RenderTarget::offscreen(shown->w, shown->h);
    if (!expected) {
        ADD_FAILURE() << expected.error().message;
        return -1;
    }
    expected->clear(background);
    scene::CairoRenderer renderer(text);
    renderer.render(frame, expected->context());
    auto image = expected->snapshot();
    if (!image) {
        ADD_FAILURE() << image.error().message;
        return -1;
    }
    cairo_surface_t* want = image->surface();
    const unsigned char* want_pixels = cairo_image_surface_get_data(want);
    const int want_stride = cairo_image_surface_get_stride(want);

    if (SDL_LockSurface(shown) != 0) {
        ADD_FAILURE() << SDL_GetError();
        return -1;
    }
    int wrong = 0;
    for (int y = 0; y < shown->h; ++y) {
        for (int x = 0; x < shown->w; ++x) {
            std::uint32_t got = 0;
            std::uint32_t wanted = 0;
            std::memcpy(&got, static_cast<const unsigned char*>(shown->pixels) + y * shown->pitch + x * 4, 4);
            std::memcpy(&wanted, want_pixels + y * want_stride + x * 4, 4);
            std::uint8_t r = 0;
            std::uint8_t g = 0;
            std::uint8_t b = 0;
            SDL_GetRGB(got, shown->format, &r, &g, &b);
            const std::uint32_t rgb = (std::uint32_t {r} << 16) | (std::uint32_t {g} << 8) | b;
            wrong += rgb != (wanted & 0xffffffu) ? 1 : 0;
        }
    }
    SDL_UnlockSurface(shown);
    return wrong;
}

// How the window's pixels were prepared before the first frame.
enum class Before { Nothing, FillInBackground, FillInOtherColour, FillThenResize };

TEST(SdlWindow, ShowsEachFrameAsRenderedOffScreen)
{
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const color::Color background {0.1f, 0.2f, 0.3f, 1.0f};
    for (const Before before :
        {Before::Nothing, Before::FillInBackground, Before::FillInOtherColour, Before::FillThenResize}) {
        SCOPED_TRACE(static_cast<int>(before));
        auto window = launch::SdlWindow::open("frames", launch::WindowSize {400, 300});
        ASSERT_TRUE(window.has_value());
        SDL_Window* sdl_window = SDL_GetWindowFromID(window->id());
        if (before != Before::Nothing) {
            window->start_background_fill(
                before == Before::FillInOtherColour ? color::Color {0.8f, 0.7f, 0.1f, 1.0f} : background);
        }
        if (before == Before::FillThenResize) {
            // The pixels the fill paints are given up for larger ones before the first frame.
            SDL_SetWindowSize(sdl_window, 480, 360);
            ASSERT_TRUE(window->refresh_size());
        }
        text::TextRenderer text;
        // The second frame covers other pixels than the first: what the first drew must
        // not show through.
        const scene::Scene frames[] = {frame_with({4, 4, 60, 40}, {0.9f, 0.1f, 0.1f, 1.0f}),
            frame_with({30, 20, 92, 60}, {0.1f, 0.1f, 0.9f, 0.6f})};
        for (const scene::Scene& frame : frames) {
            ASSERT_TRUE(window->present(frame, text, background).has_value());
            SDL_Surface* shown = SDL_GetWindowSurface(sdl_window);
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->w, before == Before::FillThenResize ? 480 : 400);
            EXPECT_EQ(pixels_unlike(shown, frame, text, background), 0)
                << "pixels that differ from the frame rendered off screen";
        }
    }
    SDL_Quit();
}

// A frame that changed a small part draws and sends only that part: the rest of the window
// keeps the last frame's pixels, and the whole shows the new frame as if drawn anew as long
// as nothing outside the part changed.
TEST(SdlWindow, DrawsOnlyThePartAFrameChanged)
{
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const color::Color background {0.1f, 0.2f, 0.3f, 1.0f};
    auto window = launch::SdlWindow::open("parts", launch::WindowSize {400, 300});
    ASSERT_TRUE(window.has_value());
    SDL_Window* sdl_window = SDL_GetWindowFromID(window->id());
    text::TextRenderer text;
    const Rect card {20, 20, 200, 120};
    const Rect ring {250, 150, 300, 200};
    auto scene_with_ring = [&](const color::Color& ink) {
        scene::Scene scene = frame_with(card, {0.9f, 0.1f, 0.1f, 1.0f});
        scene.fill_circle({275, 175}, 20.0, scene::Paint(ink));
        return scene;
    };
    const scene::Scene first = scene_with_ring({1, 1, 1, 1});
    const scene::Scene second = scene_with_ring({0.2f, 0.9f, 0.2f, 1.0f});
    ASSERT_TRUE(window->present(first, text, background, ring).has_value())
        << "a first frame is drawn whole whatever it is told";
    SDL_Surface* shown = SDL_GetWindowSurface(sdl_window);
    EXPECT_EQ(pixels_unlike(shown, first, text, background), 0);
    ASSERT_TRUE(window->present(second, text, background, ring).has_value());
    EXPECT_EQ(pixels_unlike(shown, second, text, background), 0);

    // Told only of the ring while the card moved, the window keeps the card where it was.
    scene::Scene moved = frame_with(card.translated(0, 40), {0.9f, 0.1f, 0.1f, 1.0f});
    moved.fill_circle({275, 175}, 20.0, scene::Paint(color::Color {1, 1, 1, 1}));
    ASSERT_TRUE(window->present(moved, text, background, ring).has_value());
    EXPECT_GT(pixels_unlike(shown, moved, text, background), 0);
    EXPECT_EQ(pixels_unlike(shown, first, text, background), 0);
    SDL_Quit();
}

} // namespace
