#include "orvo/ui/text/font_warmup.hpp"
#include "orvo/ui/text/text_renderer.hpp"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <functional>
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
        [](TextStyle& s) { s.wrap_width = 120.0f; },
        [](TextStyle& s) { s.wrap_width = -1.0f; },
        [](TextStyle& s) {
            s.wrap_width = 120.0f;
            s.overflow = Overflow::Ellipsis;
        },
        [](TextStyle& s) {
            s.wrap_width = 120.0f;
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
TEST(FontWarmup, TheFirstRendererTakesTheWarmedMapAndMeasuresAsAFreshOneDoes)
{
    EXPECT_FALSE(take_warm_font_map()) << "nothing to take before a warm-up";

    const TextStyle caption {.size = 12.5f};
    const TextStyle title {.size = 21.0f, .weight = FontWeight::Semibold};
    start_font_warmup({caption, title});
    TextRenderer warmed(2.0f);
    TextRenderer fresh(2.0f, GObjectPtr<PangoFontMap>(pango_cairo_font_map_new()));

    // Warmed styles, a size and a family the warm-up did not load, wrapping, and text that
    // falls back to other fonts: all measure alike.
    const std::vector<TextStyle> styles = {
        caption,
        title,
        {.size = 17.0f},
        {.family = "DejaVu Serif", .size = 12.5f},
        {.size = 12.5f, .wrap_width = 60.0f, .overflow = Overflow::Ellipsis, .max_lines = 2},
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
    const TextRenderer later;
    EXPECT_NE(later.font_map().get(), warmed.font_map().get());
    start_font_warmup({caption});
    EXPECT_FALSE(take_warm_font_map());
}

} // namespace
