/*
 * Records widget drawing as commands appended to one list, in call order, without drawing
 * anything. Each method wraps its arguments in one command type, building rounded rectangles and
 * circles into paths at once. Nothing here checks that pushed clips and transforms are popped in
 * order.
 */
#include "orvo/ui/scene/scene.hpp"

namespace orvo_ui::scene {

void Scene::fill_rounded_rect(const Rect& rect, double radius, const Paint& paint)
{
    // A radius of zero or less records a plain four-sided rectangle rather than arcs.
    commands_.emplace_back(FillPath {Path::rounded_rect(rect, radius), paint});
}

void Scene::stroke_rounded_rect(
    const Rect& rect, double radius, double width, const color::Color& color, double miter_limit)
{
    commands_.emplace_back(StrokePath {Path::rounded_rect(rect, radius), width, color, miter_limit});
}

void Scene::fill_circle(Point center, double radius, const Paint& paint)
{
    commands_.emplace_back(FillPath {Path::circle(center, radius), paint});
}

void Scene::stroke_circle(Point center, double radius, double width, const color::Color& color)
{
    // A fixed miter limit of 4.0 is recorded, matching the default of the other stroke methods.
    commands_.emplace_back(StrokePath {Path::circle(center, radius), width, color, 4.0});
}

void Scene::fill_path(Path path, const Paint& paint)
{
    commands_.emplace_back(FillPath {std::move(path), paint});
}

void Scene::stroke_path(Path path, double width, const color::Color& color, double miter_limit)
{
    commands_.emplace_back(StrokePath {std::move(path), width, color, miter_limit});
}

void Scene::draw_image(const Image& image, const Rect& rect, const ClipShape& clip, ImageMotion motion)
{
    // The image is stored by value, sharing its pixels; one still being painted aside is recorded
    // without waiting for the painting.
    commands_.emplace_back(DrawImage {image, rect, clip, motion});
}

void Scene::push_clip(const ClipShape& shape, float opacity)
{
    commands_.emplace_back(PushClip {shape, opacity});
}

void Scene::pop_clip()
{
    commands_.emplace_back(PopClip {});
}

void Scene::draw_text(std::string text, const text::TextStyle& style, Point origin, const color::Color& color)
{
    commands_.emplace_back(DrawText {std::move(text), style, origin, color});
}

void Scene::draw_icon(icon::Icon icon, const Rect& rect, const color::Color& color)
{
    commands_.emplace_back(DrawIcon {icon, rect, color});
}

void Scene::push_transform(const Affine& transform)
{
    commands_.emplace_back(PushTransform {transform});
}

void Scene::pop_transform()
{
    commands_.emplace_back(PopTransform {});
}

} // namespace orvo_ui::scene
