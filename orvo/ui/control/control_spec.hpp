#pragma once

#include "orvo/base/json/value.hpp"

#include <functional>
#include <string>

namespace orvo_ui::control {

// What a control is bound to: one action of one resource of the application's action
// tree, invoked with fixed arguments (a JSON object, or null for none).
struct ControlSpec {
    std::string resource;
    std::string action;
    // A readable label of the control, for logs and action lists.
    std::string label;
    orvo::json::Value arguments;

    friend bool operator==(const ControlSpec&, const ControlSpec&) = default;
};

// Answers whether the action of a control can run now. Called on the UI thread.
using AvailabilityCheck = std::function<bool(const ControlSpec&)>;

} // namespace orvo_ui::control
