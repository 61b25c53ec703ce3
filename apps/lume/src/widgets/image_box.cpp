/*
 * Draws a picture cropped to fill a rounded box of fixed height, over a gradient placeholder
 * chosen by the key. The builders pass a source or a ready picture to the inherited picture state.
 * build_layout makes a leaf of the given height, and draw layers the placeholder and the picture
 * by the fade opacity.
 */
#include "widgets/image_box.hpp"

#include "orvo/ui/image_store/paint_image_cover.hpp"
#include "orvo/ui/widget/node_rect.hpp"
#include "widgets/avatar_colors.hpp"

namespace widgets {

namespace layout = orvo_ui::layout;
namespace scene = orvo_ui::scene;

ImageBox::ImageBox(std::string placeholder_key, float height, double radius)
    : placeholder_key_(std::move(placeholder_key))
    , radius_(radius)
    , height_(height)
{ }

ImageBox ImageBox::with_image(std::shared_ptr<orvo::media::ImageStore> store, std::string url) &&
{
    picture_.set_source(std::move(store), std::move(url));
    return std::move(*this);
}

ImageBox ImageBox::with_picture(scene::Image picture) &&
{
    picture_.set_picture(std::move(picture));
    return std::move(*this);
}

std::expected<layout::NodeId, layout::LayoutError> ImageBox::build_layout(
    layout::LayoutTree& tree, orvo_ui::widget::FrameContext& ctx)
{
    return orvo_ui::widget::full_width_leaf(tree, ctx, *this, height_);
}

void ImageBox::draw(scene::Scene& scene, orvo_ui::widget::FrameContext& ctx)
{
    // The negated comparisons also skip a box whose width or height is NaN, not only one that is
    // zero or negative.
    if (!(bounds_.width() > 0.0) || !(bounds_.height() > 0.0)) {
        return;
    }
    const auto& picture = picture_.picture();
    const float opacity = picture_opacity(ctx);
    // The placeholder is painted while the picture fades in as well, so the picture blends over it
    // and not over whatever lies behind the box.
    if (!picture || opacity < 1.0f) {
        const auto [from, to] = widgets::avatar_colors(placeholder_key_);
        scene.fill_rounded_rect(bounds_, radius_,
            scene::LinearGradient {{bounds_.x0, bounds_.y0}, {bounds_.x1, bounds_.y1}, from, to});
        scene.fill_rounded_rect(bounds_, radius_, orvo_ui::color::Color::black().with_alpha(30.0f / 255.0f));
    }
    if (picture) {
        const bool fading = opacity < 1.0f;
        if (fading) {
            scene.push_clip(scene::ClipShape::rectangle(bounds_), opacity);
        }
        orvo_ui::image_store::paint_image_cover(scene, *picture, bounds_, radius_);
        if (fading) {
            scene.pop_clip();
        }
    }
}

} // namespace widgets
