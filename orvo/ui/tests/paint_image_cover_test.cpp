#include "orvo/ui/image_store/paint_image_cover.hpp"
#include "orvo/ui/scene/cairo_renderer.hpp"
#include "orvo/ui/scene/render_target.hpp"
#include "orvo/ui/text/text_renderer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace orvo_ui;

constexpr std::uint32_t kRed = 0xff0000ffu;
constexpr std::uint32_t kGreen = 0x00ff00ffu;
constexpr std::uint32_t kBackground = 0x000000ffu;

// A picture split in two halves: red then green, side by side or one above the other.
scene::Image halves(int width, int height, bool side_by_side)
{
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool first = side_by_side ? x < width / 2 : y < height / 2;
            rgba.insert(rgba.end(),
                {first ? std::uint8_t {255} : std::uint8_t {0}, first ? std::uint8_t {0} : std::uint8_t {255},
                    0, 255});
        }
    }
    return *scene::Image::from_rgba(width, height, rgba);
}

struct Probe {
    int x;
    int y;
    std::uint32_t rgba;
};

struct CoverCase {
    const char* name;
    scene::Image picture;
    Rect bounds;
    double radius;
    std::vector<Probe> probes;
};

class PaintImageCoverTest : public ::testing::TestWithParam<CoverCase> { };

TEST_P(PaintImageCoverTest, CoversTheBoundsInsideTheRoundedClip)
{
    const CoverCase& c = GetParam();
    scene::Scene s;
    image_store::paint_image_cover(s, c.picture, c.bounds, c.radius);
    text::TextRenderer text;
    scene::CairoRenderer renderer(text);
    auto target = scene::RenderTarget::offscreen(64, 48);
    // Drawn directly, then rasterised into the surface cache, then copied from it.
    for (int frame = 0; frame < 3; ++frame) {
        target->clear(color::Color::black());
        renderer.render(s, target->context());
        const auto image = target->snapshot();
        for (const Probe& p : c.probes) {
            EXPECT_EQ(image->rgba_at(p.x, p.y), p.rgba) << "frame " << frame << " at " << p.x << "," << p.y;
        }
    }
}

// The pictures are scaled by 1/2 and 1, so that their halves stay pure colours.
INSTANTIATE_TEST_SUITE_P(Pictures, PaintImageCoverTest,
    ::testing::Values(
        // A wide picture in a square: the middle of each half shows, left red, right green.
        CoverCase {"wide_in_square", halves(80, 40, true), Rect::from_size(10, 10, 20, 20), 6.0,
            {{12, 20, kRed}, {27, 20, kGreen}, {16, 10, kRed}, {10, 10, kBackground}, {31, 20, kBackground},
                {20, 30, kBackground}}},
        // A tall picture in a wide box: cropped to its middle rows, red above green.
        CoverCase {"tall_in_wide", halves(40, 80, false), Rect::from_size(10, 10, 40, 20), 6.0,
            {{30, 12, kRed}, {30, 27, kGreen}, {16, 10, kRed}, {10, 10, kBackground}, {49, 29, kBackground}}},
        // Radius 0 keeps the corners.
        CoverCase {"square_corners", halves(40, 80, false), Rect::from_size(10, 10, 40, 20), 0.0,
            {{10, 10, kRed}, {49, 29, kGreen}, {9, 10, kBackground}, {50, 29, kBackground}}},
        // A radius beyond half the height rounds the short ends fully.
        CoverCase {"pill", halves(40, 80, false), Rect::from_size(10, 10, 40, 20), 100.0,
            {{11, 11, kBackground}, {30, 10, kRed}, {11, 19, kRed}, {11, 20, kGreen},
                {48, 28, kBackground}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PaintImageCover, EmptyBoundsRecordNothing)
{
    scene::Scene s;
    image_store::paint_image_cover(s, halves(4, 2, true), Rect::from_size(10, 10, 0, 20), 6.0);
    image_store::paint_image_cover(s, halves(4, 2, true), Rect {10, 10, 5, 30}, 6.0);
    EXPECT_TRUE(s.commands().empty());
}

} // namespace
