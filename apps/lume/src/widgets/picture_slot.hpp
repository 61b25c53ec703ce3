#pragma once

#include "orvo/media/image_store.hpp"
#include "orvo/ui/scene/image.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace widgets {

// The picture of a content widget: where it comes from (an image store and a URL) and,
// once the store has it, the picture itself ready to draw. A picture that had to be waited
// for fades in over the placeholder; one the store already held (a rebuilt widget) or one
// given at creation shows at once, so a rebuild never flashes. UI thread only.
class PictureSlot {
public:
    PictureSlot() = default;
    PictureSlot(std::shared_ptr<orvo::media::ImageStore> store, std::string url);

    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kFade {180};

    // Asks the store, only while there is no picture yet, a store and a URL. Answers
    // whether a picture arrived with this call.
    bool sync();

    // How opaque the picture is drawn at `now`: rising from 0 to 1 over `kFade` after a
    // picture that was waited for arrived, else 1.
    float opacity(Clock::time_point now) const;
    // True while the picture is fading in.
    bool fading(Clock::time_point now) const { return opacity(now) < 1.0f; }

    // Where to load from; a picture already in the slot stays.
    void set_source(std::shared_ptr<orvo::media::ImageStore> store, std::string url)
    {
        store_ = std::move(store);
        url_ = std::move(url);
    }
    void set_picture(orvo_ui::scene::Image picture) { picture_ = std::move(picture); }
    const std::optional<orvo_ui::scene::Image>& picture() const { return picture_; }
    const std::string& url() const { return url_; }
    bool has_store() const { return store_ != nullptr; }

private:
    std::shared_ptr<orvo::media::ImageStore> store_;
    std::string url_;
    std::optional<orvo_ui::scene::Image> picture_;
    std::optional<Clock::time_point> arrived_; // set when the picture was waited for
    bool waited_ = false; // a sync found the store without the picture
};

} // namespace widgets
