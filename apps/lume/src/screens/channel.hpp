#pragma once

#include "app/intent_queue.hpp"
#include "model/library.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "orvo/ui/widget/scrollable.hpp"
#include "screens/video_blocks.hpp"

#include <string>
#include <string_view>

namespace screens {

// One creator: banner, avatar, name, handle and subscribers, description, the subscribe
// button, and the creator's videos.
[[nodiscard]] orvo_ui::widget::Scrollable channel(const model::Library& library,
    const orvo_ui::theme::Theme& theme, const app::IntentQueue& queue, const ImageStoreRef& store,
    std::string_view channel_id);

// The line under a creator's name: the handle and the subscriber text joined with "  •  ",
// either alone, or empty.
[[nodiscard]] std::string channel_meta_line(const model::Channel& channel);

// One playlist: its picture, title, channel, count and a play-all button, then its videos
// as a list.
[[nodiscard]] orvo_ui::widget::Scrollable playlist(const model::Library& library,
    const orvo_ui::theme::Theme& theme, const app::IntentQueue& queue, const ImageStoreRef& store,
    std::string_view playlist_id);

} // namespace screens
