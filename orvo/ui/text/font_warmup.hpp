#pragma once

#include "orvo/ui/text/gobject_ptr.hpp"
#include "orvo/ui/text/text_style.hpp"

#include <pango/pango.h>

#include <vector>

namespace orvo_ui::text {

// Reads the font configuration and loads the fonts of `styles` on a thread of their own,
// into a font map that a `TextRenderer` made afterwards takes over: the window
// system connects meanwhile, and the first frame finds its fonts chosen, opened and
// measured. A style that cuts its text with an ellipsis has the ellipsis prepared too.
// Styles the frame does not use cost only time on that thread; a style missing from the
// list is loaded when first used, as without a warm-up. Call once, before the first
// renderer; a second call does nothing.
void start_font_warmup(std::vector<TextStyle> styles);

// The font map the warm-up prepared, waiting for it if it is still at work; empty when no
// warm-up was started, when it failed, or when it was taken already.
[[nodiscard]] GObjectPtr<PangoFontMap> take_warm_font_map();

} // namespace orvo_ui::text
