#pragma once

#include <string>

namespace orvo_ui::control {

// One activation of a bound control, waiting for the platform to check it against the
// application's action tree and hand it back as an operation. Plain values, so it may
// cross threads.
struct ControlInvocation {
    std::string control_id;
    std::string resource;
    std::string action;
    // The arguments as JSON text ("{}" when the control has none).
    std::string arguments_json;

    friend bool operator==(const ControlInvocation&, const ControlInvocation&) = default;
};

} // namespace orvo_ui::control
