// Pictures painted aside by a few painter threads: whoever reads the pixels waits for the
// painting, from any thread and through any copy, or paints it when no painter has begun;
// a picture let go early ends cleanly; a page of pictures starts no thread per picture.
// The renderer such a painting uses draws text-free scenes as the UI thread's does.
#include "orvo/ui/scene/cairo_renderer.hpp"
#include "orvo/ui/scene/image.hpp"
#include "orvo/ui/scene/render_target.hpp"
#include "orvo/ui/scene/scene.hpp"
#include "orvo/ui/text/text_renderer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace orvo_ui;
using namespace std::chrono_literals;

// Paints the top-left 4 x 2 pixels opaque red, after a pause that leaves readers time to
// arrive before the paint does.
void paint_red_corner_late(cairo_surface_t* surface)
{
    std::this_thread::sleep_for(30ms);
    cairo_t* cr = cairo_create(surface);
    cairo_rectangle(cr, 0, 0, 4, 2);
    cairo_set_source_rgba(cr, 1.0, 0.0, 0.0, 1.0);
    cairo_fill(cr);
    cairo_destroy(cr);
}

TEST(ImagePaintedAside, EveryReaderWaitsForThePaintingAndSeesIt)
{
    auto image = scene::Image::painted_aside(8, 4, paint_red_corner_late);
    ASSERT_TRUE(image.has_value());
    // The size is known before the painting ends.
    EXPECT_EQ(image->width(), 8);
    EXPECT_EQ(image->height(), 4);

    // Copies read on other threads at the same time as the original.
    std::vector<std::uint32_t> seen(3);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        readers.emplace_back([copy = *image, &seen, i] { seen[i] = copy.rgba_at(1, 1); });
    }
    EXPECT_EQ(image->rgba_at(3, 1), 0xff0000ffu);
    EXPECT_EQ(image->rgba_at(7, 3), 0x00000000u) << "left transparent";
    for (std::thread& reader : readers) {
        reader.join();
    }
    for (const std::uint32_t pixel : seen) {
        EXPECT_EQ(pixel, 0xff0000ffu);
    }

    // A picture handed out through a scene: the renderer's read waits as well.
    scene::Scene scene;
    {
        auto late = scene::Image::painted_aside(8, 4, paint_red_corner_late);
        ASSERT_TRUE(late.has_value());
        scene.draw_image(*late, Rect {0, 0, 8, 4}, scene::ClipShape::rectangle(Rect {0, 0, 8, 4}));
    }
    auto target = scene::RenderTarget::offscreen(8, 4);
    ASSERT_TRUE(target.has_value());
    scene::CairoRenderer(1.0f).render(scene, target->context());
    auto shown = target->snapshot();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->rgba_at(2, 1), 0xff0000ffu);
}

TEST(ImagePaintedAside, APictureLetGoWhileItIsPaintedEndsCleanly)
{
    for (int round = 0; round < 3; ++round) {
        std::optional<scene::Image> image
            = scene::Image::painted_aside(64, 64, paint_red_corner_late).value();
        const scene::Image copy = *image;
        image.reset();
    }
    // Never read at all: the last copy goes at once.
    EXPECT_TRUE(scene::Image::painted_aside(32, 32, paint_red_corner_late).has_value());
    EXPECT_FALSE(scene::Image::painted_aside(0, 4, paint_red_corner_late).has_value());
}

// The threads named "orvo-picture" alive in this process.
int picture_threads()
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        count += name == "orvo-picture" ? 1 : 0;
    }
    return count;
}

TEST(ImagePaintedAside, APageOfPicturesIsPaintedByAFewThreads)
{
    std::atomic<int> painted = 0;
    std::vector<scene::Image> page;
    for (int i = 0; i < 40; ++i) {
        page.push_back(scene::Image::painted_aside(8, 4, [&painted](cairo_surface_t* surface) {
            paint_red_corner_late(surface);
            ++painted;
        }).value());
    }
    const int threads = picture_threads();
    EXPECT_GE(threads, 1);
    EXPECT_LE(threads, 4);
    for (const scene::Image& image : page) {
        EXPECT_EQ(image.rgba_at(0, 0), 0xff0000ffu);
    }
    EXPECT_EQ(painted.load(), 40) << "each picture painted once, by a painter or its reader";
    EXPECT_LE(picture_threads(), 4);
}

TEST(ImagePaintedAside, AReaderPaintsAPictureNoPainterHasBegunAndALetGoOneIsNeverPainted)
{
    // Keep every painter busy until released.
    std::atomic<bool> release = false;
    std::vector<scene::Image> blockers;
    for (int i = 0; i < 8; ++i) {
        blockers.push_back(scene::Image::painted_aside(4, 4, [&release](cairo_surface_t*) {
            while (!release) {
                std::this_thread::sleep_for(1ms);
            }
        }).value());
    }
    std::atomic<int> let_go_painted = 0;
    (void)scene::Image::painted_aside(4, 4, [&let_go_painted](cairo_surface_t*) {
        ++let_go_painted;
    }).value();

    // Read while the painters are all held: the reader paints it itself.
    auto waiting = scene::Image::painted_aside(8, 4, paint_red_corner_late).value();
    EXPECT_EQ(waiting.rgba_at(1, 1), 0xff0000ffu);

    release = true;
    for (const scene::Image& blocker : blockers) {
        (void)blocker.surface();
    }
    // Whatever the painters had queued behind the blockers is through by now.
    (void)scene::Image::painted_aside(4, 4, [](cairo_surface_t*) {}).value().surface();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(let_go_painted.load(), 0);
}

// A picture's pixels are the painting thread's to touch; once the last copy goes they are
// given back, also when the picture was drawn (the renderer's hold on it ends with it).
TEST(ImagePaintedAside, PicturesLetGoGiveTheirMemoryBack)
{
    const auto mapped_bytes = [] {
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            // Resident pages: every picture here is painted in full, while the painter
            // threads' heaps reserve address space they never touch.
            long size = 0;
            if (std::fscanf(statm, "%ld %ld", &size, &pages) != 2) {
                pages = 0;
            }
            std::fclose(statm);
        }
        return static_cast<std::size_t>(pages) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    };
    const auto fill = [](cairo_surface_t* surface) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgba(cr, 0.0, 0.5, 1.0, 1.0);
        cairo_paint(cr);
        cairo_destroy(cr);
    };
    auto target = scene::RenderTarget::offscreen(64, 36);
    ASSERT_TRUE(target.has_value());
    const std::size_t before = mapped_bytes();
    // 120 pictures of 640 x 360 hold some 110 MB between them.
    for (int round = 0; round < 120; ++round) {
        auto image = scene::Image::painted_aside(640, 360, fill);
        ASSERT_TRUE(image.has_value());
        scene::Scene scene;
        scene.draw_image(*image, Rect {0, 0, 64, 36}, scene::ClipShape::rectangle(Rect {0, 0, 64, 36}));
        scene::CairoRenderer(1.0f).render(scene, target->context());
        ASSERT_EQ(image->rgba_at(639, 359), 0x0080ffffu);
    }
    EXPECT_LT(mapped_bytes(), before + 64u * 1024u * 1024u);
}

// The text-free renderer draws what the UI thread's renderer of the same scale draws, and
// leaves text out.
TEST(CairoRendererWithoutText, DrawsShapesAsTheTextRenderersDoesAndLeavesTextOut)
{
    constexpr float kScale = 2.0f;
    text::TextRenderer text(kScale);
    const Rect box {0, 0, 40, 24};
    scene::Scene shapes;
    shapes.fill_rounded_rect(box, 0.0,
        scene::LinearGradient {{box.x0, box.y0}, {box.x1, box.y1}, color::Color {0.2f, 0.6f, 0.3f, 1.0f},
            color::Color {0.1f, 0.2f, 0.7f, 1.0f}});
    shapes.fill_circle(box.center(), 9.0, color::Color::black().with_alpha(0.4f));
    shapes.stroke_rounded_rect(box, 6.0, 1.0, color::Color::white().with_alpha(0.1f));
    scene::Scene with_text = shapes;
    with_text.draw_text("Ag", text::TextStyle {.size = 13.0f}, {4.0, 4.0}, color::Color::white());

    const auto render = [&](const scene::Scene& scene, scene::CairoRenderer renderer) {
        auto target = scene::RenderTarget::offscreen(80, 48);
        EXPECT_TRUE(target.has_value());
        renderer.render(scene, target->context());
        return std::move(*target).into_image().value();
    };
    const scene::Image on_ui_thread = render(shapes, scene::CairoRenderer(text));
    const scene::Image aside = render(shapes, scene::CairoRenderer(kScale));
    const scene::Image aside_with_text = render(with_text, scene::CairoRenderer(kScale));
    int differ = 0;
    int text_shown = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 80; ++x) {
            differ += on_ui_thread.rgba_at(x, y) != aside.rgba_at(x, y) ? 1 : 0;
            text_shown += aside.rgba_at(x, y) != aside_with_text.rgba_at(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(text_shown, 0);
}

} // namespace
