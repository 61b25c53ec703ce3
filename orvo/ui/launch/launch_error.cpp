/*
 * Names the LaunchError kinds and writes a LaunchError's diagnostic form, with its kind by name
 * and its message as a field.
 */
#include "orvo/ui/launch/launch_error.hpp"

#include "orvo/base/debug.hpp"

namespace orvo_ui::launch {

std::string_view launch_error_kind_name(LaunchError::Kind kind)
{
    switch (kind) {
    case LaunchError::Kind::Arguments:
        return "Arguments";
    case LaunchError::Kind::Factory:
        return "Factory";
    case LaunchError::Kind::Window:
        return "Window";
    }
    // A value outside the enumerators falls through the switch and is also named "Window".
    return "Window";
}

void debug_fmt(std::string& out, LaunchError::Kind kind)
{
    out.append(launch_error_kind_name(kind));
}

void debug_fmt(std::string& out, const LaunchError& error)
{
    orvo::debug::Struct(out, "LaunchError")
        .field("kind", error.kind)
        .field("message", error.message)
        .finish();
}

} // namespace orvo_ui::launch
