#include "orvo/ui/layout/layout_tree.hpp"
#include "orvo/ui/text/font_warmup.hpp"
#include "orvo/ui/text/text_renderer.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "orvo/ui/widget/frame_context.hpp"
#include "orvo/ui/widget/text.hpp"

#include <cairo.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvo_ui::text;

TEST(TextRenderer, EveryFieldOfTheStyleNamesItsOwnLayout)
{
    // Each variant differs from the base in one field and must get a layout of its own:
    // sharing one would measure and draw the text in another style.
    const TextStyle base {.size = 14.0f};
    const std::vector<std::function<void(TextStyle&)>> variants = {
        [](TextStyle& s) { s.size = 15.0f; },
        [](TextStyle& s) { s.weight = FontWeight::Bold; },
        [](TextStyle& s) { s.line_height = 1.25f; },
        // Narrower than the text: a width it fits takes the unwrapped layout (below).
        [](TextStyle& s) { s.wrap_width = 60.0f; },
        [](TextStyle& s) { s.wrap_width = -1.0f; },
        [](TextStyle& s) {
            s.wrap_width = 60.0f;
            s.overflow = Overflow::Ellipsis;
        },
        [](TextStyle& s) {
            s.wrap_width = 60.0f;
            s.overflow = Overflow::Ellipsis;
            s.max_lines = 1;
        },
        [](TextStyle& s) { s.family = "DejaVu Serif"; },
    };
    TextRenderer text;
    text.measure("Lume plays videos", base);
    for (std::size_t i = 0; i < variants.size(); ++i) {
        TextStyle style = base;
        variants[i](style);
        const auto before = text.layouts_created();
        text.measure("Lume plays videos", style);
        EXPECT_EQ(text.layouts_created(), before + 1) << "variant " << i;
        text.measure("Lume plays videos", style);
        EXPECT_EQ(text.layouts_created(), before + 1) << "variant " << i << " again";
    }
    // The family and the text do not run into each other.
    TextStyle sans = base;
    sans.family = "DejaVu Sans";
    text.measure(" Mono x", sans);
    TextStyle longer = base;
    longer.family = "DejaVu Sans Mono";
    const auto before = text.layouts_created();
    text.measure(" x", longer);
    EXPECT_EQ(text.layouts_created(), before + 1);
}

// The warm-up is once per process; ctest runs each suite in a process of its own.
TEST(FontWarmup, ARendererWithTheWarmedMapMeasuresAsAFreshOneDoes)
{
    EXPECT_FALSE(take_warm_font_map()) << "nothing to take before a warm-up";

    const TextStyle caption {.size = 12.5f};
    const TextStyle title {.size = 21.0f, .weight = FontWeight::Semibold};
    const TextStyle cut_title {
        .size = 14.5f, .weight = FontWeight::Medium, .overflow = Overflow::Ellipsis, .max_lines = 1};
    start_font_warmup({caption, title, cut_title});
    auto map = take_warm_font_map();
    ASSERT_TRUE(map);
    TextRenderer warmed(2.0f, std::move(map));
    TextRenderer fresh(2.0f);

    // Warmed styles, a size and a family the warm-up did not load, wrapping, and text that
    // falls back to other fonts: all measure alike.
    const std::vector<TextStyle> styles = {
        caption,
        title,
        {.size = 17.0f},
        {.family = "DejaVu Serif", .size = 12.5f},
        {.size = 12.5f, .wrap_width = 60.0f, .overflow = Overflow::Ellipsis, .max_lines = 2},
        {.size = 14.5f,
            .weight = FontWeight::Medium,
            .wrap_width = 40.0f,
            .overflow = Overflow::Ellipsis,
            .max_lines = 1},
    };
    for (const std::string_view text : {"Lume plays videos", "Ünïcödé — 日本語の字幕", ""}) {
        for (std::size_t i = 0; i < styles.size(); ++i) {
            const TextSize a = warmed.measure(text, styles[i]);
            const TextSize b = fresh.measure(text, styles[i]);
            EXPECT_FLOAT_EQ(a.width, b.width) << text << ", style " << i;
            EXPECT_FLOAT_EQ(a.height, b.height) << text << ", style " << i;
        }
    }

    // The map is handed over once; a second warm-up does not start.
    EXPECT_FALSE(take_warm_font_map());
    start_font_warmup({caption});
    EXPECT_FALSE(take_warm_font_map());
}

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

// The pixels of the text drawn in the style at (3, 2) on a transparent picture.
std::vector<unsigned char> drawn(TextRenderer& text, std::string_view words, const TextStyle& style)
{
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 480, 80));
    cairo_t* cr = cairo_create(surface.get());
    text.draw(cr, words, style, 3.0, 2.0, orvo_ui::color::Color::white());
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    return {data, data + static_cast<std::size_t>(cairo_image_surface_get_stride(surface.get())) * 80};
}

TEST(TextRenderer, AWrapWidthTheUnwrappedLineFitsMeasuresAndDrawsAsPangoWrapsIt)
{
    // `reused` has laid each text out unwrapped before it is asked for a wrap width; `fresh`
    // never has, so Pango wraps every one of its layouts itself.
    const char* const texts[] = {"Gritbyte", "842K views \u2022 3 days ago", "ends in a space ",
        "Could early-universe black holes explain dark matter?",
        "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd", "left \u05e9\u05dc\u05d5\u05dd", "two\nlines",
        ""};
    std::vector<TextStyle> styles(4);
    styles[0].size = 12.5f;
    styles[1].weight = FontWeight::Semibold;
    styles[1].overflow = Overflow::Ellipsis;
    styles[1].max_lines = 1;
    styles[2].overflow = Overflow::Ellipsis;
    styles[2].max_lines = 2;
    styles[2].line_height = 1.3f;
    styles[3].family = "DejaVu Serif";
    TextRenderer reused;
    TextRenderer fresh;
    for (const char* words : texts) {
        for (const TextStyle& base : styles) {
            const float natural = reused.measure(words, base).width;
            const bool ltr_line = std::string_view(words).find('\n') == std::string_view::npos
                && std::string_view(words).find("\u05e9") == std::string_view::npos;
            for (const float width : {natural, natural + 0.5f, natural - 0.01f, natural / 2.0f}) {
                TextStyle style = base;
                style.wrap_width = width;
                const auto made = reused.layouts_created();
                const TextSize mine = reused.measure(words, style);
                const TextSize theirs = fresh.measure(words, style);
                const std::string where
                    = std::string(words) + " in " + style.family + " at " + std::to_string(width);
                EXPECT_EQ(mine.width, theirs.width) << where;
                EXPECT_EQ(mine.height, theirs.height) << where;
                EXPECT_TRUE(drawn(reused, words, style) == drawn(fresh, words, style)) << where;
                if (ltr_line && width >= natural) {
                    EXPECT_EQ(reused.layouts_created(), made) << where << ": shaped again";
                }
            }
        }
    }
}

TEST(TextRenderer, AFieldWhoseTextGrowsWithEveryKeystrokeKeepsTheCacheWithinItsBytes)
{
    // A query typed on and on, drawn after every few keys beside a label drawn every frame:
    // each length is a text of its own, each larger than the last.
    TextRenderer text;
    const TextStyle field {.size = 14.0f};
    const TextStyle label {.size = 13.0f, .weight = FontWeight::Medium};
    std::string query;
    std::size_t most = 0;
    while (query.size() < 4000) {
        query += "history ";
        drawn(text, query, field);
        drawn(text, "Home", label);
        most = std::max(most, text.cached_bytes());
        ASSERT_LE(text.cached_entries(), TextRenderer::kCacheEntries);
    }
    EXPECT_LE(most, TextRenderer::kCacheBytes);
    // The label drawn every frame stays while the field's old texts go.
    const auto made = text.layouts_created();
    drawn(text, "Home", label);
    EXPECT_EQ(text.layouts_created(), made);
}

TEST(TextRenderer, ALineTooLongForAMaskIsDrawnAsAShorterOneIs)
{
    // Far wider than an image surface may be: the part in the picture looks as the same
    // part of a shorter line does, and nothing of it is kept but its layout.
    TextRenderer text;
    const TextStyle style {.size = 14.0f};
    const std::string very_long(6000, 'W');
    const std::string longer_than_the_picture(80, 'W');
    ASSERT_GT(text.measure(very_long, style).width, 32767.0f);
    const auto pixels = drawn(text, very_long, style);
    EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](unsigned char c) { return c != 0; }));
    EXPECT_TRUE(pixels == drawn(text, longer_than_the_picture, style));
    EXPECT_LT(text.cached_bytes(), TextRenderer::kMaxMaskBytes);
}

TEST(TextWidget, MinContentWidthIsTheWidestWordAlone)
{
    using namespace orvo_ui;
    const theme::Theme theme = theme::Theme::dark();
    const presence::PresenceCtx presence = presence::PresenceCtx::empty();
    state::State state;
    const char* const texts[] = {"Could early-universe black holes explain dark matter?",
        "tabs\tand  double  spaces\tx", "one", " leading and trailing ",
        "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd \u05d2\u05d3\u05d5\u05dc", "carriage\rreturn word",
        ""};
    for (const char* words : texts) {
        TextRenderer text;
        widget::FrameContext ctx {theme, text, presence, state};
        widget::Text label = widget::Text(words, 14.5f).with_weight(FontWeight::Semibold);
        layout::LayoutTree tree;
        const auto node = label.build_layout(tree, ctx);
        ASSERT_TRUE(node);
        ASSERT_TRUE(tree.compute_layout(
            *node, {layout::AvailableSpace::min_content(), layout::AvailableSpace::max_content()}));

        // Each word measured on its own, in a renderer of its own, as the narrowest the
        // text can be; the text is then wrapped at that width.
        TextRenderer alone;
        TextStyle style {.size = 14.5f, .weight = FontWeight::Semibold};
        float widest = 0.0f;
        const std::string_view all(words);
        for (std::size_t start = 0; start <= all.size();) {
            const std::size_t end = std::min(all.find_first_of(" \n\t", start), all.size());
            if (end > start) {
                widest = std::max(widest, alone.measure(all.substr(start, end - start), style).width);
            }
            start = end + 1;
        }
        style.wrap_width = widest;
        const auto laid = tree.layout(*node);
        ASSERT_TRUE(laid);
        EXPECT_EQ(laid->width, alone.measure(words, style).width) << words;
        EXPECT_EQ(laid->height, alone.measure(words, style).height) << words;
    }
}

} // namespace
