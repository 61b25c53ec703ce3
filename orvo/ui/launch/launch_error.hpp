#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// "Arguments", "Factory" or "Window".
[[nodiscard]] std::string_view launch_error_kind_name(LaunchError::Kind kind);

// The diagnostic forms: the kind by name, and `LaunchError { kind: Arguments, message:
// "unknown argument \"--help\"" }` with the message quoted and escaped.
void debug_fmt(std::string& out, LaunchError::Kind kind);
void debug_fmt(std::string& out, const LaunchError& error);

} // namespace orvo_ui::launch
