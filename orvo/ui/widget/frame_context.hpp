#pragma once

#include "orvo/ui/presence/presence_ctx.hpp"
#include "orvo/ui/state/state.hpp"
#include "orvo/ui/text/text_renderer.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "orvo/ui/widget/node_registry.hpp"

#include <functional>

namespace orvo_ui::widget {

// What a frame hands to the root widget: the theme, text shaping, what is visible and the
// window state. Borrowed for the duration of one call.
struct FrameContext {
    const theme::Theme& theme;
    text::TextRenderer& text;
    const presence::PresenceCtx& presence;
    state::State& state;
    // Set for still pictures: draw the settled state, with no animation in progress and
    // no blinking caret.
    bool still = false;
    // Where widgets record which layout node is theirs while the tree is built; none when
    // nobody asks.
    widget::NodeRegistry* nodes = nullptr;
    // Wakes the frame loop from any thread; empty for frames without a loop.
    std::function<void()> wake;
};

} // namespace orvo_ui::widget
