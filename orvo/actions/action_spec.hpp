#pragma once

#include "orvo/actions/action_args.hpp"
#include "orvo/actions/action_error.hpp"
#include "orvo/actions/action_param.hpp"
#include "orvo/actions/encoded_action.hpp"
#include "orvo/base/json/value.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvo::actions {

// Why an action cannot run now.
struct Unavailability {
    std::string reason_code;
    std::string message;

    friend bool operator==(const Unavailability&, const Unavailability&) = default;
};

// What an operation may touch outside the document, by capability name ("clipboard").
struct OperationContract {
    std::vector<std::string> capabilities;

    friend bool operator==(const OperationContract&, const OperationContract&) = default;
};

// Builds the action an invocation runs from the ActionSpec's encoded action and the arguments,
// for actions whose encoded form depends on what the user entered.
using ArgumentsHandler = std::function<std::expected<EncodedAction, ActionError>(
    const EncodedAction& base, const ActionArgs& args)>;

// One action of a resource: what it is called, what it takes and what it encodes.
struct ActionSpec {
    std::string id;
    std::string title;
    std::optional<std::string> description;
    std::vector<ActionParam> params;
    EncodedAction encoded;
    bool is_privileged = false;
    bool is_destructive = false;
    std::optional<Unavailability> unavailable;
    std::optional<OperationContract> contract;
    // The application's class of the action's effect and its kind flag; carried as given.
    std::uint8_t effect_class = 0;
    bool kind_flag = false;
    ArgumentsHandler arguments_handler;

    ActionSpec() = default;
    ActionSpec(std::string id, std::string title, EncodedAction encoded);

    [[nodiscard]] ActionSpec with_description(std::string text) &&;
    [[nodiscard]] ActionSpec with_param(ActionParam param) &&;
    [[nodiscard]] ActionSpec with_contract(OperationContract contract) &&;
    [[nodiscard]] ActionSpec privileged() &&;
    [[nodiscard]] ActionSpec destructive() &&;
    [[nodiscard]] ActionSpec unavailable_because(std::string reason_code, std::string message) &&;
    [[nodiscard]] ActionSpec with_effect(std::uint8_t effect_class, bool kind_flag) &&;
    [[nodiscard]] ActionSpec with_arguments_handler(ArgumentsHandler handler) &&;

    // The schema of the arguments (`derive_input` of the parameters).
    [[nodiscard]] orvo::json::Value input() const;

    // The invocation JSON: {"action": id, "action_type": type, "payload": the action's JSON}.
    // Refused while the action is unavailable or when the arguments do not match the
    // parameters; error texts name parameters, never the values given.
    [[nodiscard]] std::expected<std::string, ActionError> build_json(const ActionArgs& args) const;
};

} // namespace orvo::actions
