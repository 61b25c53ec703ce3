#pragma once

#include "app/lume_app.hpp"

namespace entry {

// Runs the application's frame pump every 15 ms while a demonstration state is still bringing
// its player where it wants it; the state's own deadline bounds the wait. For the diagnostic
// modes that draw or time a settled player without a window (the window's frame loop does
// this by itself).
void settle_player(app::LumeApp& app);

} // namespace entry
