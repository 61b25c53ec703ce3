#include "widgets/thumbnail.hpp"

#include "orvo/base/format/format.hpp"
#include "orvo/ui/image_store/paint_image_cover.hpp"
#include "orvo/ui/scene/cairo_handles.hpp"
#include "orvo/ui/scene/cairo_renderer.hpp"
#include "orvo/ui/widget/node_rect.hpp"
#include "widgets/avatar_colors.hpp"
#include "widgets/badge.hpp"

#include <cairo.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace widgets {

namespace layout = orvo_ui::layout;
namespace scene = orvo_ui::scene;
using orvo_ui::color::Color;

namespace {

constexpr double kPictureRadius = 12.0;
constexpr float kBadgeTextSize = 11.0f;
const Color kLiveRed {0.8f, 0.0f, 0.0f, 1.0f};
const Color kProgressRed {1.0f, 0.0f, 0.2f, 1.0f};

Color white(int alpha)
{
    return Color::white().with_alpha(static_cast<float>(alpha) / 255.0f);
}
Color black(int alpha)
{
    return Color::black().with_alpha(static_cast<float>(alpha) / 255.0f);
}

// The circles and the play mark of the placeholder, unclipped; larger for a large one.
void draw_placeholder_marks(scene::Scene& scene, const orvo_ui::Rect& box, bool large)
{
    scene.fill_circle({box.x1 - 30.0, box.y0 + 26.0}, 40.0, white(18));
    scene.fill_circle({box.x0 + 24.0, box.y1 - 18.0}, 52.0, black(24));
    const orvo_ui::Point c = box.center();
    const double big = large ? 36.0 : 22.0;
    scene.fill_circle(c, big, black(110));
    const double h = big / 2.0;
    scene::Path triangle;
    triangle.move_to(c.x - h / 2.0, c.y - h).line_to(c.x - h / 2.0, c.y + h).line_to(c.x + h, c.y).close();
    scene.fill_path(std::move(triangle), Color::white());
}

// The placeholder pictures drawn lately, shared by every thumbnail: pages are rebuilt
// whenever the library or an overlay changes, and a new thumbnail of the same video and
// size takes the picture instead of rasterising it again. Least recently used pictures
// go first once the pictures together pass the byte budget.
class PlaceholderPictures {
public:
    std::optional<scene::Image> find(const std::string& key)
    {
        const std::scoped_lock lock(mutex_);
        const auto found = index_.find(key);
        if (found == index_.end()) {
            return std::nullopt;
        }
        order_.splice(order_.begin(), order_, found->second);
        return found->second->image;
    }

    void keep(std::string key, scene::Image image)
    {
        const std::size_t bytes
            = static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()) * 4;
        const std::scoped_lock lock(mutex_);
        if (bytes > kBudgetBytes || index_.contains(key)) {
            return;
        }
        order_.push_front(Entry {key, std::move(image), bytes});
        index_.emplace(std::move(key), order_.begin());
        bytes_ += bytes;
        while (bytes_ > kBudgetBytes) {
            const Entry& last = order_.back();
            bytes_ -= last.bytes;
            index_.erase(last.key);
            order_.pop_back();
        }
    }

private:
    static constexpr std::size_t kBudgetBytes = std::size_t {48} << 20;

    struct Entry {
        std::string key;
        scene::Image image;
        std::size_t bytes;
    };
    std::mutex mutex_;
    std::list<Entry> order_; // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    std::size_t bytes_ = 0;
};

PlaceholderPictures& placeholder_pictures()
{
    static PlaceholderPictures pictures;
    return pictures;
}

} // namespace

Thumbnail::Thumbnail(std::string placeholder_key, std::uint32_t duration_seconds)
    : placeholder_key_(std::move(placeholder_key))
    , duration_(duration_seconds)
{ }

Thumbnail Thumbnail::with_image(std::shared_ptr<orvo::media::ImageStore> store, std::string url) &&
{
    picture_.set_source(std::move(store), std::move(url));
    return std::move(*this);
}

Thumbnail Thumbnail::with_height(float height) &&
{
    height_ = height;
    return std::move(*this);
}

Thumbnail Thumbnail::with_live(bool live) &&
{
    live_ = live;
    return std::move(*this);
}

Thumbnail Thumbnail::with_large(bool large) &&
{
    large_ = large;
    return std::move(*this);
}

Thumbnail Thumbnail::with_progress(float progress) &&
{
    progress_ = progress;
    return std::move(*this);
}

std::expected<layout::NodeId, layout::LayoutError> Thumbnail::build_layout(
    layout::LayoutTree& tree, orvo_ui::widget::FrameContext& ctx)
{
    return orvo_ui::widget::full_width_leaf(tree, ctx, *this, height_);
}

void Thumbnail::draw(scene::Scene& scene, orvo_ui::widget::FrameContext& ctx)
{
    if (!(bounds_.width() > 0.0) || !(bounds_.height() > 0.0)) {
        return;
    }
    const double radius = std::min(std::min(bounds_.width(), bounds_.height()) / 2.0, kPictureRadius);
    const auto& picture = picture_.picture();
    const float opacity = picture_opacity(ctx);
    if (!picture || opacity < 1.0f) {
        if (const auto& placeholder = placeholder_picture(ctx.text, radius)) {
            scene.draw_image(*placeholder, bounds_, scene::ClipShape::rectangle(bounds_));
        } else {
            draw_placeholder(scene, bounds_, radius);
        }
    }
    if (picture) {
        const bool fading = opacity < 1.0f;
        if (fading) {
            scene.push_clip(scene::ClipShape::rectangle(bounds_), opacity);
        }
        orvo_ui::image_store::paint_image_cover(scene, *picture, bounds_, kPictureRadius);
        if (fading) {
            scene.pop_clip();
        }
    }

    const orvo_ui::Point anchor {bounds_.x1 - 8.0, bounds_.y1 - 26.0};
    if (live_) {
        draw_badge_text(
            scene, ctx.text, "LIVE", anchor, BadgeAnchor::Right, kBadgeTextSize, kLiveRed, Color::white());
    } else if (duration_ > 0) {
        // A duration of 0 is unknown (a playlist, a result without one): no "0:00" badge.
        draw_badge_text(scene, ctx.text, orvo::format::timecode(duration_), anchor, BadgeAnchor::Right,
            kBadgeTextSize, black(200), Color::white());
    }

    if (progress_) {
        const orvo_ui::Rect track {bounds_.x0, bounds_.y1 - 4.0, bounds_.x1, bounds_.y1};
        scene.fill_rounded_rect(track, 0.0, white(60));
        const double played = bounds_.width() * static_cast<double>(*progress_);
        scene.fill_rounded_rect(
            orvo_ui::Rect {track.x0, track.y0, track.x0 + played, track.y1}, 0.0, kProgressRed);
    }

    if (picture) {
        // The placeholder picture has its edge already.
        scene.stroke_rounded_rect(bounds_, radius, 1.0, white(20));
    }
}

void Thumbnail::draw_placeholder(scene::Scene& scene, const orvo_ui::Rect& box, double radius) const
{
    const auto [from, to] = widgets::avatar_colors(placeholder_key_);
    scene.fill_rounded_rect(
        box, radius, scene::LinearGradient {{box.x0, box.y0}, {box.x1, box.y1}, from, to});
    scene.push_clip(scene::ClipShape::rounded(box, radius));
    draw_placeholder_marks(scene, box, large_);
    scene.pop_clip();
    scene.stroke_rounded_rect(box, radius, 1.0, white(20));
}

namespace {

// Clears what lies outside the rounded corners of the picture, keeping the share of each
// edge pixel that lies inside (counted on a 4 x 4 grid of samples, as Cairo's rasteriser
// does). Only the four corner squares are touched: drawn through a rounded clip, or cut
// with Cairo, every corner would composite through a mask of the whole picture.
void cut_corners(cairo_surface_t* surface, double radius_pixels)
{
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const double r = std::clamp(radius_pixels, 0.0, std::min(width, height) / 2.0);
    if (data == nullptr || r <= 0.0) {
        return;
    }
    constexpr int kGrid = 4;
    const int side = static_cast<int>(std::ceil(r));
    for (int v = 0; v < side; ++v) {
        for (int u = 0; u < side; ++u) {
            // Samples of the top-left corner; the other corners mirror it.
            int inside = 0;
            for (int j = 0; j < kGrid; ++j) {
                const double dy = r - (v + (j + 0.5) / kGrid);
                for (int i = 0; i < kGrid; ++i) {
                    const double dx = r - (u + (i + 0.5) / kGrid);
                    inside += dx <= 0.0 || dy <= 0.0 || dx * dx + dy * dy <= r * r ? 1 : 0;
                }
            }
            if (inside == kGrid * kGrid) {
                continue;
            }
            for (const auto& [x, y] : {std::pair {u, v}, std::pair {width - 1 - u, v},
                     std::pair {u, height - 1 - v}, std::pair {width - 1 - u, height - 1 - v}}) {
                auto* pixel
                    = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride) + x;
                std::uint32_t kept = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const std::uint32_t channel = (*pixel >> shift) & 0xffu;
                    kept |= ((channel * static_cast<std::uint32_t>(inside) + kGrid * kGrid / 2)
                                / (kGrid * kGrid))
                        << shift;
                }
                *pixel = kept;
            }
        }
    }
    cairo_surface_mark_dirty(surface);
}

} // namespace

const std::optional<scene::Image>& Thumbnail::placeholder_picture(
    orvo_ui::text::TextRenderer& text, double radius)
{
    const double scale = text.scale_factor() > 0.0f ? text.scale_factor() : 1.0;
    const std::pair<int, int> pixels {static_cast<int>(std::lround(bounds_.width() * scale)),
        static_cast<int>(std::lround(bounds_.height() * scale))};
    if (placeholder_ && pixels == placeholder_pixels_) {
        return placeholder_;
    }
    placeholder_.reset();
    placeholder_pixels_ = pixels;
    if (pixels.first < 1 || pixels.second < 1) {
        return placeholder_;
    }
    // The picture depends on the key only through its two colours: videos whose keys give
    // the same tone share it.
    const auto [from, to] = widgets::avatar_colors(placeholder_key_);
    std::string key = fmt::format("{}x{} {} {} {} {} {} {} {} {}", pixels.first, pixels.second, radius,
        large_, from.r, from.g, from.b, to.r, to.g, to.b);
    if (auto kept = placeholder_pictures().find(key)) {
        placeholder_ = std::move(*kept);
        return placeholder_;
    }
    // Painted on a thread of its own while the frame goes on; the frame's rendering waits
    // for it. Nothing of the widget is captured: it may go before the picture is painted.
    const orvo_ui::Rect box {0.0, 0.0, pixels.first / scale, pixels.second / scale};
    const float device_scale = static_cast<float>(scale);
    const double corner = radius * scale;
    auto image = scene::Image::painted_aside(pixels.first, pixels.second,
        [box, device_scale, corner, radius, from, to, large = large_](cairo_surface_t* surface) {
            scene::CairoContextPtr cr(cairo_create(surface));
            // The face is drawn square and its corners cut afterwards: drawn inside a rounded
            // clip, every fill would composite through a mask of the whole picture.
            scene::Scene face;
            face.fill_rounded_rect(
                box, 0.0, scene::LinearGradient {{box.x0, box.y0}, {box.x1, box.y1}, from, to});
            draw_placeholder_marks(face, box, large);
            scene::CairoRenderer renderer(device_scale);
            renderer.render(face, cr.get());
            cut_corners(surface, corner);
            scene::Scene edge;
            edge.stroke_rounded_rect(box, radius, 1.0, white(20));
            renderer.render(edge, cr.get());
        });
    if (image) {
        placeholder_ = std::move(*image);
        placeholder_pictures().keep(std::move(key), *placeholder_);
    }
    return placeholder_;
}

} // namespace widgets
