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

// Measures and draws text with Pango. Layouts are kept in a cache keyed by text and style,
// so measuring the same label again (every re-layout) and drawing it after measuring cost a
// lookup. A left-to-right text of one line that fits a wrap width is the same layout as the
// text unwrapped: once the unwrapped layout is kept, the wrapped style shares it instead of
// shaping the text again. Glyph metrics are unhinted, so sizes scale linearly and do not
// depend on the surface drawn to. Use on the UI thread only.
//
// The cache is bounded by entries and by bytes (a drawn text's coverage mask and an
// estimate of its layout), the least recently used going first: a field whose text grows
// with every keystroke leaves one entry per length behind, each larger than the last, so a
// bound on entries alone lets it hold hundreds of megabytes. A text whose mask alone would
// be too large to keep is drawn straight from its layout.
class TextRenderer {
public:
    // scale_factor: device pixels per layout pixel of the surfaces drawn to. With a font map
    // of its own, or with the given Pango cairo font map (such as the one a font warm-up
    // prepared, font_warmup.hpp) when that is not empty.
    explicit TextRenderer(float scale_factor = 1.0f, GObjectPtr<PangoFontMap> font_map = {});

    // The most the cache keeps, in entries and in bytes.
    static constexpr std::size_t kCacheEntries = 2048;
    static constexpr std::size_t kCacheBytes = std::size_t {8} << 20;
    // The largest coverage mask kept; a larger text is drawn from its layout every time.
    static constexpr std::size_t kMaxMaskBytes = std::size_t {4} << 20;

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
    // What the cache holds: entries, and their bytes as it counts them.
    std::size_t cached_entries() const { return cache_.size(); }
    std::size_t cached_bytes() const { return cached_bytes_; }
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
        std::size_t layout_bytes = 0; // estimated
    };
    static std::size_t mask_bytes(const Mask& mask);
    // Renders the entry's mask at the scale, unless it would be larger than a mask is kept;
    // answers whether it did.
    bool render_mask(Entry& entry, double scale);
    // Drops the least recently used entries, never the most recent one, until the cache is
    // within its bounds.
    void trim();

    Entry& entry(std::string_view text, const TextStyle& style);
    // The kept unwrapped layout of the text when it fits the style's wrap width unchanged.
    Entry* fitting_unwrapped(std::string_view text, const TextStyle& style);
    GObjectPtr<PangoLayout> make_layout(std::string_view text, const TextStyle& style) const;

    float scale_factor_;
    GObjectPtr<PangoFontMap> font_map_;
    GObjectPtr<PangoContext> context_;
    std::unordered_map<std::string, Entry> cache_;
    std::list<std::string> ages_; // most recently used first
    std::size_t cached_bytes_ = 0;
    std::uint64_t layouts_created_ = 0;
};

} // namespace orvo_ui::text
