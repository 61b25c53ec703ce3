#pragma once

#include "orvo/media/gst_handles.hpp"

namespace orvo::media {

// Hands a pipeline that is no longer wanted to the process's one "orvo-media-stop" thread,
// which pauses it at once and stops it once it has settled, however long its server takes
// (souphttpsrc has crashed when stopped in the middle of a request). Any thread; never waits.
void stop_in_background(GstObjectPtr<GstElement> pipeline);

// Waits until the thread has taken up every pipeline handed to it and stopped those that
// had settled; never for one still waiting on its server.
void wait_for_stops_due();

} // namespace orvo::media
