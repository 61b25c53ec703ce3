#include "orvo/ui/text/text_renderer.hpp"

#include <gtest/gtest.h>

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

} // namespace
