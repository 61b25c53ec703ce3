#pragma once

#include "orvo/ui/color/color.hpp"
#include "orvo/ui/geometry/rect.hpp"
#include "orvo/ui/icon/icon.hpp"
#include "orvo/ui/scene/image.hpp"
#include "orvo/ui/scene/paint.hpp"
#include "orvo/ui/scene/path.hpp"
#include "orvo/ui/text/text_style.hpp"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace orvo_ui::scene {

// A 2D affine map: x' = xx*x + xy*y + x0, y' = yx*x + yy*y + y0.
struct Affine {
    double xx = 1.0, yx = 0.0, xy = 0.0, yy = 1.0, x0 = 0.0, y0 = 0.0;

    static constexpr Affine translate(double dx, double dy) { return Affine {1.0, 0.0, 0.0, 1.0, dx, dy}; }
    static constexpr Affine scale(double s) { return Affine {s, 0.0, 0.0, s, 0.0, 0.0}; }
};

// The shape of a clip layer or of an image's clip.
struct ClipShape {
    enum class Kind : std::uint8_t { Rect, RoundedRect, Circle };
    Kind kind = Kind::Rect;
    Rect rect; // the rectangle, or the circle's bounding square
    double radius = 0.0;

    static ClipShape rectangle(const Rect& r) { return {Kind::Rect, r, 0.0}; }
    static ClipShape rounded(const Rect& r, double radius) { return {Kind::RoundedRect, r, radius}; }
    // The circle of the given centre and radius.
    static ClipShape circle(Point center, double radius)
    {
        return {Kind::Circle,
            Rect {center.x - radius, center.y - radius, center.x + radius, center.y + radius}, radius};
    }
};

struct FillPath {
    Path path;
    Paint paint;
};
struct StrokePath {
    Path path;
    double width;
    color::Color color;
    double miter_limit;
};
// How long a picture is shown: a renderer keeps a rasterised copy of a still picture for the
// frames that draw it again, never of a video's, each of which is shown for a frame or two.
enum class ImageMotion { Still, Video };
// The image scaled to cover the rectangle (cropped, centred), clipped to the shape.
struct DrawImage {
    Image image;
    Rect rect;
    ClipShape clip;
    ImageMotion motion = ImageMotion::Still;
};
struct PushClip {
    ClipShape shape;
    float opacity;
};
struct PopClip { };
struct DrawText {
    std::string text;
    text::TextStyle style;
    Point origin;
    color::Color color;
};
struct DrawIcon {
    icon::Icon icon;
    Rect rect;
    color::Color color;
};
struct PushTransform {
    Affine transform;
};
struct PopTransform { };

using Command = std::variant<FillPath, StrokePath, DrawImage, PushClip, PopClip, DrawText, DrawIcon,
    PushTransform, PopTransform>;

// A display list that widgets draw into during the paint step. Recording does no
// drawing; a renderer turns the list into pixels on a window surface or an off-screen
// image. Clip layers and transforms nest and must be popped in reverse order; a
// renderer closes any left open at the end.
class Scene {
public:
    void fill_rounded_rect(const Rect& rect, double radius, const Paint& paint);
    // Strokes the outline of the rectangle: the stroke is centred on its edge.
    void stroke_rounded_rect(
        const Rect& rect, double radius, double width, const color::Color& color, double miter_limit = 4.0);
    void fill_circle(Point center, double radius, const Paint& paint);
    void stroke_circle(Point center, double radius, double width, const color::Color& color);
    void fill_path(Path path, const Paint& paint);
    void stroke_path(Path path, double width, const color::Color& color, double miter_limit = 4.0);
    void draw_image(
        const Image& image, const Rect& rect, const ClipShape& clip, ImageMotion motion = ImageMotion::Still);
    // Everything drawn until the matching pop_clip is clipped to the shape and then
    // composited with the opacity.
    void push_clip(const ClipShape& shape, float opacity = 1.0f);
    void pop_clip();
    // Draws the text with the top-left corner of its layout at the origin.
    void draw_text(std::string text, const text::TextStyle& style, Point origin, const color::Color& color);
    void draw_icon(icon::Icon icon, const Rect& rect, const color::Color& color);
    void push_transform(const Affine& transform);
    void pop_transform();

    const std::vector<Command>& commands() const { return commands_; }
    void clear() { commands_.clear(); }

private:
    std::vector<Command> commands_;
};

} // namespace orvo_ui::scene
