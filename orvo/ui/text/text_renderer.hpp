#pragma once

#include "orvo/ui/color/color.hpp"
#include "orvo/ui/text/gobject_ptr.hpp"
#include "orvo/ui/text/text_style.hpp"

#include <cairo.h>
#include <pango/pango.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvo_ui::text {

struct TextSize {
    float width = 0.0f;
    float height = 0.0f;
};

// Measures and draws text with Pango. Layouts are kept in a bounded cache keyed by text
// and style, so measuring the same label again (every re-layout) and drawing it after
// measuring cost a lookup. A left-to-right text of one line that fits a wrap width is
// the same layout as the text unwrapped: once the unwrapped layout is kept, the wrapped
// style shares it instead of shaping the text again. Glyph metrics are unhinted, so sizes
// scale linearly and do not depend on the surface drawn to. Use on the UI thread only.
class TextRenderer {
public:
    // scale_factor: device pixels per layout pixel of the surfaces drawn to. With a font map
    // of its own, or with the given Pango cairo font map (such as the one a font warm-up
    // prepared, font_warmup.hpp) when that is not empty.
    explicit TextRenderer(float scale_factor = 1.0f, GObjectPtr<PangoFontMap> font_map = {});

    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    float scale_factor() const { return scale_factor_; }

    // The ink-independent logical size of the text laid out in the style.
    TextSize measure(std::string_view text, const TextStyle& style);
    // Draws with the top-left corner of the layout at (x, y) in the context's user space,
    // snapped to whole device pixels. The context may translate and scale, not rotate.
    void draw(cairo_t* cr, std::string_view text, const TextStyle& style, double x, double y,
        const color::Color& color);

    // For editing one line of text: the x of the caret before the byte at `index`, and
    // the byte offset of the caret position nearest to x (both from the text's left edge).
    double caret_x(std::string_view text, const TextStyle& style, std::size_t index);
    std::size_t index_at_x(std::string_view text, const TextStyle& style, double x);

    // Layouts created since construction; repeated measuring of one text creates one.
    std::uint64_t layouts_created() const { return layouts_created_; }
    // The font map, with the fonts it has loaded so far.
    GObjectPtr<PangoFontMap> font_map() const { return font_map_; }

private:
    struct SurfaceDeleter {
        void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    };
    // The text's coverage rendered once at one device scale, drawn again as a mask.
    struct Mask {
        std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface;
        double scale = 0.0;
        int origin_x = 0; // device pixels from the layout's corner to the mask's corner
        int origin_y = 0;
    };
    struct Entry {
        GObjectPtr<PangoLayout> layout;
        TextSize size;
        int width_units = 0; // the logical width in Pango units
        // One left-to-right line: any wrap width it fits leaves the layout as it is.
        bool one_ltr_line = false;
        std::list<std::string>::iterator age;
        Mask mask;
    };
    void render_mask(Entry& entry, double scale) const;

    Entry& entry(std::string_view text, const TextStyle& style);
    // The kept unwrapped layout of the text when it fits the style's wrap width unchanged.
    Entry* fitting_unwrapped(std::string_view text, const TextStyle& style);
    GObjectPtr<PangoLayout> make_layout(std::string_view text, const TextStyle& style) const;

    float scale_factor_;
    GObjectPtr<PangoFontMap> font_map_;
    GObjectPtr<PangoContext> context_;
    std::unordered_map<std::string, Entry> cache_;
    std::list<std::string> ages_; // most recently used first
    std::uint64_t layouts_created_ = 0;
};

} // namespace orvo_ui::text
