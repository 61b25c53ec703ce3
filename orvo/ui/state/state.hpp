#pragma once

#include <cstdint>

namespace orvo_ui::state {

// The platform's per-window state for one root widget: the frame count and the viewport
// in layout pixels. Owned by the frame loop (or a headless frame) on the UI thread.
struct State {
    std::uint64_t frame = 0;
    double viewport_width = 0.0;
    double viewport_height = 0.0;
};

} // namespace orvo_ui::state
