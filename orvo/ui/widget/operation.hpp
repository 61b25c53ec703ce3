#pragma once

#include "orvo/base/json/value.hpp"
#include "orvo/ui/control/control_invocation.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace orvo_ui::widget {

// An operation handed back to the tree after the platform checked a control invocation:
// its type text, its value, and where the invocation came from (set by the platform only).
struct OperationRecord {
    std::string type;
    orvo::json::Value value;
    control::InvocationOrigin origin = control::InvocationOrigin::Outside;
};

// A widget's result of an operation: a value, or an error text.
using OperationResult = std::expected<orvo::json::Value, std::string>;

// What execute_operation answers: a result, or none with a flag that ends the search.
struct OperationAnswer {
    std::optional<OperationResult> result;
    bool stop = false;
};

// The three outcomes of offering an operation to a widget.
struct OperationOutcome {
    enum class Kind : std::uint8_t { Result, Handled, NotHandled };
    Kind kind = Kind::NotHandled;
    std::optional<OperationResult> result;
};

} // namespace orvo_ui::widget
