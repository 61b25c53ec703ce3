#include "orvo/ui/scene/cairo_renderer.hpp"

#include "orvo/ui/icon/glyph.hpp"
#include "orvo/ui/scene/cairo_handles.hpp"

#include <algorithm>
#include <cstdint>
#include <numbers>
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
bool set_gradient_as_image(cairo_t* cr, const LinearGradient& g)
{
    double x0, y0, x1, y1;
    cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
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

// Expects the path to be traced already.
void set_source(cairo_t* cr, const Paint& paint)
{
    if (const auto* c = std::get_if<color::Color>(&paint)) {
        cairo_set_source_rgba(cr, c->r, c->g, c->b, c->a);
        return;
    }
    const auto& g = std::get<LinearGradient>(paint);
    if (set_gradient_as_image(cr, g)) {
        return;
    }
    CairoPatternPtr pattern(cairo_pattern_create_linear(g.from.x, g.from.y, g.to.x, g.to.y));
    cairo_pattern_add_color_stop_rgba(
        pattern.get(), 0.0, g.from_color.r, g.from_color.g, g.from_color.b, g.from_color.a);
    cairo_pattern_add_color_stop_rgba(
        pattern.get(), 1.0, g.to_color.r, g.to_color.g, g.to_color.b, g.to_color.a);
    cairo_set_source(cr, pattern.get());
}

void draw_image(cairo_t* cr, const DrawImage& d)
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
    cairo_set_source_surface(cr, d.image.surface(), 0.0, 0.0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
}

// What a pushed layer has to undo when it is popped.
enum class Layer { Save, Group };

} // namespace

void CairoRenderer::render(const Scene& scene, cairo_t* cr)
{
    CairoSave outer(cr);
    cairo_scale(cr, text_.scale_factor(), text_.scale_factor());
    std::vector<std::pair<Layer, float>> layers;
    for (const Command& command : scene.commands()) {
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, FillPath>) {
                    trace(cr, c.path);
                    set_source(cr, c.paint);
                    cairo_fill(cr);
                } else if constexpr (std::is_same_v<T, StrokePath>) {
                    trace(cr, c.path);
                    cairo_set_source_rgba(cr, c.color.r, c.color.g, c.color.b, c.color.a);
                    cairo_set_line_width(cr, c.width);
                    cairo_set_miter_limit(cr, c.miter_limit);
                    cairo_stroke(cr);
                } else if constexpr (std::is_same_v<T, DrawImage>) {
                    draw_image(cr, c);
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
                    text_.draw(cr, c.text, c.style, c.origin.x, c.origin.y, c.color);
                } else if constexpr (std::is_same_v<T, DrawIcon>) {
                    const icon::Glyph g = icon::glyph(c.icon, c.rect);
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
