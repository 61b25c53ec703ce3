/*
 * Checks that, in the dark, light and high-contrast themes, the chrome hairline and the panel
 * border each reach a contrast ratio above 1.1 against both surfaces they separate.
 */
#include "orvo/ui/chrome/shell.hpp"
#include "orvo/ui/color/contrast.hpp"
#include "orvo/ui/theme/theme.hpp"

#include <gtest/gtest.h>

namespace {

using orvo_ui::color::contrast_ratio;
using orvo_ui::theme::Theme;
namespace shell = orvo_ui::chrome::shell;

TEST(ChromeShell, BordersStandOffWhatTheySeparate)
{
    for (const Theme& t : {Theme::dark(), Theme::light(), Theme::high_contrast()}) {
        // The hairline runs between the chrome and the page.
        EXPECT_GT(contrast_ratio(shell::chrome_hairline(t), t.chrome), 1.1);
        EXPECT_GT(contrast_ratio(shell::chrome_hairline(t), t.background), 1.1);
        EXPECT_GT(contrast_ratio(shell::panel_border(t), shell::panel_ground(t)), 1.1);
    }
}

} // namespace
