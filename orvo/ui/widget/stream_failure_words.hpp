#pragma once

#include "orvo/media/stream_failure.hpp"
#include "orvo/ui/widget/video_player_state.hpp"

namespace orvo_ui::widget {

// What the player says of a failed stream, in plain words: a headline and the reason under
// it. The engine's own text is for the log and never shown.
[[nodiscard]] PlayerFailure stream_failure_words(const orvo::media::StreamFailure& failure);

} // namespace orvo_ui::widget
