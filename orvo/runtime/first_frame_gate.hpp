#pragma once

#include <chrono>

namespace orvo {

// Lets work that the window's first frame does not need wait until that frame is shown.
// Loading a library with dlopen holds the dynamic loader's lock for tens of milliseconds,
// and the UI thread takes the same lock when it starts a thread or binds a symbol late: a
// worker that loads one while the window starts up stalls the first frame.
//
// The gate is open unless a frame loop holds it: programs and tests without a window never
// wait. The thread that closed it never waits on it either.

// Closes the gate; called by the frame loop on its own thread before the window opens.
void hold_until_first_frame();
// Opens the gate for good; called once the first frame is on the window.
void release_first_frame();
// Returns once the gate is open, or after `limit`, or at once on the thread that closed it.
void wait_for_first_frame(std::chrono::milliseconds limit);
// Whether a frame loop holds the gate: its first frame is not on the window yet.
bool first_frame_pending();

} // namespace orvo
