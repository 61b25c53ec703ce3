#pragma once

#include "orvo/ui/launch/launch_error.hpp"
#include "orvo/ui/launch/launch_record.hpp"

#include <expected>
#include <span>
#include <string>

namespace orvo_ui::launch {

// Opens the window and runs the frame loop on the calling thread (the UI thread) until
// the window is closed or the process is asked to quit; the root widget is dropped before
// it returns. `arguments` are the process arguments, the program path first.
//
// The loop sleeps in the window system's event wait while nothing animates: it wakes
// for input, at the tree's next deadline, every 16 ms while the tree asks for animation
// frames, every 100 ms while it asks for idle syncs, and when another thread publishes
// into a shared text cell shown in the tree.
[[nodiscard]] std::expected<void, LaunchError> run(
    const LaunchRecord& record, std::span<const std::string> arguments);

} // namespace orvo_ui::launch
