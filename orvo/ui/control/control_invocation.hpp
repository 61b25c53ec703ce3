#pragma once

#include <cstdint>
#include <string>

namespace orvo_ui::control {

// Where an invocation came from: the window's own controls (handed out by the root widget
// through `take_control_invocation`), or anything else (the desktop's search, another
// program). The frame driver sets it as it hands the invocation on, whatever the invocation
// held before, so no caller can choose it.
enum class InvocationOrigin : std::uint8_t { Outside, Window };

// One activation of a bound control, waiting for the platform to check it against the
// application's action tree and hand it back as an operation. Plain values, so it may
// cross threads.
struct ControlInvocation {
    std::string control_id;
    std::string resource;
    std::string action;
    // The arguments as JSON text ("{}" when the control has none).
    std::string arguments_json;
    InvocationOrigin origin = InvocationOrigin::Outside;

    friend bool operator==(const ControlInvocation&, const ControlInvocation&) = default;
};

} // namespace orvo_ui::control
