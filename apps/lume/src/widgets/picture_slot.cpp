/*
 * Turns a URL held by an image store into a drawable picture, polled by sync until the store has
 * it, and gives the fade-in opacity measured from the moment it arrived.
 */
#include "widgets/picture_slot.hpp"

#include "orvo/ui/scene/argb_image.hpp"

#include <algorithm>

namespace widgets {

PictureSlot::PictureSlot(std::shared_ptr<orvo::media::ImageStore> store, std::string url)
    : store_(std::move(store))
    , url_(std::move(url))
{ }

bool PictureSlot::sync()
{
    // Once a picture is in the slot the store is never asked again, so a later set_source leaves
    // the shown picture in place.
    if (picture_ || url_.empty() || store_ == nullptr) {
        return false;
    }
    const std::shared_ptr<const orvo::media::Image> loaded = store_->get(url_);
    if (loaded == nullptr) {
        // Remembering the miss is what makes a later arrival fade; a picture found on the first
        // call leaves arrived_ unset and shows at full opacity.
        waited_ = true;
        return false;
    }
    // Over the store's pixels: a page built again shows the same picture without a copy.
    auto picture = orvo_ui::scene::image_over_argb32(loaded, loaded->width, loaded->height, loaded->pixels);
    // The slot stays empty, so the next sync asks the store again.
    if (!picture) {
        return false;
    }
    picture_ = std::move(*picture);
    if (waited_) {
        arrived_ = Clock::now();
    }
    return true;
}

float PictureSlot::opacity(Clock::time_point now) const
{
    if (!picture_ || !arrived_) {
        return 1.0f;
    }
    const auto elapsed = std::chrono::duration<float>(now - *arrived_);
    // For example, 90 ms after arrival gives 90 / 180 = 0.5; a time before the arrival clamps to
    // 0.
    const float fraction = elapsed / std::chrono::duration<float>(kFade);
    return std::clamp(fraction, 0.0f, 1.0f);
}

} // namespace widgets
