#pragma once

#include "model/library.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "orvo/ui/widget/scrollable.hpp"
#include "screens/video_blocks.hpp"
#include "widgets/intent_queue.hpp"

namespace screens {

// The shared watch queue: one row with its queue button per known video, and a line for
// the queued ids that still lack metadata. `content_width` is the width beside the rail. A
// long queue builds only the rows near the view in the page's room (list "queue").
[[nodiscard]] orvo_ui::widget::Scrollable queue(const model::Library& library,
    const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& intents, const ImageStoreRef& store,
    double content_width, const PageRoom& room = {});

} // namespace screens
