#include "orvo/ui/scene/cairo_renderer.hpp"

#include "orvo/ui/scene/cairo_handles.hpp"
#include "orvo/ui/scene/glyph.hpp"
#include "orvo/ui/scene/surface_key.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

namespace orvo_ui::scene {

namespace {

void trace(cairo_t* cr, const Path& path)
{
    cairo_new_path(cr);
    for (const Path::Element& e : path.elements()) {
        switch (e.kind) {
        case Path::Element::Kind::MoveTo:
            cairo_move_to(cr, e.p[0].x, e.p[0].y);
            break;
        case Path::Element::Kind::LineTo:
            cairo_line_to(cr, e.p[0].x, e.p[0].y);
            break;
        case Path::Element::Kind::CurveTo:
            cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
            break;
        case Path::Element::Kind::Arc:
            cairo_arc(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x);
            break;
        case Path::Element::Kind::Close:
            cairo_close_path(cr);
            break;
        }
    }
}

void trace_shape(cairo_t* cr, const ClipShape& shape)
{
    switch (shape.kind) {
    case ClipShape::Kind::Rect:
        cairo_new_path(cr);
        cairo_rectangle(cr, shape.rect.x0, shape.rect.y0, shape.rect.width(), shape.rect.height());
        break;
    case ClipShape::Kind::RoundedRect:
        trace(cr, Path::rounded_rect(shape.rect, shape.radius));
        break;
    case ClipShape::Kind::Circle:
        trace(cr, Path::circle(shape.rect.center(), shape.radius));
        break;
    }
}

// Premultiplied ARGB32 of a colour.
std::uint32_t premultiplied(const color::Color& c)
{
    auto byte = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
    return (byte(c.a) << 24) | (byte(c.r * c.a) << 16) | (byte(c.g * c.a) << 8) | byte(c.b * c.a);
}

color::Color mix(const color::Color& a, const color::Color& b, double t)
{
    auto m = [t](float x, float y) { return static_cast<float>(x + (y - x) * t); };
    return color::Color {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

// A two-stop linear gradient is an affine function of the position as long as it does
// not reach beyond its stops, so over a box where it stays between them it equals a 2x2
// picture of its corner colours scaled up bilinearly, which pixman draws many times
// faster than a gradient. Returns false when the gradient leaves its stops in the box.
bool set_gradient_as_image(cairo_t* cr, const LinearGradient& g, const Rect& box)
{
    const double x0 = box.x0;
    const double y0 = box.y0;
    const double x1 = box.x1;
    const double y1 = box.y1;
    const double dx = g.to.x - g.from.x;
    const double dy = g.to.y - g.from.y;
    const double length2 = dx * dx + dy * dy;
    if (length2 <= 0.0 || x1 - x0 < 1.0 || y1 - y0 < 1.0) {
        return false;
    }
    auto t = [&](double x, double y) { return ((x - g.from.x) * dx + (y - g.from.y) * dy) / length2; };
    const double corners[4] = {t(x0, y0), t(x1, y0), t(x0, y1), t(x1, y1)};
    for (double c : corners) {
        if (c < -1e-6 || c > 1.0 + 1e-6) {
            return false;
        }
    }
    CairoSurfacePtr image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2));
    cairo_surface_flush(image.get());
    auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(image.get()));
    const int stride = cairo_image_surface_get_stride(image.get()) / 4;
    pixels[0] = premultiplied(mix(g.from_color, g.to_color, corners[0]));
    pixels[1] = premultiplied(mix(g.from_color, g.to_color, corners[1]));
    pixels[stride] = premultiplied(mix(g.from_color, g.to_color, corners[2]));
    pixels[stride + 1] = premultiplied(mix(g.from_color, g.to_color, corners[3]));
    cairo_surface_mark_dirty(image.get());
    CairoPatternPtr pattern(cairo_pattern_create_for_surface(image.get()));
    // Pixel centres (0.5, 0.5) and (1.5, 1.5) land on the box's corners.
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, 1.0 / (x1 - x0), 1.0 / (y1 - y0));
    cairo_matrix_translate(&m, -x0, -y0);
    cairo_matrix_t shift;
    cairo_matrix_init_translate(&shift, 0.5, 0.5);
    cairo_matrix_multiply(&m, &m, &shift);
    cairo_pattern_set_matrix(pattern.get(), &m);
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern.get());
    return true;
}

void set_gradient(cairo_t* cr, const LinearGradient& g, const Rect& box)
{
    if (set_gradient_as_image(cr, g, box)) {
        return;
    }
    CairoPatternPtr pattern(cairo_pattern_create_linear(g.from.x, g.from.y, g.to.x, g.to.y));
    cairo_pattern_add_color_stop_rgba(
        pattern.get(), 0.0, g.from_color.r, g.from_color.g, g.from_color.b, g.from_color.a);
    cairo_pattern_add_color_stop_rgba(
        pattern.get(), 1.0, g.to_color.r, g.to_color.g, g.to_color.b, g.to_color.a);
    cairo_set_source(cr, pattern.get());
}

void fill_with_gradient(cairo_t* cr, const Path& path, const LinearGradient& g)
{
    trace(cr, path);
    set_gradient(cr, g, path.bounds());
    cairo_fill(cr);
}

// A picture that comes out within a device pixel of its own size (as pictures rasterised
// for their box do, their box being a fraction of a pixel off the grid) is drawn at its own
// size on whole device pixels: the copy is then exact, and cairo takes the plain copy
// rather than filtering every pixel. The padded edge fills what the rounding uncovers.
void align_to_device_pixels(cairo_t* cr, double width, double height)
{
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0.0 || m.yx != 0.0 || std::abs(m.xx - 1.0) * width > 1.0
        || std::abs(m.yy - 1.0) * height > 1.0) {
        return;
    }
    m.xx = 1.0;
    m.yy = 1.0;
    m.x0 = std::round(m.x0);
    m.y0 = std::round(m.y0);
    cairo_set_matrix(cr, &m);
}

void paint_image(cairo_t* cr, const DrawImage& d)
{
    const Rect& r = d.rect;
    if (r.is_empty()) {
        return;
    }
    CairoSave save(cr);
    trace_shape(cr, d.clip);
    cairo_clip(cr);
    // Cover: scale so that the picture fills the box on both axes, centred.
    const double iw = std::max(1, d.image.width());
    const double ih = std::max(1, d.image.height());
    const double factor = std::max(r.width() / iw, r.height() / ih);
    const double dx = r.x0 + (r.width() - iw * factor) / 2.0;
    const double dy = r.y0 + (r.height() - ih * factor) / 2.0;
    cairo_translate(cr, dx, dy);
    cairo_scale(cr, factor, factor);
    align_to_device_pixels(cr, iw, ih);
    cairo_set_source_surface(cr, d.image.surface(), 0.0, 0.0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
}

// Cached pictures are drawn from content moved so that its box starts at the origin,
// with coordinates on a grid of 1/1024 pixel. Content that moved by whole pixels then
// gives the same numbers, and so the same key, although the subtraction itself rounds.
constexpr double kGrid = 1024.0;
// Larger pictures are drawn directly: they would crowd out many small ones.
constexpr int kMaxCachedSide = 2048;
constexpr std::size_t kMaxCachedShare = 4; // at most a quarter of the cache's bytes

enum class CachedKind : std::uint64_t { GradientFill = 1, Image = 2 };

double on_grid(double v)
{
    // Adding zero turns -0 (from a tiny negative difference) into 0, as keys compare bits.
    return std::round(v * kGrid) / kGrid + 0.0;
}

Point on_grid(Point p, Point anchor)
{
    return Point {on_grid(p.x - anchor.x), on_grid(p.y - anchor.y)};
}

void add(SurfaceKey& key, Point p)
{
    key.add(p.x).add(p.y);
}

void add(SurfaceKey& key, const color::Color& c)
{
    key.add(c.r).add(c.g).add(c.b).add(c.a);
}

void add(SurfaceKey& key, const Rect& r)
{
    key.add(r.x0).add(r.y0).add(r.x1).add(r.y1);
}

// The path moved by -anchor onto the grid; its numbers go into the key.
Path relative(const Path& path, Point anchor, SurfaceKey& key)
{
    Path out;
    for (const Path::Element& e : path.elements()) {
        key.add_word(static_cast<std::uint64_t>(e.kind));
        switch (e.kind) {
        case Path::Element::Kind::MoveTo: {
            const Point p = on_grid(e.p[0], anchor);
            add(key, p);
            out.move_to(p.x, p.y);
            break;
        }
        case Path::Element::Kind::LineTo: {
            const Point p = on_grid(e.p[0], anchor);
            add(key, p);
            out.line_to(p.x, p.y);
            break;
        }
        case Path::Element::Kind::CurveTo: {
            const Point a = on_grid(e.p[0], anchor);
            const Point b = on_grid(e.p[1], anchor);
            const Point c = on_grid(e.p[2], anchor);
            add(key, a);
            add(key, b);
            add(key, c);
            out.curve_to(a.x, a.y, b.x, b.y, c.x, c.y);
            break;
        }
        case Path::Element::Kind::Arc: {
            const Point c = on_grid(e.p[0], anchor);
            add(key, c);
            key.add(e.p[1].x).add(e.p[1].y).add(e.p[2].x);
            out.arc(c.x, c.y, e.p[1].x, e.p[1].y, e.p[2].x);
            break;
        }
        case Path::Element::Kind::Close:
            out.close();
            break;
        }
    }
    return out;
}

Rect relative(const Rect& r, Point anchor)
{
    const Point a = on_grid(Point {r.x0, r.y0}, anchor);
    const Point b = on_grid(Point {r.x1, r.y1}, anchor);
    return Rect {a.x, a.y, b.x, b.y};
}

// Where a cached picture of a box lands on the device: the whole-pixel corner of its
// surface, the surface's size, and the matrix that draws content moved to the origin
// (see relative) into that surface.
struct Placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    cairo_matrix_t matrix {};
};

// Places a box of the given absolute user-space origin and grid-aligned relative size,
// and adds what the pixels depend on (scale and sub-pixel phase) to the key. Nothing
// when the context rotates, skews or mirrors, or when the picture would be too large.
std::optional<Placement> place(
    cairo_t* cr, Point origin, const Rect& relative_box, std::size_t max_bytes, SurfaceKey& key)
{
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0.0 || m.yx != 0.0 || !(m.xx > 0.0) || !(m.yy > 0.0)) {
        return std::nullopt;
    }
    const double ax = m.xx * origin.x + m.x0;
    const double ay = m.yy * origin.y + m.y0;
    if (!std::isfinite(ax) || !std::isfinite(ay) || std::abs(ax) > 1e9 || std::abs(ay) > 1e9) {
        return std::nullopt;
    }
    const double ox = std::floor(ax);
    const double oy = std::floor(ay);
    const double phase_x = on_grid(ax - ox);
    const double phase_y = on_grid(ay - oy);
    const double width = std::ceil(phase_x + m.xx * relative_box.x1);
    const double height = std::ceil(phase_y + m.yy * relative_box.y1);
    if (!(width >= 1.0 && height >= 1.0 && width <= kMaxCachedSide && height <= kMaxCachedSide)
        || width * height * 4.0 > static_cast<double>(max_bytes)) {
        return std::nullopt;
    }
    key.add(m.xx).add(m.yy).add(phase_x).add(phase_y);
    Placement at;
    at.x = static_cast<int>(ox);
    at.y = static_cast<int>(oy);
    at.width = static_cast<int>(width);
    at.height = static_cast<int>(height);
    cairo_matrix_init(&at.matrix, m.xx, 0.0, 0.0, m.yy, phase_x, phase_y);
    return at;
}

// Copies the surface onto the context with its corner at a whole device pixel: a plain
// composite without filtering.
void blit(cairo_t* cr, cairo_surface_t* surface, const Placement& at)
{
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, surface, at.x, at.y);
    cairo_paint(cr);
    cairo_set_matrix(cr, &saved);
}

// Draws the picture from the cache, rasterising it there first when it is missing but
// asked for repeatedly. Returns false when the caller is to draw directly instead.
template<typename Draw>
bool draw_cached(cairo_t* cr, SurfaceCache& cache, SurfaceKey key, const Placement& at,
    cairo_surface_t* pinned, Draw&& draw)
{
    if (cairo_surface_t* hit = cache.find(key)) {
        blit(cr, hit, at);
        return true;
    }
    if (!cache.note_miss(key)) {
        return false;
    }
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, at.width, at.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return false;
    }
    // Cairo turns drawing onto a surface it knows to be clear into unbounded copies
    // that pixman composites on its slow general path; the memory is zeroed already.
    cairo_surface_mark_dirty(surface.get());
    {
        CairoContextPtr context(cairo_create(surface.get()));
        cairo_set_matrix(context.get(), &at.matrix);
        draw(context.get());
    }
    cairo_surface_flush(surface.get());
    blit(cr, surface.get(), at);
    CairoSurfacePtr pin;
    if (pinned) {
        pin.reset(cairo_surface_reference(pinned));
    }
    (void)cache.insert(std::move(key), std::move(surface), std::move(pin));
    return true;
}

void fill_gradient_cached(cairo_t* cr, SurfaceCache& cache, const Path& path, const LinearGradient& g)
{
    const Rect box = path.bounds();
    if (box.is_empty()) {
        return; // a fill of no area paints nothing
    }
    const Point anchor {box.x0, box.y0};
    SurfaceKey key;
    key.add_word(static_cast<std::uint64_t>(CachedKind::GradientFill));
    const auto at = place(cr, anchor, relative(box, anchor), cache.capacity_bytes() / kMaxCachedShare, key);
    if (!at) {
        fill_with_gradient(cr, path, g);
        return;
    }
    const Path moved = relative(path, anchor, key);
    const LinearGradient moved_gradient {
        on_grid(g.from, anchor), on_grid(g.to, anchor), g.from_color, g.to_color};
    add(key, moved_gradient.from);
    add(key, moved_gradient.to);
    add(key, g.from_color);
    add(key, g.to_color);
    const bool drawn = draw_cached(cr, cache, std::move(key), *at, nullptr,
        [&](cairo_t* c) { fill_with_gradient(c, moved, moved_gradient); });
    if (!drawn) {
        fill_with_gradient(cr, path, g);
    }
}

Rect intersection(const Rect& a, const Rect& b)
{
    return Rect {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

void draw_image_cached(cairo_t* cr, SurfaceCache& cache, const DrawImage& d)
{
    const Rect box = intersection(d.rect, d.clip.rect);
    if (d.rect.is_empty() || box.is_empty()) {
        return;
    }
    if (d.motion == ImageMotion::Video) {
        // A copy of it would fill the cache with pictures no frame shows again.
        paint_image(cr, d);
        return;
    }
    const Point anchor {box.x0, box.y0};
    SurfaceKey key;
    // Named by its pixels rather than its surface: pictures over the same pixels (a widget's
    // picture made again when the page is built again) are one picture. The entry pins the
    // surface, which keeps its pixels, so their address names nothing else while it lives.
    key.add_word(static_cast<std::uint64_t>(CachedKind::Image))
        .add_address(cairo_image_surface_get_data(d.image.surface()));
    const auto at = place(cr, anchor, relative(box, anchor), cache.capacity_bytes() / kMaxCachedShare, key);
    if (!at) {
        paint_image(cr, d);
        return;
    }
    DrawImage moved {d.image, relative(d.rect, anchor),
        ClipShape {d.clip.kind, relative(d.clip.rect, anchor), d.clip.radius}, d.motion};
    add(key, moved.rect);
    key.add_word(static_cast<std::uint64_t>(moved.clip.kind));
    add(key, moved.clip.rect);
    key.add(moved.clip.radius);
    const bool drawn = draw_cached(
        cr, cache, std::move(key), *at, d.image.surface(), [&](cairo_t* c) { paint_image(c, moved); });
    if (!drawn) {
        paint_image(cr, d);
    }
}

// What a pushed layer has to undo when it is popped.
enum class Layer { Save, Group };

} // namespace

void CairoRenderer::render(const Scene& scene, cairo_t* cr)
{
    cache_.begin_frame();
    CairoSave outer(cr);
    cairo_scale(cr, scale_, scale_);
    std::vector<std::pair<Layer, float>> layers;
    for (const Command& command : scene.commands()) {
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, FillPath>) {
                    if (const auto* g = std::get_if<LinearGradient>(&c.paint)) {
                        fill_gradient_cached(cr, cache_, c.path, *g);
                    } else {
                        const auto& colour = std::get<color::Color>(c.paint);
                        trace(cr, c.path);
                        cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, colour.a);
                        cairo_fill(cr);
                    }
                } else if constexpr (std::is_same_v<T, StrokePath>) {
                    trace(cr, c.path);
                    cairo_set_source_rgba(cr, c.color.r, c.color.g, c.color.b, c.color.a);
                    cairo_set_line_width(cr, c.width);
                    cairo_set_miter_limit(cr, c.miter_limit);
                    cairo_stroke(cr);
                } else if constexpr (std::is_same_v<T, DrawImage>) {
                    draw_image_cached(cr, cache_, c);
                } else if constexpr (std::is_same_v<T, PushClip>) {
                    cairo_save(cr);
                    trace_shape(cr, c.shape);
                    cairo_clip(cr);
                    if (c.opacity < 1.0f) {
                        cairo_push_group(cr);
                        layers.emplace_back(Layer::Group, c.opacity);
                    } else {
                        layers.emplace_back(Layer::Save, 1.0f);
                    }
                } else if constexpr (std::is_same_v<T, PushTransform>) {
                    cairo_save(cr);
                    cairo_matrix_t m {c.transform.xx, c.transform.yx, c.transform.xy, c.transform.yy,
                        c.transform.x0, c.transform.y0};
                    cairo_transform(cr, &m);
                    layers.emplace_back(Layer::Save, 1.0f);
                } else if constexpr (std::is_same_v<T, PopClip> || std::is_same_v<T, PopTransform>) {
                    if (layers.empty()) {
                        return;
                    }
                    const auto [kind, opacity] = layers.back();
                    layers.pop_back();
                    if (kind == Layer::Group) {
                        cairo_pop_group_to_source(cr);
                        cairo_paint_with_alpha(cr, opacity);
                    }
                    cairo_restore(cr);
                } else if constexpr (std::is_same_v<T, DrawText>) {
                    if (text_ != nullptr) {
                        text_->draw(cr, c.text, c.style, c.origin.x, c.origin.y, c.color);
                    }
                } else if constexpr (std::is_same_v<T, DrawIcon>) {
                    const Glyph g = glyph(c.icon, c.rect);
                    cairo_set_source_rgba(cr, c.color.r, c.color.g, c.color.b, c.color.a);
                    if (!g.fill.empty()) {
                        trace(cr, g.fill);
                        cairo_fill(cr);
                    }
                    if (!g.stroke.empty()) {
                        trace(cr, g.stroke);
                        cairo_set_line_width(cr, g.stroke_width);
                        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                        cairo_stroke(cr);
                        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
                        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
                    }
                }
            },
            command);
    }
    while (!layers.empty()) {
        const auto [kind, opacity] = layers.back();
        layers.pop_back();
        if (kind == Layer::Group) {
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, opacity);
        }
        cairo_restore(cr);
    }
}

} // namespace orvo_ui::scene
