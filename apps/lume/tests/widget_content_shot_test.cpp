#include "orvo/ui/launch/shot_frame.hpp"
#include "widget_content_test_support.hpp"
#include "widgets/flex.hpp"
#include "widgets/thumbnail.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace {

namespace launch = orvo_ui::launch;
namespace scene = orvo_ui::scene;
namespace theme = orvo_ui::theme;
using content_test::PictureStore;
using orvo_ui::Rect;
using widgets::Flex;
using widgets::Thumbnail;

struct Rgb {
    int r, g, b;
};

Rgb pixel(const scene::Image& image, double x, double y)
{
    const std::uint32_t rgba = image.rgba_at(static_cast<int>(x), static_cast<int>(y));
    return {static_cast<int>(rgba >> 24), static_cast<int>((rgba >> 16) & 0xff),
        static_cast<int>((rgba >> 8) & 0xff)};
}

// A 360 x 220 still of one thumbnail 320 x 169 (the default height) inside a padding of 20, written beside
// the build so that it can be looked at.
scene::Image shoot(Thumbnail thumbnail, const std::string& name)
{
    launch::ShotFrame frame(360, 220, theme::Theme::dark());
    frame.set_still(true);
    Flex root = Flex::column()
                    .with_width(widgets::SizeSpec::full())
                    .with_padding(20)
                    .with_child(std::move(thumbnail));
    frame.sync(root);
    EXPECT_TRUE(frame.layout(root).has_value());
    frame.sync(root);
    auto image = frame.draw(root);
    EXPECT_TRUE(image.has_value());
    const std::filesystem::path dir = std::filesystem::path(LUME_BINARY_DIR) / "shots";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(launch::ShotFrame::write_png(*image, dir / name).has_value());
    return *image;
}

// The thumbnail's box in the still.
constexpr Rect kBox {20, 20, 340, 189};

TEST(ThumbnailShot, PlaceholderWithDurationBadgeAndProgressBar)
{
    const scene::Image image
        = shoot(Thumbnail("seed-7", 754).with_progress(0.5f), "thumbnail_placeholder.png");
    // The played part of the bar is the progress red, the rest is a pale veil.
    const Rgb played = pixel(image, kBox.x0 + 80, kBox.y1 - 2);
    EXPECT_GT(played.r, 230);
    EXPECT_LT(played.g, 20);
    EXPECT_NEAR(played.b, 51, 12);
    const Rgb rest = pixel(image, kBox.x0 + 240, kBox.y1 - 2);
    EXPECT_LT(rest.r, 200);
    EXPECT_GT(rest.g, 20);
    // The badge's pill, right of its text, is nearly black.
    const Rgb badge = pixel(image, kBox.x1 - 11, kBox.y1 - 24);
    EXPECT_LT(badge.r + badge.g + badge.b, 90);
    // The play mark in the middle is white.
    const Rgb play = pixel(image, kBox.x0 + 160, kBox.y0 + 84);
    EXPECT_GT(play.r + play.g + play.b, 700);
}

TEST(ThumbnailShot, PictureWithLiveBadge)
{
    PictureStore pictures(content_test::solid_png(64, 36, 0.1, 0.3, 0.9));
    Thumbnail thumbnail
        = Thumbnail("seed-7", 754).with_live(true).with_image(pictures.store, PictureStore::kUrl);
    (void)pictures.store->get(PictureStore::kUrl);
    ASSERT_TRUE(pictures.store->block_until_idle(std::chrono::seconds(10)));
    const scene::Image image = shoot(std::move(thumbnail), "thumbnail_live.png");
    const Rgb middle = pixel(image, kBox.x0 + 160, kBox.y0 + 84);
    EXPECT_NEAR(middle.r, 26, 6);
    EXPECT_NEAR(middle.g, 77, 6);
    EXPECT_NEAR(middle.b, 230, 6);
    const Rgb badge = pixel(image, kBox.x1 - 11, kBox.y1 - 24);
    EXPECT_GT(badge.r, 180);
    EXPECT_LT(badge.g + badge.b, 40);
    // Outside the rounded corner the window's background shows.
    const Rgb corner = pixel(image, kBox.x0 + 1, kBox.y0 + 1);
    EXPECT_LT(corner.b, 200);
}

} // namespace
