/*
 * Tests the thumbnail, image box, channel avatar and large video meta widgets by laying them out
 * and drawing them through a frame driver, then reading the recorded scene's commands: texts
 * drawn, solid fills and image draws. The ContentColumn fixture builds one column of all four,
 * runs a first frame so layout exists, and keeps raw pointers to the children for later frames and
 * checks. Other tests cover the picture slot's fade, initials, avatar colours, how the meta widget
 * measures, and how thumbnails share their placeholder pictures.
 */
#include "orvo/ui/launch/frame_driver.hpp"
#include "widget_content_test_support.hpp"
#include "widgets/avatar_colors.hpp"
#include "widgets/channel_avatar.hpp"
#include "widgets/first_letters.hpp"
#include "widgets/flex.hpp"
#include "widgets/image_box.hpp"
#include "widgets/large_video_meta.hpp"
#include "widgets/thumbnail.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <string>
#include <tuple>

namespace {

namespace color = orvo_ui::color;
namespace launch = orvo_ui::launch;
namespace layout = orvo_ui::layout;
namespace scene = orvo_ui::scene;
namespace text = orvo_ui::text;
namespace theme = orvo_ui::theme;
namespace widget = orvo_ui::widget;
using content_test::PictureStore;
using orvo_ui::Rect;
using widgets::ChannelAvatar;
using widgets::Flex;
using widgets::ImageBox;
using widgets::LargeVideoMeta;
using widgets::Thumbnail;

// Collects the string of every DrawText command in drawing order, so a test can compare the full
// list of texts, such as a lone duration badge.
std::vector<std::string> texts_drawn(const scene::Scene& scene)
{
    std::vector<std::string> texts;
    for (const auto& command : scene.commands()) {
        if (const auto* text = std::get_if<scene::DrawText>(&command)) {
            texts.push_back(text->text);
        }
    }
    return texts;
}

// True only if some FillPath is painted with exactly this solid colour; fills whose paint is not a
// plain Color are skipped.
bool fills_with(const scene::Scene& scene, const color::Color& color)
{
    for (const auto& command : scene.commands()) {
        const auto* fill = std::get_if<scene::FillPath>(&command);
        if (fill != nullptr && std::holds_alternative<color::Color>(fill->paint)
            && std::get<color::Color>(fill->paint) == color) {
            return true;
        }
    }
    return false;
}

// Width of the test picture used with the fixture; frame() counts image draws of this width as
// store pictures, so the count relies on no other drawn image being exactly this wide.
constexpr int kPictureWidth = 32;

// A column holding one of each content widget, driven frame by frame in a 400-wide view.
struct ContentColumn : ::testing::Test {
    // An empty URL or a null store lets tests check the widgets' behaviour without a picture.
    void build(std::shared_ptr<orvo::media::ImageStore> store, std::string url)
    {
        auto column = Flex::column()
                          .with_width(widgets::SizeSpec::full())
                          .with_child(Thumbnail("seed-1", 754).with_height(90).with_image(store, url))
                          .with_child(ImageBox("banner", 60, 10).with_image(store, url))
                          .with_child(ChannelAvatar(store, url, "ada lovelace", 36))
                          .with_child(LargeVideoMeta("A title", "A channel", "12K views"));
        driver = std::make_unique<launch::FrameDriver>(
            std::make_unique<Flex>(std::move(column)), theme::Theme::dark(), 1.0);
        driver->set_viewport(400, 600);
        // The first frame lays the column out so the children's bounds can be checked right after
        // build.
        frame();
        const auto children = driver->root().children();
        // Unchecked casts that depend on the children keeping the order of the with_child calls
        // above; reordering the column breaks them.
        thumbnail = static_cast<Thumbnail*>(children[0].get());
        image_box = static_cast<ImageBox*>(children[1].get());
        avatar = static_cast<ChannelAvatar*>(children[2].get());
        meta = static_cast<LargeVideoMeta*>(children[3].get());
    }
    // Runs one frame; answers how many pictures from the store it drew (a thumbnail's
    // placeholder, itself a picture, is drawn under one that is fading in).
    int frame()
    {
        scene::Scene scene;
        EXPECT_TRUE(driver->frame(scene).has_value());
        return static_cast<int>(
            std::count_if(scene.commands().begin(), scene.commands().end(), [](const auto& command) {
                const auto* image = std::get_if<scene::DrawImage>(&command);
                return image != nullptr && image->image.width() == kPictureWidth;
            }));
    }
    // Clears each child's redraw flag so that a later redraw can only come from something that
    // happens after this call, as the arrival test relies on.
    void mark_all_drawn()
    {
        for (const auto& child : driver->root().children()) {
            child->mark_drawn();
        }
    }

    // Owns the whole column; each build replaces it and reassigns the raw pointers below, which
    // point into the tree it owns.
    std::unique_ptr<launch::FrameDriver> driver;
    Thumbnail* thumbnail = nullptr;
    ImageBox* image_box = nullptr;
    ChannelAvatar* avatar = nullptr;
    LargeVideoMeta* meta = nullptr;
};

TEST_F(ContentColumn, LeafSizesAndLayoutState)
{
    // No store and no URL, so only layout is checked.
    build(nullptr, "");
    // The column stacks its children: the thumbnail takes its 90 height at y 0, the image box its
    // 60 at y 90, and the avatar starts at 90 + 60 = 150.
    EXPECT_EQ(thumbnail->bounds(), Rect::from_size(0, 0, 400, 90));
    EXPECT_EQ(image_box->bounds(), Rect::from_size(0, 90, 400, 60));
    // The avatar keeps its 36 square instead of stretching to the column's 400 width.
    EXPECT_EQ(avatar->bounds(), Rect::from_size(0, 150, 36, 36));
    EXPECT_EQ(meta->bounds().width(), 400.0);
    EXPECT_FLOAT_EQ(static_cast<float>(meta->bounds().height()), meta->measured_height());
    for (const auto& child : driver->root().children()) {
        EXPECT_FALSE(child->is_layout_dirty()) << child->widget_name();
    }
    EXPECT_TRUE(Thumbnail("x", 1).is_layout_dirty()); // never laid out
}

// Checks every leaf type against one layout node of 120 x 60, so the results do not depend on any
// widget's own measuring.
TEST(ContentWidgets, MovingSetsDirtyAndTheSameRectangleDoesNot)
{
    layout::LayoutTree tree;
    layout::Style style;
    style.size = {layout::Dimension::length(120), layout::Dimension::length(60)};
    const layout::NodeId node = *tree.new_leaf(style);
    ASSERT_TRUE(tree.compute_layout(
        node, {layout::AvailableSpace::definite(500), layout::AvailableSpace::definite(500)}));
    std::vector<std::unique_ptr<widget::Widget>> leaves;
    leaves.push_back(std::make_unique<Thumbnail>("k", 1));
    leaves.push_back(std::make_unique<ImageBox>("k", 60, 8));
    leaves.push_back(std::make_unique<ChannelAvatar>(nullptr, "", "k", 36));
    leaves.push_back(std::make_unique<LargeVideoMeta>("t", "c", "m"));
    for (auto& leaf : leaves) {
        leaf->apply_layout(tree, node, 10, 20);
        EXPECT_EQ(leaf->bounds(), Rect::from_size(10, 20, 120, 60)) << leaf->widget_name();
        leaf->mark_drawn();
        // Applying the same rectangle again after mark_drawn must not ask for a redraw.
        leaf->apply_layout(tree, node, 10, 20);
        EXPECT_FALSE(leaf->needs_redraw()) << leaf->widget_name();
        // A move of one pixel in y is enough to ask for one.
        leaf->apply_layout(tree, node, 10, 21);
        EXPECT_TRUE(leaf->needs_redraw()) << leaf->widget_name();
    }
}

TEST_F(ContentColumn, PicturesArriveFromTheStoreAndAreDrawn)
{
    // The picture is kPictureWidth wide, so frame() counts its draws.
    PictureStore pictures(content_test::solid_png(kPictureWidth, 18, 0, 0, 1));
    build(pictures.store, PictureStore::kUrl);
    // Waits for the load started by build's first frame to finish.
    ASSERT_TRUE(pictures.store->block_until_idle(std::chrono::seconds(10)));
    mark_all_drawn();
    // The arrival alone makes the frame draw again, now with the three pictures.
    EXPECT_EQ(frame(), 3);
    EXPECT_TRUE(thumbnail->has_picture());
    EXPECT_TRUE(image_box->has_picture());
    EXPECT_TRUE(avatar->has_picture());
    EXPECT_EQ(pictures.fetches->load(), 1); // one load serves every widget of that URL
}

TEST_F(ContentColumn, WithoutStoreOrUrlThePlaceholderStaysAndNothingIsFetched)
{
    PictureStore pictures(content_test::solid_png(8, 8, 1, 0, 0));
    // A store but an empty URL: nothing may be fetched, even over two frames.
    build(pictures.store, "");
    frame();
    EXPECT_TRUE(pictures.store->block_until_idle(std::chrono::seconds(10)));
    frame();
    EXPECT_EQ(pictures.fetches->load(), 0);
    EXPECT_FALSE(thumbnail->has_picture());

    // A URL but no store: the avatar falls back to its initials.
    build(nullptr, PictureStore::kUrl);
    frame();
    EXPECT_FALSE(avatar->has_picture());
    EXPECT_EQ(avatar->initials(), "AL");
}

// A picture that had to be waited for fades in over the placeholder; one the store already
// holds when the widget first asks (a rebuilt page) shows at once, so rebuilds never flash.
TEST(PictureSlot, FadesInOnlyAfterAWait)
{
    using Clock = widgets::PictureSlot::Clock;
    PictureStore pictures(content_test::solid_png(8, 8, 0, 1, 0));
    widgets::PictureSlot waited(pictures.store, PictureStore::kUrl);
    EXPECT_FALSE(waited.sync()); // the first ask starts the load
    ASSERT_TRUE(pictures.store->block_until_idle(std::chrono::seconds(10)));
    ASSERT_TRUE(waited.sync());
    // The default time point lies before the fade began, so the picture is still partly
    // transparent there.
    EXPECT_LT(waited.opacity(Clock::time_point {}), 1.0f);
    EXPECT_TRUE(waited.fading(Clock::time_point {}));
    // One full kFade after now, the fade has certainly ended.
    EXPECT_EQ(waited.opacity(Clock::now() + widgets::PictureSlot::kFade), 1.0f);

    // A second slot for the same URL finds the picture already held, so its first sync succeeds
    // and it is fully opaque even at the default time point.
    widgets::PictureSlot cached(pictures.store, PictureStore::kUrl);
    ASSERT_TRUE(cached.sync());
    EXPECT_EQ(cached.opacity(Clock::time_point {}), 1.0f);
}

// The cases show the rule: leading and repeated blanks are skipped; only the first two words
// count; an ASCII letter is uppercased, while a non-ASCII one is kept whole as written; a digit
// counts as a letter; an empty or blank name gives "?". The avatar's accessibility node is an
// image named by those initials.
TEST(ChannelAvatar, InitialsNameTheAccessibilityNode)
{
    struct Case {
        std::string_view name;
        std::string_view initials;
    };
    for (const Case& c : {Case {"ada lovelace", "AL"}, Case {"  linus  benedict torvalds", "LB"},
             Case {"émile zola", "éZ"}, Case {"123 go", "1G"}, Case {"", "?"}, Case {" \t ", "?"}}) {
        EXPECT_EQ(widgets::first_letters(c.name), c.initials) << c.name;
        const ChannelAvatar avatar(nullptr, "", c.name, 36);
        const auto node = avatar.accessibility();
        ASSERT_TRUE(node);
        EXPECT_EQ(node->role, widget::Role::Image);
        EXPECT_EQ(node->name, std::string(c.initials));
    }
}

// The pair for a name is a hue from the name's FNV-1a hash modulo 360 at saturation 0.55 and
// lightness 0.42, then the hue 36 degrees on at 0.5 and 0.28: the expected colours were worked
// out apart from this code (Python's colorsys), so a change of hash or shade shows here.
TEST(AvatarColors, StablePerName)
{
    struct Case {
        std::string_view name;
        std::uint32_t first;
        std::uint32_t second;
    };
    // Each channel may differ from the expected hex colour by under 1.5 steps of 255, which allows
    // for rounding; alpha must be exactly 1.
    const auto near = [](orvo_ui::color::Color color, std::uint32_t hex) {
        const orvo_ui::color::Color want = orvo_ui::color::Color::rgb(hex);
        constexpr float kStep = 1.5f / 255.0f;
        return std::abs(color.r - want.r) < kStep && std::abs(color.g - want.g) < kStep
            && std::abs(color.b - want.b) < kStep && color.a == 1.0f;
    };
    for (const Case& c : {Case {"seed-1", 0xa63054, 0x6b3924}, Case {"seed-2", 0x30a685, 0x24546b},
             Case {"UC_x5XG1OV2P6uZZ5FSM9Ttw", 0x3ca630, 0x246b47}, Case {"Ünïcødé", 0x8ea630, 0x326b24},
             Case {"", 0xa4a630, 0x3f6b24}}) {
        // avatar_colors answers a pair, the first colour and the second.
        const auto [first, second] = widgets::avatar_colors(c.name);
        EXPECT_TRUE(near(first, c.first)) << c.name;
        EXPECT_TRUE(near(second, c.second)) << c.name;
    }
    // Sixty channels of a subscription list get nearly sixty different colours.
    std::set<std::tuple<float, float, float>> seen;
    // Sixty names of one pattern must give at least 55 distinct first colours, so a few hash
    // collisions are tolerated.
    for (int i = 0; i < 60; ++i) {
        const auto first = widgets::avatar_colors("channel-" + std::to_string(i)).first;
        seen.emplace(first.r, first.g, first.b);
    }
    EXPECT_GE(seen.size(), 55u);
}

TEST(LargeVideoMeta, MeasureWidthFollowsTheConstraint)
{
    text::TextRenderer renderer;
    LargeVideoMeta meta("A long title that wraps when the card is narrow enough", "Channel", "1K views");
    using layout::AvailableSpace;
    struct Case {
        layout::MeasureInput input;
        float width;
    };
    const AvailableSpace tall = AvailableSpace::max_content();
    // Max-content answers 900, min-content 1, and a definite 300 answers 300; a known width of 250
    // beats the available 300, and a negative space is clamped to 1.
    for (const Case& c : {Case {{std::nullopt, std::nullopt, AvailableSpace::max_content(), tall}, 900.0f},
             Case {{std::nullopt, std::nullopt, AvailableSpace::min_content(), tall}, 1.0f},
             Case {{std::nullopt, std::nullopt, AvailableSpace::definite(300.0f), tall}, 300.0f},
             Case {{250.0f, std::nullopt, AvailableSpace::definite(300.0f), tall}, 250.0f},
             Case {{std::nullopt, std::nullopt, AvailableSpace::definite(-5.0f), tall}, 1.0f}}) {
        const layout::Size size = meta.measure(c.input, renderer);
        EXPECT_EQ(size.width, c.width);
        // Height always equals the measured height stored by that same call.
        EXPECT_EQ(size.height, meta.measured_height());
    }
    // The offsets stack the three lines with the fixed gaps.
    const auto wide
        = meta.measure({std::nullopt, std::nullopt, AvailableSpace::definite(900.0f), tall}, renderer);
    const auto narrow
        = meta.measure({std::nullopt, std::nullopt, AvailableSpace::definite(120.0f), tall}, renderer);
    // At 120 wide the long title wraps onto more lines than at 900, so the block grows taller.
    EXPECT_GT(narrow.height, wide.height);
    // The channel line sits below the title, the meta line more than 8 below the channel line, and
    // the total height ends more than 18 past the meta line.
    EXPECT_GT(meta.channel_offset(), 12.0f);
    EXPECT_GT(meta.meta_offset(), meta.channel_offset() + 8.0f);
    EXPECT_GT(meta.measured_height(), meta.meta_offset() + 18.0f);
}

// Draws one thumbnail laid out in a view of the given width.
scene::Scene draw_thumbnail(Thumbnail thumbnail, double width)
{
    // Each call builds its own driver and draws one frame at the given width and a height of 300.
    auto root = Flex::column().with_width(widgets::SizeSpec::full()).with_child(std::move(thumbnail));
    launch::FrameDriver driver(std::make_unique<Flex>(std::move(root)), theme::Theme::dark(), 1.0);
    driver.set_viewport(width, 300);
    scene::Scene scene;
    EXPECT_TRUE(driver.frame(scene).has_value());
    return scene;
}

TEST(Thumbnail, BadgeProgressAndEmptyBox)
{
    // 3723 seconds is 1 hour, 2 minutes and 3 seconds, so the badge reads "1:02:03".
    EXPECT_EQ(texts_drawn(draw_thumbnail(Thumbnail("k", 3723), 320)), (std::vector<std::string> {"1:02:03"}));
    // An unknown duration (a playlist's picture) has no "0:00" badge.
    EXPECT_TRUE(texts_drawn(draw_thumbnail(Thumbnail("k", 0), 320)).empty());
    // Live wins over a duration.
    EXPECT_EQ(texts_drawn(draw_thumbnail(Thumbnail("k", 3723).with_live(true), 320)),
        (std::vector<std::string> {"LIVE"}));
    // Without progress the red is never filled; with a progress of 0.35 a fill of that red
    // appears.
    const color::Color progress_red {1.0f, 0.0f, 0.2f, 1.0f};
    EXPECT_FALSE(fills_with(draw_thumbnail(Thumbnail("k", 5), 320), progress_red));
    EXPECT_TRUE(fills_with(draw_thumbnail(Thumbnail("k", 5).with_progress(0.35f), 320), progress_red));

    // A zero-width box draws nothing, not even the badge.
    const scene::Scene empty = draw_thumbnail(Thumbnail("k", 5).with_live(true).with_progress(0.5f), 0);
    for (const auto& command : empty.commands()) {
        EXPECT_FALSE(std::holds_alternative<scene::DrawText>(command));
        EXPECT_FALSE(std::holds_alternative<scene::FillPath>(command));
    }
}

} // namespace

namespace {

// Answers the first DrawImage in the scene; with no store given, that is the thumbnail's
// placeholder.
const scene::DrawImage* placeholder_drawn(const scene::Scene& scene)
{
    for (const auto& command : scene.commands()) {
        if (const auto* image = std::get_if<scene::DrawImage>(&command)) {
            return image;
        }
    }
    return nullptr;
}

// Without its picture a thumbnail shows its placeholder as one picture, made once for
// each size at the device's pixel density, so scrolling only copies it.
TEST(Thumbnail, PlaceholderIsOnePictureMadeOncePerSize)
{
    for (const double density : {1.0, 2.0}) {
        auto root = Flex::column().with_width(widgets::SizeSpec::full()).with_child(Thumbnail("k", 5));
        launch::FrameDriver driver(std::make_unique<Flex>(std::move(root)), theme::Theme::dark(), density);
        driver.set_viewport(320, 300);
        scene::Scene first;
        ASSERT_TRUE(driver.frame(first, true).has_value());
        const scene::DrawImage* made = placeholder_drawn(first);
        ASSERT_NE(made, nullptr) << density;
        // At density 2, a box of 320 x 169 becomes a picture of 640 x 338 pixels.
        EXPECT_EQ(made->image.width(), static_cast<int>(320 * density));
        EXPECT_EQ(made->image.height(), static_cast<int>(169 * density));
        cairo_surface_t* surface = made->image.surface();

        scene::Scene again;
        ASSERT_TRUE(driver.frame(again, true).has_value());
        ASSERT_NE(placeholder_drawn(again), nullptr);
        // The same surface pointer shows that the second frame reused the picture instead of
        // making it again.
        EXPECT_EQ(placeholder_drawn(again)->image.surface(), surface) << density;

        // A wider viewport changes the box size, so a new picture of the new width is made.
        driver.set_viewport(400, 300);
        scene::Scene wider;
        ASSERT_TRUE(driver.frame(wider, true).has_value());
        ASSERT_NE(placeholder_drawn(wider), nullptr);
        EXPECT_EQ(placeholder_drawn(wider)->image.width(), static_cast<int>(400 * density));
    }
}

// A page rebuilt with the same videos makes new thumbnails; they take the pictures the old
// ones made instead of rasterising them again, and only a thumbnail of the same tone, size
// and form shares one.
TEST(Thumbnail, RebuiltThumbnailsSharePlaceholderPictures)
{
    // Every call draws with a new driver, so equal surfaces across calls show that the placeholder
    // picture is kept beyond any one driver.
    const auto surface_of = [](Thumbnail thumbnail, double width) -> cairo_surface_t* {
        const scene::Scene scene = draw_thumbnail(std::move(thumbnail), width);
        const scene::DrawImage* drawn = placeholder_drawn(scene);
        return drawn != nullptr ? drawn->image.surface() : nullptr;
    };
    cairo_surface_t* first = surface_of(Thumbnail("shared-key", 5), 320);
    ASSERT_NE(first, nullptr);
    // A different duration and a progress bar still share the picture, so neither of them is
    // painted into the placeholder.
    EXPECT_EQ(surface_of(Thumbnail("shared-key", 99).with_progress(0.5f), 320), first);

    struct Case {
        const char* what;
        Thumbnail thumbnail;
        double width;
    };
    Case differing[] = {
        {"another key", Thumbnail("other-key", 5), 320},
        {"another width", Thumbnail("shared-key", 5), 330},
        {"another height", Thumbnail("shared-key", 5).with_height(90.0f), 320},
        {"the large form", Thumbnail("shared-key", 5).with_large(true), 320},
    };
    // Guards the first case: if the two keys gave the same tone, sharing would be expected there.
    ASSERT_NE(widgets::avatar_colors("other-key"), widgets::avatar_colors("shared-key"));
    for (auto& differ : differing) {
        cairo_surface_t* other = surface_of(std::move(differ.thumbnail), differ.width);
        ASSERT_NE(other, nullptr) << differ.what;
        EXPECT_NE(other, first) << differ.what;
    }

    // Another video whose key gives the same tone looks the same: it shares the picture.
    std::string same_tone;
    // Searches up to 100000 keys of the form "video-N" for one whose colour pair matches that of
    // "shared-key".
    for (int i = 0; same_tone.empty() && i < 100000; ++i) {
        const std::string key = "video-" + std::to_string(i);
        if (widgets::avatar_colors(key) == widgets::avatar_colors("shared-key")) {
            same_tone = key;
        }
    }
    ASSERT_FALSE(same_tone.empty());
    // Different key, same tone, width and form: the picture is shared.
    EXPECT_EQ(surface_of(Thumbnail(same_tone, 7), 320), first);
}

} // namespace
