#pragma once

#include "app/intent_queue.hpp"
#include "model/library.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "orvo/ui/widget/scrollable.hpp"
#include "screens/video_blocks.hpp"

#include <string_view>

namespace screens {

// The results of the query in three kinds (creators, playlists, videos) with a chip per
// kind, or the running, delayed, empty-query or nothing-found state.
[[nodiscard]] orvo_ui::widget::Scrollable search(const model::Library& library,
    const orvo_ui::theme::Theme& theme, const app::IntentQueue& queue, const ImageStoreRef& store,
    std::string_view query);

// The subtitle of a creator: the handle (when it is not the id) and the subscriber text,
// joined with " • "; empty when neither is there.
[[nodiscard]] std::string creator_subtitle(const model::Channel& channel);

} // namespace screens
