#include "orvo/ui/text/text_renderer.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace orvo_ui::text {

namespace {

// What a layout holds besides the text, per byte of it: Pango keeps each character's
// attributes and each glyph's metrics and cluster (about 35 bytes a character were seen on
// long lines).
constexpr std::size_t kLayoutBytesPerTextByte = 40;
constexpr std::size_t kLayoutBytes = 1024;
// Cairo's image surfaces are at most this wide and high.
constexpr int kMaxSurfaceSide = 32767;
// Pango's resolution that makes one point one layout pixel.
constexpr double kPointsPerInch = 72.0;

PangoWeight pango_weight(FontWeight weight)
{
    switch (weight) {
    case FontWeight::Medium:
        return PANGO_WEIGHT_MEDIUM;
    case FontWeight::Semibold:
        return PANGO_WEIGHT_SEMIBOLD;
    case FontWeight::Bold:
        return PANGO_WEIGHT_BOLD;
    case FontWeight::Regular:
        break;
    }
    return PANGO_WEIGHT_NORMAL;
}

template<typename T> void append_bytes(std::string& out, const T& value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// The style's fields as raw bytes, then the family after its length, then the text:
// every field has a fixed place, so two keys are equal only for equal inputs. Formatting
// the numbers as text used to cost more than the lookup itself.
std::string cache_key(std::string_view text, const TextStyle& style)
{
    std::string key;
    key.reserve(32 + style.family.size() + text.size());
    append_bytes(key, style.size);
    append_bytes(key, style.line_height);
    append_bytes(key, style.wrap_width.value_or(0.0f));
    append_bytes(key, style.max_lines);
    key.push_back(static_cast<char>(style.weight));
    key.push_back(static_cast<char>(style.overflow));
    key.push_back(style.wrap_width ? '\1' : '\0');
    append_bytes(key, style.family.size());
    key.append(style.family);
    key.append(text);
    return key;
}

// A wrap width in Pango units, as the layout is given it.
int wrap_units(float wrap_width)
{
    return static_cast<int>(std::max(0.0f, wrap_width) * PANGO_SCALE);
}

std::size_t a8_bytes(int width, int height)
{
    return static_cast<std::size_t>(cairo_format_stride_for_width(CAIRO_FORMAT_A8, width))
        * static_cast<std::size_t>(height);
}

// Where a layout's coverage lies at a scale: both its ink and logical boxes, with a pixel to
// spare for antialiasing, in whole device pixels from the layout's corner.
struct MaskBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

MaskBox mask_box(PangoLayout* layout, double scale)
{
    PangoRectangle ink {};
    PangoRectangle logical {};
    pango_layout_get_extents(layout, &ink, &logical);
    const double x0 = std::min(ink.x, logical.x) / static_cast<double>(PANGO_SCALE) * scale;
    const double y0 = std::min(ink.y, logical.y) / static_cast<double>(PANGO_SCALE) * scale;
    const double x1
        = std::max(ink.x + ink.width, logical.x + logical.width) / static_cast<double>(PANGO_SCALE) * scale;
    const double y1
        = std::max(ink.y + ink.height, logical.y + logical.height) / static_cast<double>(PANGO_SCALE) * scale;
    const int ox = static_cast<int>(std::floor(x0)) - 1;
    const int oy = static_cast<int>(std::floor(y0)) - 1;
    return MaskBox {ox, oy, std::max(1, static_cast<int>(std::ceil(x1)) + 1 - ox),
        std::max(1, static_cast<int>(std::ceil(y1)) + 1 - oy)};
}

// The layout's coverage within the box, as an A8 surface the caller owns.
cairo_surface_t* render_coverage(PangoLayout* layout, double scale, const MaskBox& box)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, box.width, box.height);
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, -box.x, -box.y);
    cairo_scale(cr, scale, scale);
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, layout);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

struct FontDescriptionDeleter {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};

struct FontOptionsDeleter {
    void operator()(cairo_font_options_t* o) const { cairo_font_options_destroy(o); }
};

} // namespace

TextRenderer::TextRenderer(float scale_factor, GObjectPtr<PangoFontMap> font_map)
    : scale_factor_(scale_factor > 0.0f ? scale_factor : 1.0f)
    , font_map_(font_map ? std::move(font_map) : GObjectPtr<PangoFontMap>(pango_cairo_font_map_new()))
    , context_(pango_font_map_create_context(font_map_.get()))
{
    // One layout pixel per point: font sizes are given in pixels. Changing the resolution
    // empties the map's caches, so a map that has it already keeps the fonts it loaded.
    auto* cairo_map = PANGO_CAIRO_FONT_MAP(font_map_.get());
    if (pango_cairo_font_map_get_resolution(cairo_map) != kPointsPerInch) {
        pango_cairo_font_map_set_resolution(cairo_map, kPointsPerInch);
    }
    std::unique_ptr<cairo_font_options_t, FontOptionsDeleter> options(cairo_font_options_create());
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context_.get(), options.get());
    pango_context_set_round_glyph_positions(context_.get(), FALSE);
}

GObjectPtr<PangoLayout> TextRenderer::make_layout(std::string_view text, const TextStyle& style) const
{
    GObjectPtr<PangoLayout> layout(pango_layout_new(context_.get()));
    std::unique_ptr<PangoFontDescription, FontDescriptionDeleter> font(pango_font_description_new());
    pango_font_description_set_family(font.get(), style.family.c_str());
    pango_font_description_set_weight(font.get(), pango_weight(style.weight));
    pango_font_description_set_absolute_size(font.get(), static_cast<double>(style.size) * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font.get());
    if (style.line_height > 0.0f) {
        pango_layout_set_line_spacing(layout.get(), style.line_height);
    }
    if (style.wrap_width) {
        pango_layout_set_width(layout.get(), wrap_units(*style.wrap_width));
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        if (style.overflow == Overflow::Ellipsis) {
            pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
            // A negative height counts lines.
            pango_layout_set_height(layout.get(), style.max_lines > 0 ? -style.max_lines : -1);
        }
    }
    pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
    return layout;
}

TextRenderer::Entry* TextRenderer::fitting_unwrapped(std::string_view text, const TextStyle& style)
{
    if (!style.wrap_width) {
        return nullptr;
    }
    TextStyle unwrapped = style;
    unwrapped.wrap_width.reset();
    const auto found = cache_.find(cache_key(text, unwrapped));
    if (found == cache_.end()) {
        return nullptr;
    }
    Entry& e = found->second;
    // Pango breaks a line only where it overflows the width and ellipsizes only what it
    // had to break, and a left-to-right line starts at the left edge whatever the width.
    if (!e.one_ltr_line || e.width_units > wrap_units(*style.wrap_width)) {
        return nullptr;
    }
    return &e;
}

TextRenderer::Entry& TextRenderer::entry(std::string_view text, const TextStyle& style)
{
    std::string key = cache_key(text, style);
    if (auto found = cache_.find(key); found != cache_.end()) {
        ages_.splice(ages_.begin(), ages_, found->second.age);
        return found->second;
    }
    GObjectPtr<PangoLayout> layout;
    TextSize size;
    int width_units = 0;
    bool one_ltr_line = false;
    if (const Entry* same = fitting_unwrapped(text, style)) {
        // Kept under this style's key too, so that the next lookup is one lookup.
        layout = same->layout;
        size = same->size;
        width_units = same->width_units;
        one_ltr_line = true;
    } else {
        layout = make_layout(text, style);
        ++layouts_created_;
        PangoRectangle logical {};
        pango_layout_get_extents(layout.get(), nullptr, &logical);
        size = TextSize {static_cast<float>(logical.width) / PANGO_SCALE,
            static_cast<float>(logical.height) / PANGO_SCALE};
        width_units = logical.width;
        one_ltr_line = pango_layout_get_line_count(layout.get()) == 1
            && pango_layout_get_line_readonly(layout.get(), 0)->resolved_dir == PANGO_DIRECTION_LTR;
    }
    ages_.push_front(key);
    const std::size_t layout_bytes = kLayoutBytes + kLayoutBytesPerTextByte * text.size();
    auto [it, inserted] = cache_.emplace(std::move(key),
        Entry {std::move(layout), size, width_units, one_ltr_line, ages_.begin(), {}, layout_bytes});
    (void)inserted;
    cached_bytes_ += layout_bytes;
    trim();
    return it->second;
}

void TextRenderer::trim()
{
    while ((cache_.size() > kCacheEntries || cached_bytes_ > kCacheBytes) && ages_.size() > 1) {
        const auto oldest = cache_.find(ages_.back());
        cached_bytes_ -= oldest->second.layout_bytes + mask_bytes(oldest->second.mask);
        cache_.erase(oldest);
        ages_.pop_back();
    }
}

TextSize TextRenderer::measure(std::string_view text, const TextStyle& style)
{
    return entry(text, style).size;
}

double TextRenderer::caret_x(std::string_view text, const TextStyle& style, std::size_t index)
{
    if (text.empty()) {
        return 0.0; // an empty layout costs Pango the font's full metrics
    }
    Entry& e = entry(text, style);
    PangoRectangle pos {};
    pango_layout_index_to_pos(e.layout.get(), static_cast<int>(std::min(index, text.size())), &pos);
    return static_cast<double>(pos.x) / PANGO_SCALE;
}

std::size_t TextRenderer::index_at_x(std::string_view text, const TextStyle& style, double x)
{
    if (text.empty()) {
        return 0;
    }
    Entry& e = entry(text, style);
    int index = 0;
    int trailing = 0;
    pango_layout_xy_to_index(e.layout.get(), static_cast<int>(x * PANGO_SCALE), 0, &index, &trailing);
    // `trailing` counts characters past the one at `index`; step over them whole.
    std::size_t at = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(text.size())));
    const gchar* base = text.data();
    for (int i = 0; i < trailing && at < text.size(); ++i) {
        const gchar* next = g_utf8_find_next_char(base + at, base + text.size());
        at = next == nullptr ? text.size() : std::min(text.size(), static_cast<std::size_t>(next - base));
    }
    return at;
}

std::size_t TextRenderer::mask_bytes(const Mask& mask)
{
    if (!mask.surface) {
        return 0;
    }
    return static_cast<std::size_t>(cairo_image_surface_get_stride(mask.surface.get()))
        * static_cast<std::size_t>(cairo_image_surface_get_height(mask.surface.get()));
}

bool TextRenderer::render_mask(Entry& e, double scale)
{
    cached_bytes_ -= mask_bytes(e.mask);
    e.mask = Mask {};
    const MaskBox box = mask_box(e.layout.get(), scale);
    if (box.width > kMaxSurfaceSide || box.height > kMaxSurfaceSide
        || a8_bytes(box.width, box.height) > kMaxMaskBytes) {
        return false;
    }
    e.mask.surface.reset(render_coverage(e.layout.get(), scale, box));
    e.mask.scale = scale;
    e.mask.origin_x = box.x;
    e.mask.origin_y = box.y;
    cached_bytes_ += mask_bytes(e.mask);
    return true;
}

void TextRenderer::draw(
    cairo_t* cr, std::string_view text, const TextStyle& style, double x, double y, const color::Color& color)
{
    Entry& e = entry(text, style);
    double sx = 1.0;
    double sy = 0.0;
    cairo_user_to_device_distance(cr, &sx, &sy);
    const double scale = std::hypot(sx, sy);
    const bool masked = (e.mask.surface && e.mask.scale == scale) || render_mask(e, scale);
    double dx = x;
    double dy = y;
    cairo_user_to_device(cr, &dx, &dy);
    const int left = static_cast<int>(std::round(dx));
    const int top = static_cast<int>(std::round(dy));
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    if (masked) {
        cairo_mask_surface(cr, e.mask.surface.get(), left + e.mask.origin_x, top + e.mask.origin_y);
        trim();
    } else {
        // Too large to keep: the coverage of the part within the clip alone, made for this
        // drawing, looks as that part of the whole mask would.
        double clip_x0 = 0.0;
        double clip_y0 = 0.0;
        double clip_x1 = 0.0;
        double clip_y1 = 0.0;
        cairo_clip_extents(cr, &clip_x0, &clip_y0, &clip_x1, &clip_y1);
        const MaskBox whole = mask_box(e.layout.get(), scale);
        const int x0 = std::max(whole.x, static_cast<int>(std::floor(clip_x0)) - left);
        const int y0 = std::max(whole.y, static_cast<int>(std::floor(clip_y0)) - top);
        // A target without bounds (a recording) gets as much as one surface holds.
        const int x1 = std::min(
            {whole.x + whole.width, static_cast<int>(std::ceil(clip_x1)) - left, x0 + kMaxSurfaceSide});
        const int y1 = std::min(
            {whole.y + whole.height, static_cast<int>(std::ceil(clip_y1)) - top, y0 + kMaxSurfaceSide});
        if (x0 < x1 && y0 < y1) {
            const MaskBox part {x0, y0, x1 - x0, y1 - y0};
            std::unique_ptr<cairo_surface_t, SurfaceDeleter> coverage(
                render_coverage(e.layout.get(), scale, part));
            cairo_mask_surface(cr, coverage.get(), left + part.x, top + part.y);
        }
    }
    cairo_restore(cr);
}

} // namespace orvo_ui::text
