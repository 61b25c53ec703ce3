/*
 * Drives the screenshot frame end to end and checks the scene, text and presence pieces it draws
 * with. A small page root is synced, laid out by the layout engine and drawn into an image for
 * each of three themes. Its pixels are then checked against the theme colours at the boxes the
 * engine placed. The calls must run in the order sync, layout, draw, because apply_layout fills
 * the rects that draw reads and the assertions inspect. The remaining tests cover a PNG write into
 * a missing folder, window and offscreen targets giving the same pixels, images covering their box
 * inside a clip, text measuring, wrapping and caching, and culling by area.
 */
#include "orvo/ui/color/contrast.hpp"
#include "orvo/ui/launch/shot_frame.hpp"
#include "orvo/ui/layout/layout_tree.hpp"
#include "orvo/ui/scene/cairo_renderer.hpp"
#include "orvo/ui/scene/render_target.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

using namespace orvo_ui;
using color::Color;
using layout::Dimension;
using layout::LengthPercentage;
using layout::NodeId;
using layout::Style;

// Straight RGBA packed as 0xRRGGBBAA, as Image::rgba_at gives it.
std::uint32_t packed(const Color& c)
{
    // Rounds to the nearest byte and expects channels in 0..1: 1.0 gives 255.5, which truncates to
    // 255, and 0.5 gives 128.
    auto byte = [](float v) { return static_cast<std::uint32_t>(v * 255.0f + 0.5f); };
    return (byte(c.r) << 24) | (byte(c.g) << 16) | (byte(c.b) << 8) | byte(c.a);
}

// A small page as the screens build them: a card with a thumbnail, a title, a meta line,
// an icon and an accent button, laid out by the engine and drawn from the boxes.
class DemoRoot : public widget::FrameRoot {
public:
    // Counts the frames that have been synced in the shared state.
    void sync(widget::FrameContext& ctx) override { ++ctx.state.frame; }

    // Builds page -> card -> (thumbnail, title, action row -> (icon, button)) and returns the page
    // node. It keeps the child ids so apply_layout can look up their boxes, and it dereferences
    // each creation result without checking it.
    std::expected<NodeId, layout::LayoutError> build_layout(
        layout::LayoutTree& tree, widget::FrameContext& ctx) override
    {
        // The measure closure runs later, during layout computation, so it reaches the renderer
        // through this pointer; ctx.text must outlive that computation.
        text_ = &ctx.text;
        const text::TextStyle title_style = title_style_of();
        // A known width wins over the available width. When neither is definite, the title keeps
        // the wrap width from title_style_of and is measured unwrapped.
        auto measure_title = [this, title_style](const layout::MeasureInput& in) mutable {
            text::TextStyle s = title_style;
            if (in.known_width) {
                s.wrap_width = *in.known_width;
            } else if (in.available_width.is_definite()) {
                s.wrap_width = in.available_width.value;
            }
            const auto size = text_->measure(kTitle, s);
            return layout::Size {size.width, size.height};
        };
        Style thumb_style;
        // Full width of the card's content box, which is 340 minus 2×6 padding = 328; the test
        // asserts this 328×169 box.
        thumb_style.size = {Dimension::percent(1.0f), Dimension::length(169)};
        thumb_ = *tree.new_leaf(thumb_style);
        Style title_leaf;
        title_leaf.size.width = Dimension::percent(1.0f);
        // The title has no fixed height; its height comes from the measured text at the width it
        // is given, so it grows with the wrapping.
        title_ = *tree.new_leaf_with_measure(title_leaf, measure_title);
        Style icon_style;
        icon_style.size = {Dimension::length(24), Dimension::length(24)};
        icon_ = *tree.new_leaf(icon_style);
        Style button_style;
        button_style.size = {Dimension::length(120), Dimension::length(40)};
        button_ = *tree.new_leaf(button_style);
        Style row;
        row.gap = {LengthPercentage::length(12), LengthPercentage::length(12)};
        // Centres the 24-high icon against the 40-high button on the cross axis.
        row.align_items = layout::Align::Center;
        const NodeId actions = *tree.new_with_children(row, std::vector {icon_, button_});
        Style card;
        card.flex_direction = layout::FlexDirection::Column;
        card.size.width = Dimension::length(340);
        card.padding = {LengthPercentage::length(6), LengthPercentage::length(6), LengthPercentage::length(6),
            LengthPercentage::length(6)};
        card.gap = {LengthPercentage::length(9), LengthPercentage::length(9)};
        // Children are placed in this order, and apply_layout relies on it to find the action row
        // at index 2.
        card_ = *tree.new_with_children(card, std::vector {thumb_, title_, actions});
        Style page;
        page.size = {Dimension::percent(1.0f), Dimension::percent(1.0f)};
        page.padding = {LengthPercentage::length(24), LengthPercentage::length(24),
            LengthPercentage::length(24), LengthPercentage::length(24)};
        // Start alignment keeps the card at its content height instead of stretching it, which is
        // what lets the test tie the card's bottom to the button's bottom.
        page.align_items = layout::Align::Start;
        return tree.new_with_children(page, std::vector {card_});
    }

    // Layout boxes are relative to their parent, so absolute rects are built by adding offsets
    // down the chain. For example, the card at x 24 inside the page puts the thumbnail at 24 + 6 =
    // 30.
    void apply_layout(const layout::LayoutTree& tree, NodeId node, double ox, double oy) override
    {
        const auto page = *tree.layout(node);
        const auto card = *tree.layout(card_);
        card_rect_ = Rect::from_size(ox + page.x + card.x, oy + page.y + card.y, card.width, card.height);
        auto inside = [&](NodeId n, double px, double py) {
            const auto l = *tree.layout(n);
            return Rect::from_size(px + l.x, py + l.y, l.width, l.height);
        };
        thumb_rect_ = inside(thumb_, card_rect_.x0, card_rect_.y0);
        title_rect_ = inside(title_, card_rect_.x0, card_rect_.y0);
        // The action row's id is not stored, so it is read back as the card's third child.
        const NodeId actions = (*tree.children(card_))[2];
        const Rect actions_rect = inside(actions, card_rect_.x0, card_rect_.y0);
        icon_rect_ = inside(icon_, actions_rect.x0, actions_rect.y0);
        button_rect_ = inside(button_, actions_rect.x0, actions_rect.y0);
    }

    // Order matters: the card is filled first, then the gradient and the dark circle are drawn
    // inside the thumbnail's rounded clip, which is popped before the text so the text is not
    // clipped.
    void draw(scene::Scene& s, widget::FrameContext& ctx) override
    {
        const theme::Theme& t = ctx.theme;
        s.fill_rounded_rect(card_rect_, t.large_radius, t.card);
        s.push_clip(scene::ClipShape::rounded(thumb_rect_, 12));
        s.fill_rounded_rect(thumb_rect_, 12,
            scene::LinearGradient {{thumb_rect_.x0, thumb_rect_.y0}, {thumb_rect_.x1, thumb_rect_.y1},
                Color::rgb(0x7c3aed), Color::rgb(0x0ea5e9)});
        s.fill_circle(thumb_rect_.center(), 22, Color::black().with_alpha(110.0f / 255.0f));
        s.pop_clip();
        // Wraps at the laid-out width so the text breaks into the same lines it was measured with.
        s.draw_text(kTitle, title_style_of().with_wrap(title_rect_.width()), {title_rect_.x0, title_rect_.y0},
            t.text_primary);
        s.draw_icon(icon::Icon::ThumbsUp, icon_rect_, t.text_secondary);
        s.fill_rounded_rect(button_rect_, t.control_radius, t.accent);
        // The label is centred by measuring it and offsetting by half its size from the button's
        // centre.
        const text::TextStyle label {.size = 14.0f, .weight = text::FontWeight::Medium};
        const auto size = ctx.text.measure("Subscribe", label);
        s.draw_text("Subscribe", label,
            {button_rect_.center().x - size.width / 2.0, button_rect_.center().y - size.height / 2.0},
            color::readable_text_color(t.accent));
    }

    static constexpr const char* kTitle
        = "Building a layout engine from the CSS specifications, one box at a time";
    Rect card_rect_, thumb_rect_, title_rect_, icon_rect_, button_rect_;

private:
    struct TitleStyle : text::TextStyle {
        // Returns a copy with the wrap width narrowed to float; the shared style itself is left
        // unchanged.
        TitleStyle with_wrap(double w) const
        {
            TitleStyle s = *this;
            s.wrap_width = static_cast<float>(w);
            return s;
        }
    };
    static TitleStyle title_style_of()
    {
        TitleStyle s;
        s.size = 14.5f;
        s.weight = text::FontWeight::Semibold;
        s.line_height = 1.25f;
        return s;
    }

    // Stays null until build_layout runs; measuring before then would dereference null.
    text::TextRenderer* text_ = nullptr;
    NodeId card_, thumb_, title_, icon_, button_;
};

class ShotFrameTest : public ::testing::TestWithParam<int> { };

theme::Theme theme_of(int i)
{
    // 0 selects dark, 1 selects light, and any other value selects high contrast.
    return i == 0 ? theme::Theme::dark() : i == 1 ? theme::Theme::light() : theme::Theme::high_contrast();
}

TEST_P(ShotFrameTest, DrawsTheLaidOutTreeInTheTheme)
{
    const theme::Theme theme = theme_of(GetParam());
    launch::ShotFrame frame(640, 420, theme);
    frame.set_still(true);
    DemoRoot root;
    // Each step needs the previous one: layout uses the synced state, and draw uses the rects that
    // layout filled.
    frame.sync(root);
    ASSERT_TRUE(frame.layout(root));
    auto image = frame.draw(root);
    ASSERT_TRUE(image) << image.error().message;
    ASSERT_EQ(image->width(), 640);

    // Boxes as the engine placed them: page padding 24, card 340 wide, thumbnail full width.
    EXPECT_EQ(root.card_rect_, Rect::from_size(24, 24, 340, root.card_rect_.height()));
    // The origin 30 is page padding 24 plus card padding 6, and the width 328 is 340 minus 12.
    EXPECT_EQ(root.thumb_rect_, Rect::from_size(30, 30, 328, 169));
    // A single line of this title could not be this tall, so the height shows it wrapped at the
    // 328 width.
    EXPECT_GT(root.title_rect_.height(), 30.0); // the title wraps onto two lines
    // The 40-high button is the tallest item in the row, so its bottom is the row's bottom, and
    // the card adds its 6 of padding below it.
    EXPECT_EQ(root.card_rect_.y1, root.button_rect_.y1 + 6.0);

    // Both points lie outside the card, which spans x 24 to 364, so they show the cleared
    // background.
    EXPECT_EQ(image->rgba_at(5, 5), packed(theme.background));
    EXPECT_EQ(image->rgba_at(600, 400), packed(theme.background));
    // Samples inside the card near its bottom edge, 20 in from the left so it misses the corner
    // rounding.
    EXPECT_EQ(
        image->rgba_at(static_cast<int>(root.card_rect_.x0) + 20, static_cast<int>(root.card_rect_.y1) - 3),
        packed(theme.card));
    // The button is filled with the accent, and its label is drawn in the readable colour.
    EXPECT_EQ(image->rgba_at(
                  static_cast<int>(root.button_rect_.x0) + 4, static_cast<int>(root.button_rect_.y0) + 4),
        packed(theme.accent));
    const Color label = color::readable_text_color(theme.accent);
    int label_pixels = 0;
    // Only exact matches count, so anti-aliased glyph edges are excluded; a handful of solid
    // pixels is enough to show the label was drawn.
    for (int y = static_cast<int>(root.button_rect_.y0); y < static_cast<int>(root.button_rect_.y1); ++y) {
        for (int x = static_cast<int>(root.button_rect_.x0); x < static_cast<int>(root.button_rect_.x1);
             ++x) {
            label_pixels += image->rgba_at(x, y) == packed(label) ? 1 : 0;
        }
    }
    EXPECT_GT(label_pixels, 5);
    // Title text leaves ink on the card.
    int ink = 0;
    // Any pixel differing from the card colour counts as ink, anti-aliased edges included.
    for (int y = static_cast<int>(root.title_rect_.y0); y < static_cast<int>(root.title_rect_.y1); ++y) {
        for (int x = static_cast<int>(root.title_rect_.x0); x < static_cast<int>(root.title_rect_.x1); ++x) {
            ink += image->rgba_at(x, y) != packed(theme.card) ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 300);
    // The thumbnail's rounded clip leaves its very corner to the card.
    EXPECT_EQ(image->rgba_at(30, 30), packed(theme.card));
    // The gradient runs from violet at the top left to blue at the bottom right.
    const std::uint32_t top_left = image->rgba_at(40, 40);
    // Both points lie inside the thumbnail, which spans x 30 to 358 and y 30 to 199.
    const std::uint32_t bottom_right = image->rgba_at(348, 190);
    // The top byte is red: violet starts at 0x7c and blue ends at 0x0e, so red falls along the
    // gradient.
    EXPECT_GT(top_left >> 24, bottom_right >> 24);

    // Screenshots go to the folder named by the environment variable, or to a shots folder under
    // the build directory.
    const char* out = std::getenv("LUME_SHOT_DIR");
    const std::filesystem::path dir = out ? out : std::filesystem::path(LUME_BINARY_DIR) / "shots";
    std::filesystem::create_directories(dir);
    const auto path = dir / ("demo-" + std::to_string(GetParam()) + ".png");
    ASSERT_TRUE(launch::ShotFrame::write_png(*image, path));
    scene::CairoSurfacePtr read(cairo_image_surface_create_from_png(path.c_str()));
    ASSERT_EQ(cairo_surface_status(read.get()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(read.get()), 640);
    // After a successful write, no temporary .partial file may be left beside the PNG.
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".partial"));
}

INSTANTIATE_TEST_SUITE_P(Themes, ShotFrameTest, ::testing::Values(0, 1, 2));

TEST(ShotFrame, WritingToAMissingFolderFailsWithoutAFile)
{
    // A blank 4×4 snapshot is enough, since only the write path is tested.
    auto image = scene::RenderTarget::offscreen(4, 4)->snapshot();
    ASSERT_TRUE(image);
    const auto path = std::filesystem::path(LUME_BINARY_DIR) / "no-such-dir" / "x.png";
    auto written = launch::ShotFrame::write_png(*image, path);
    ASSERT_FALSE(written);
    // The error message must name the file that could not be written.
    EXPECT_NE(written.error().message.find("x.png"), std::string::npos);
}

TEST(Scene, WindowPixelsAndOffscreenImageGetTheSamePicture)
{
    scene::Scene s;
    s.fill_rounded_rect(Rect::from_size(4, 4, 40, 30), 6, Color::rgb(0x3b82f6));
    s.stroke_rounded_rect(Rect::from_size(4.5, 4.5, 39, 29), 5.5, 1, Color::white().with_alpha(0.5f));
    // The second argument is the layer opacity, so the full-frame red fill shows only inside the
    // circle, at half strength.
    s.push_clip(scene::ClipShape::circle({30, 30}, 10), 0.5f);
    s.fill_path(scene::Path::rounded_rect(Rect::from_size(0, 0, 64, 64), 0), Color::rgb(0xff0000));
    s.pop_clip();
    s.draw_icon(icon::Icon::Search, Rect::from_size(40, 4, 20, 20), Color::white());

    text::TextRenderer text;
    scene::CairoRenderer renderer(text);
    auto offscreen = scene::RenderTarget::offscreen(64, 48);
    ASSERT_TRUE(offscreen);
    offscreen->clear(Color::black());
    renderer.render(s, offscreen->context());
    std::vector<std::uint32_t> pixels(64 * 48, 0);
    // The stride is 64 pixels × 4 bytes, exactly one row of the vector.
    auto window = scene::RenderTarget::for_pixels(pixels.data(), 64, 48, 64 * 4);
    ASSERT_TRUE(window);
    window->clear(Color::black());
    renderer.render(s, window->context());
    const auto a = offscreen->snapshot();
    const auto b = window->snapshot();
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            ASSERT_EQ(a->rgba_at(x, y), b->rgba_at(x, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(a->rgba_at(10, 20), packed(Color::rgb(0x3b82f6)));
    // Half-opaque red over blue inside the circle, untouched outside it.
    const std::uint32_t mixed = a->rgba_at(30, 30);
    // Red over blue at half opacity: (255 + 0x3b) / 2 = 157, within a tolerance of 2.
    EXPECT_NEAR(static_cast<int>(mixed >> 24), (255 + 0x3b) / 2, 2);
    // This point lies below the blue box, which ends at y 34, and outside the circle, which
    // reaches y 40, so it stays black.
    EXPECT_EQ(a->rgba_at(30, 44), packed(Color::black()));
    // A stride of 8 bytes is shorter than a 64-pixel row, so the target is refused.
    EXPECT_FALSE(scene::RenderTarget::for_pixels(pixels.data(), 64, 48, 8));
}

TEST(Scene, ImagesCoverTheirBoxInsideTheClip)
{
    // A 4x2 picture: red left half, green right half, drawn to cover a 20x20 box in a
    // circle: scaled by 10 and cropped to its middle 2x2 pixels.
    const std::uint8_t r[] = {255, 0, 0, 255};
    const std::uint8_t g[] = {0, 255, 0, 255};
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Each pixel copies 4 bytes from r for the left two columns and from g for the right
            // two.
            rgba.insert(rgba.end(), x < 2 ? std::begin(r) : std::begin(g), x < 2 ? std::end(r) : std::end(g));
        }
    }
    auto picture = scene::Image::from_rgba(4, 2, rgba);
    ASSERT_TRUE(picture);
    // A 4×3 picture needs 48 bytes but only 32 are given, so it is refused.
    EXPECT_FALSE(scene::Image::from_rgba(4, 3, rgba));
    scene::Scene s;
    // Covering 20×20 scales the 4×2 picture by 10 to 40×20, and the crop keeps the middle 20
    // columns, which are half red and half green.
    s.draw_image(*picture, Rect::from_size(10, 10, 20, 20), scene::ClipShape::circle({20, 20}, 10));
    text::TextRenderer text;
    auto target = scene::RenderTarget::offscreen(40, 40);
    target->clear(Color::black());
    scene::CairoRenderer(text).render(s, target->context());
    const auto image = target->snapshot();
    EXPECT_EQ(image->rgba_at(20, 5), packed(Color::black())); // outside the box
    EXPECT_EQ(image->rgba_at(11, 11), packed(Color::black())); // box corner, outside the circle
    // Shifting by 8 drops the alpha byte and leaves RGB.
    EXPECT_EQ(image->rgba_at(12, 20) >> 8, 0xff0000u); // left half red
    EXPECT_EQ(image->rgba_at(28, 20) >> 8, 0x00ff00u); // right half green
}

TEST(TextRenderer, MeasuresWrapsAndEllipsises)
{
    text::TextRenderer text;
    const text::TextStyle plain {.size = 14.0f};
    const auto one_line = text.measure("Lume plays videos", plain);
    EXPECT_GT(one_line.width, 80.0f);
    EXPECT_LT(one_line.height, 20.0f);
    text::TextStyle bold = plain;
    bold.weight = text::FontWeight::Bold;
    EXPECT_GT(text.measure("Lume plays videos", bold).width, one_line.width);
    text::TextStyle narrow = plain;
    narrow.wrap_width = 60.0f;
    const auto wrapped = text.measure("Lume plays videos", narrow);
    EXPECT_LE(wrapped.width, 60.0f);
    // At 60 wide the text needs at least two lines, so the height nearly doubles.
    EXPECT_GT(wrapped.height, one_line.height * 1.8f);
    text::TextStyle cut = narrow;
    cut.overflow = text::Overflow::Ellipsis;
    cut.max_lines = 1;
    const auto ellipsised = text.measure("Lume plays videos", cut);
    EXPECT_LE(ellipsised.width, 60.0f);
    // An ellipsis with one line allowed keeps the height of a single line.
    EXPECT_EQ(ellipsised.height, one_line.height);

    // Measuring again is a cache hit: no new layout.
    const auto created = text.layouts_created();
    text.measure("Lume plays videos", narrow);
    EXPECT_EQ(text.layouts_created(), created);
}

TEST(Presence, CullsOnlyWhatHasNoAreaOnScreen)
{
    const auto ctx = presence::PresenceCtx::with_visible(Rect {0, 0, 100, 100});
    EXPECT_FALSE(ctx.culls(Rect {50, 50, 150, 150}));
    // Rect takes x0, y0, x1, y1; touching along x = 100 overlaps with zero area and is therefore
    // culled.
    EXPECT_TRUE(ctx.culls(Rect {100, 0, 200, 100})); // touches along an edge
    EXPECT_TRUE(ctx.culls(Rect {0, 200, 100, 300}));
    // An empty context has no visible area to test against and culls nothing.
    EXPECT_FALSE(presence::PresenceCtx::empty().culls(Rect {500, 500, 600, 600}));
}

} // namespace
