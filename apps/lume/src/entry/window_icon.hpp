#pragma once

#include <string_view>

namespace entry {

// The application's icon, the SVG document the install puts in the icon theme; the window
// shows it too. Defined in a source the build writes from that file.
extern const std::string_view kWindowIconSvg;

} // namespace entry
