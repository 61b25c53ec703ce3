#include "orvo/ui/scene/render_target.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace orvo_ui;

// An off-screen target becomes an image with what was drawn; a window's pixels never do,
// as the window keeps drawing into them.
TEST(RenderTarget, OffScreenPixelsBecomeTheImageWindowPixelsStayTheWindows)
{
    auto target = scene::RenderTarget::offscreen(8, 4);
    ASSERT_TRUE(target.has_value());
    target->clear(color::Color {0.0f, 0.0f, 1.0f, 1.0f});
    cairo_rectangle(target->context(), 0, 0, 2, 2);
    cairo_set_source_rgba(target->context(), 1.0, 0.0, 0.0, 1.0);
    cairo_fill(target->context());
    const auto image = std::move(*target).into_image();
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width(), 8);
    EXPECT_EQ(image->height(), 4);
    EXPECT_EQ(image->rgba_at(1, 1), 0xff0000ffu);
    EXPECT_EQ(image->rgba_at(5, 3), 0x0000ffffu);

    std::vector<std::uint32_t> window(8 * 4);
    auto on_window = scene::RenderTarget::for_pixels(window.data(), 8, 4, 8 * 4);
    ASSERT_TRUE(on_window.has_value());
    EXPECT_FALSE(std::move(*on_window).into_image().has_value());
}

} // namespace
