#pragma once

#include "orvo/media/image_store.hpp"
#include "orvo/ui/scene/image.hpp"

#include <memory>
#include <optional>
#include <string>

namespace widgets {

// The picture of a content widget: where it comes from (an image store and a URL) and,
// once the store has it, the picture itself ready to draw. UI thread only.
class PictureSlot {
public:
    PictureSlot() = default;
    PictureSlot(std::shared_ptr<orvo::media::ImageStore> store, std::string url);

    // Asks the store, only while there is no picture yet, a store and a URL. Answers
    // whether a picture arrived with this call.
    bool sync();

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
};

} // namespace widgets
