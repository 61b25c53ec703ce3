#pragma once

#include <cstdint>
#include <string>

namespace orvo_ui::launch {

// Why the window could not run. The message names the failing part.
struct LaunchError {
    enum class Kind : std::uint8_t {
        Arguments, // a command-line argument the record does not declare, or a bad value
        Factory, // the record has no factory, or the factory built nothing
        Window, // the window system, the window or its surface
    };
    Kind kind = Kind::Window;
    std::string message;
};

} // namespace orvo_ui::launch
