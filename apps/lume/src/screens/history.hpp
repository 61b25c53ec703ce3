#pragma once

#include "model/library.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "orvo/ui/widget/scrollable.hpp"
#include "screens/video_blocks.hpp"
#include "widgets/intent_queue.hpp"

namespace screens {

// The owner-local watch history, newest first, with a button that clears it. A long history
// builds only the rows near the view in the page's room (list "history").
[[nodiscard]] orvo_ui::widget::Scrollable history(const model::Library& library,
    const orvo_ui::theme::Theme& theme, const widgets::IntentQueue& intents, const ImageStoreRef& store,
    const PageRoom& room = {});

} // namespace screens
