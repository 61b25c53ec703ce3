#pragma once

#include "orvo/actions/action_error.hpp"
#include "orvo/base/json/value.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace orvo::actions {

// An action as it travels: its type text ("lume.action") and its JSON text.
struct EncodedAction {
    std::string action_type;
    std::string json;

    // The compact JSON of `value`. A text that is not valid UTF-8 cannot be written faithfully
    // (the writer would replace bytes), so it is an `Encode` error rather than a changed action.
    [[nodiscard]] static std::expected<EncodedAction, ActionError> from_value(
        std::string action_type, const orvo::json::Value& value);

    friend bool operator==(const EncodedAction&, const EncodedAction&) = default;
};

// Refuses an encoded action whose type text is not `expected_type`.
[[nodiscard]] std::expected<void, ActionError> enforce_operation_type(
    const EncodedAction& encoded, std::string_view expected_type);

} // namespace orvo::actions
