#include "orvo/ui/scene/argb_image.hpp"
#include "orvo/ui/scene/cairo_renderer.hpp"
#include "orvo/ui/scene/render_target.hpp"
#include "orvo/ui/scene/scene.hpp"
#include "orvo/ui/scene/surface_cache.hpp"
#include "orvo/ui/text/text_renderer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

namespace {

using namespace orvo_ui;
using color::Color;

constexpr int kWidth = 128;
constexpr int kHeight = 80;
const Color kViolet = Color::rgb(0x7c3aed);
const Color kBlue = Color::rgb(0x0ea5e9);

scene::Image render(scene::CairoRenderer& renderer, const scene::Scene& s)
{
    auto target = scene::RenderTarget::offscreen(kWidth, kHeight);
    target->clear(Color::black());
    renderer.render(s, target->context());
    return *target->snapshot();
}

// The largest difference of one channel between two pictures of the same size.
int max_channel_difference(const scene::Image& a, const scene::Image& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const std::uint32_t p = a.rgba_at(x, y);
            const std::uint32_t q = b.rgba_at(x, y);
            for (int shift = 0; shift < 32; shift += 8) {
                worst = std::max(worst,
                    std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((q >> shift) & 0xff)));
            }
        }
    }
    return worst;
}

scene::LinearGradient corner_gradient(const Rect& r, Color from = kViolet, Color to = kBlue)
{
    return scene::LinearGradient {{r.x0, r.y0}, {r.x1, r.y1}, from, to};
}

struct GradientCase {
    const char* name;
    float scale;
    Rect rect;
    double radius;
    std::optional<float> layer_opacity;
};

// Cairo's own linear gradient through the rounded outline, as drawn before any caching.
scene::Image reference(const GradientCase& c)
{
    auto target = scene::RenderTarget::offscreen(kWidth, kHeight);
    target->clear(Color::black());
    cairo_t* cr = target->context();
    cairo_scale(cr, c.scale, c.scale);
    if (c.layer_opacity) {
        cairo_push_group(cr);
    }
    const Rect& r = c.rect;
    const double radius = std::min(c.radius, std::min(r.width(), r.height()) / 2.0);
    constexpr double pi = std::numbers::pi;
    cairo_new_path(cr);
    if (radius > 0.0) {
        cairo_arc(cr, r.x1 - radius, r.y0 + radius, radius, -pi / 2.0, 0.0);
        cairo_arc(cr, r.x1 - radius, r.y1 - radius, radius, 0.0, pi / 2.0);
        cairo_arc(cr, r.x0 + radius, r.y1 - radius, radius, pi / 2.0, pi);
        cairo_arc(cr, r.x0 + radius, r.y0 + radius, radius, pi, 3.0 * pi / 2.0);
        cairo_close_path(cr);
    } else {
        cairo_rectangle(cr, r.x0, r.y0, r.width(), r.height());
    }
    scene::CairoPatternPtr gradient(cairo_pattern_create_linear(r.x0, r.y0, r.x1, r.y1));
    cairo_pattern_add_color_stop_rgb(gradient.get(), 0.0, kViolet.r, kViolet.g, kViolet.b);
    cairo_pattern_add_color_stop_rgb(gradient.get(), 1.0, kBlue.r, kBlue.g, kBlue.b);
    cairo_set_source(cr, gradient.get());
    cairo_fill(cr);
    if (c.layer_opacity) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, *c.layer_opacity);
    }
    return *target->snapshot();
}

class CachedGradientTest : public ::testing::TestWithParam<GradientCase> { };

TEST_P(CachedGradientTest, LooksLikeCairosGradientInEveryFrame)
{
    const GradientCase& c = GetParam();
    scene::Scene s;
    if (c.layer_opacity) {
        s.push_clip(scene::ClipShape::rectangle(Rect {0, 0, kWidth, kHeight}), *c.layer_opacity);
    }
    s.fill_rounded_rect(c.rect, c.radius, corner_gradient(c.rect));
    if (c.layer_opacity) {
        s.pop_clip();
    }
    text::TextRenderer text(c.scale);
    scene::CairoRenderer renderer(text);
    const scene::SurfaceCache& cache = renderer.surface_cache();
    // Drawn directly, then rasterised into the cache, then copied from it.
    const scene::Image direct = render(renderer, s);
    EXPECT_EQ(cache.size(), 0u);
    const scene::Image rasterised = render(renderer, s);
    EXPECT_EQ(cache.size(), 1u);
    const scene::Image copied = render(renderer, s);
    EXPECT_EQ(cache.hits(), 1u);
    EXPECT_EQ(max_channel_difference(rasterised, copied), 0);
    // The gradient is interpolated with pixman's 7-bit bilinear weights.
    const scene::Image expected = reference(c);
    EXPECT_LE(max_channel_difference(direct, expected), 2);
    EXPECT_LE(max_channel_difference(copied, expected), 2);
}

INSTANTIATE_TEST_SUITE_P(Shapes, CachedGradientTest,
    ::testing::Values(GradientCase {"whole_pixels", 1.0f, Rect::from_size(8, 6, 60, 34), 8.0, std::nullopt},
        GradientCase {"fractional", 1.0f, Rect::from_size(8.3, 6.7, 60.4, 34.25), 8.0, std::nullopt},
        GradientCase {"square_corners", 1.0f, Rect::from_size(8.5, 6.5, 60, 34), 0.0, std::nullopt},
        GradientCase {"scaled_display", 1.5f, Rect::from_size(8.3, 6.7, 60.4, 34.25), 8.0, std::nullopt},
        GradientCase {"translucent_layer", 1.0f, Rect::from_size(8.3, 6.7, 60.4, 34.25), 12.0, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CachedGradient, ServesOnlyWhatWouldBeDrawnAgain)
{
    // Each step draws two frames with the same renderer. The second must equal the
    // second frame of a fresh renderer, which rasterises the picture anew; the cache
    // answers only when the pixels would be the same.
    struct Step {
        double dy;
        Color to;
        bool cached;
    };
    const Step steps[] = {
        {0.0, kBlue, false},
        {24.0, kBlue, true}, // scrolled by whole pixels from a fractional position
        {-13.0, kBlue, true},
        {24.5, kBlue, false}, // a new sub-pixel phase
        {24.5, Color::rgb(0xff0000), false}, // same place, other colours
        {24.5, Color::rgb(0xff0000), true},
    };
    const Rect base = Rect::from_size(10.3, 2.7, 58.6, 33.2);
    text::TextRenderer text;
    scene::CairoRenderer renderer(text);
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "dy " << step.dy);
        const Rect r = base.translated(0.0, step.dy);
        scene::Scene s;
        s.fill_rounded_rect(r, 9.0, corner_gradient(r, kViolet, step.to));
        const auto hits = renderer.surface_cache().hits();
        render(renderer, s);
        const scene::Image drawn = render(renderer, s);
        EXPECT_EQ(renderer.surface_cache().hits() - hits, step.cached ? 2u : 0u);
        text::TextRenderer fresh_text;
        scene::CairoRenderer fresh(fresh_text);
        render(fresh, s);
        EXPECT_EQ(max_channel_difference(drawn, render(fresh, s)), 0);
    }
}

TEST(CachedGradient, APictureMovingEveryFrameIsNotKept)
{
    // During a kinetic scroll every frame has a new sub-pixel phase: rasterising each
    // picture into the cache would cost more than drawing it and crowd out the rest.
    text::TextRenderer text;
    scene::CairoRenderer renderer(text);
    for (int frame = 0; frame < 12; ++frame) {
        const Rect r = Rect::from_size(10.3, 2.7 + 0.37 * frame, 58.6, 33.2);
        scene::Scene s;
        s.fill_rounded_rect(r, 9.0, corner_gradient(r));
        render(renderer, s);
    }
    EXPECT_EQ(renderer.surface_cache().size(), 0u);
    EXPECT_EQ(renderer.surface_cache().hits(), 0u);
}

scene::Image solid_picture(int width, int height, std::uint32_t rgb)
{
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < width * height; ++i) {
        rgba.insert(rgba.end(),
            {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                static_cast<std::uint8_t>(rgb), 255});
    }
    return *scene::Image::from_rgba(width, height, rgba);
}

TEST(CachedImage, ANewPictureIsNeverTakenForAnEarlierOne)
{
    // The cache names pictures by address, so it must keep the first one alive: once it
    // is freed, the second could otherwise get its memory and be served its pixels.
    text::TextRenderer text;
    scene::CairoRenderer renderer(text);
    const Rect box = Rect::from_size(20.5, 10.25, 40, 30);
    const auto draw = [&](const scene::Image& picture) {
        scene::Scene s;
        s.draw_image(picture, box, scene::ClipShape::rounded(box, 8));
        return render(renderer, s);
    };
    {
        const scene::Image red = solid_picture(64, 48, 0xff0000);
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(draw(red).rgba_at(40, 25), 0xff0000ffu);
        }
        EXPECT_EQ(renderer.surface_cache().hits(), 1u);
    }
    for (int i = 0; i < 8; ++i) {
        const scene::Image green = solid_picture(64, 48, 0x00ff00);
        EXPECT_EQ(draw(green).rgba_at(40, 25), 0x00ff00ffu);
    }
    // Outside the rounded corner the frame keeps its background.
    EXPECT_EQ(draw(solid_picture(64, 48, 0x00ff00)).rgba_at(21, 11), 0x000000ffu);
}

TEST(CachedImage, AVideosPicturesAreDrawnButNeverKept)
{
    // Each of a video's pictures is shown for a frame or two: kept, they would fill the cache
    // with copies no frame shows again, and hold the pictures themselves alive.
    text::TextRenderer text;
    scene::CairoRenderer renderer(text);
    const Rect box = Rect::from_size(4.5, 2.25, 96, 54);
    const std::uint32_t colours[] = {0xff0000, 0x00ff00, 0x0000ff};
    for (int picture = 0; picture < 12; ++picture) {
        const std::uint32_t rgb = colours[picture % 3];
        const scene::Image frame = solid_picture(64, 36, rgb);
        for (int shown = 0; shown < 2; ++shown) {
            scene::Scene s;
            s.draw_image(frame, box, scene::ClipShape::rectangle(box), scene::ImageMotion::Video);
            EXPECT_EQ(render(renderer, s).rgba_at(50, 30), (rgb << 8) | 0xffu);
        }
    }
    EXPECT_EQ(renderer.surface_cache().size(), 0u);
    EXPECT_EQ(renderer.surface_cache().bytes(), 0u);
}

TEST(CachedImage, PicturesOverTheSamePixelsAreOnePictureThatKeepsThemAlive)
{
    // A page built again makes its widgets' pictures again over the pixels the image store
    // keeps: each build must find the copy the last one left rather than add one (and pin
    // one more picture) per build.
    auto pixels = std::make_shared<std::vector<std::uint8_t>>();
    for (int i = 0; i < 64 * 48; ++i) {
        pixels->insert(pixels->end(), {0x00, 0x00, 0xff, 0xff}); // red, in Cairo's byte order
    }
    const std::weak_ptr<std::vector<std::uint8_t>> watch = pixels;
    text::TextRenderer text;
    auto renderer = std::make_unique<scene::CairoRenderer>(text);
    const Rect box = Rect::from_size(20.5, 10.25, 40, 30);
    for (int build = 0; build < 4; ++build) {
        const auto picture = scene::image_over_argb32(pixels, 64, 48, *pixels);
        ASSERT_TRUE(picture.has_value());
        for (int frame = 0; frame < 2; ++frame) {
            scene::Scene s;
            s.draw_image(*picture, box, scene::ClipShape::rounded(box, 8));
            EXPECT_EQ(render(*renderer, s).rgba_at(40, 25), 0xff0000ffu);
        }
    }
    EXPECT_EQ(renderer->surface_cache().size(), 1u);
    EXPECT_EQ(renderer->surface_cache().hits(), 6u);

    // The owner lives while the cache keeps the picture, and goes with it.
    pixels.reset();
    EXPECT_FALSE(watch.expired());
    renderer.reset();
    EXPECT_TRUE(watch.expired());
    // Pixels that do not fit the size make no picture.
    const std::vector<std::uint8_t> short_rows(64 * 4 * 47);
    EXPECT_FALSE(scene::image_over_argb32(nullptr, 64, 48, short_rows).has_value());
}

scene::CairoSurfacePtr surface_of(int side)
{
    return scene::CairoSurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side));
}

scene::SurfaceKey key_of(std::uint64_t n)
{
    scene::SurfaceKey key;
    key.add_word(n).add(0.5);
    return key;
}

TEST(SurfaceCache, DropsTheLeastRecentlyUsedToStayWithinItsBytes)
{
    // 16x16 ARGB32 is 1 KiB: room for three (and a small pinned picture).
    scene::SurfaceCache cache(3 * 1024 + 100);
    scene::CairoSurfacePtr picture = surface_of(4);
    ASSERT_TRUE(cache.insert(
        key_of(1), surface_of(16), scene::CairoSurfacePtr(cairo_surface_reference(picture.get()))));
    ASSERT_TRUE(cache.insert(key_of(2), surface_of(16)));
    ASSERT_TRUE(cache.insert(key_of(3), surface_of(16)));
    EXPECT_EQ(cairo_surface_get_reference_count(picture.get()), 2u);
    EXPECT_NE(cache.find(key_of(1)), nullptr); // 2 is now the least recently used
    ASSERT_TRUE(cache.insert(key_of(4), surface_of(16)));
    EXPECT_EQ(cache.find(key_of(2)), nullptr);
    EXPECT_NE(cache.find(key_of(1)), nullptr);
    EXPECT_EQ(cache.size(), 3u);
    // The picture entry 1 pins counts with it: 4x4 is 64 bytes.
    EXPECT_EQ(cache.bytes(), 3u * 1024u + 64u);

    // Replacing an entry counts its bytes once; too large a surface is refused and
    // evicts nothing.
    ASSERT_TRUE(cache.insert(key_of(3), surface_of(16)));
    EXPECT_EQ(cache.bytes(), 3u * 1024u + 64u);
    EXPECT_FALSE(cache.insert(key_of(5), surface_of(64)));
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache.find(key_of(5)), nullptr);

    cache.clear();
    EXPECT_EQ(cache.bytes(), 0u);
    EXPECT_EQ(cairo_surface_get_reference_count(picture.get()), 1u);
}

} // namespace
