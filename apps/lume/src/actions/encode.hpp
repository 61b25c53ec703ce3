#pragma once

#include "actions/lume_action.hpp"
#include "actions/lume_operation.hpp"
#include "orvo/actions/action_error.hpp"
#include "orvo/actions/action_spec.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// How registry actions carry Lume's actions and operations.
namespace actions {

// The effect class of an operation action: 2 for playback, sidebar and navigation, 1 for the
// others. Actions on the shared document have class 0.
[[nodiscard]] std::uint8_t effect_class(const actions::LumeOperation& operation);

// An action of the registry that encodes a `LumeAction` ("lume.action"), with class 0 and
// the action's kind flag. Fails when the action cannot be encoded faithfully.
[[nodiscard]] std::expected<orvo::actions::ActionSpec, orvo::actions::ActionError> encode_action(
    std::string id, std::string_view title, const actions::LumeAction& action);

// An action of the registry that encodes a `LumeOperation` ("lume.operation") with its
// effect class. Fails when the operation cannot be encoded faithfully.
[[nodiscard]] std::expected<orvo::actions::ActionSpec, orvo::actions::ActionError> encode_operation(
    std::string id, std::string_view title, const actions::LumeOperation& operation);

// The operation an invocation carries: none when `type_id` is not "lume.operation"; the
// reader's error text when the JSON is not an operation.
[[nodiscard]] std::optional<std::expected<actions::LumeOperation, std::string>> decode_operation(
    std::string_view type_id, std::string_view json);

// The handler of the comment "reply" action: the "value" argument becomes a
// `SetCommentReply` for the comment, active, under the reply id of the comment and text.
[[nodiscard]] orvo::actions::ArgumentsHandler action_args(std::string comment_id);

// Wraps a builder of an operation from the arguments as a handler that checks the action is
// an operation action and encodes the built operation.
[[nodiscard]] orvo::actions::ArgumentsHandler operation_handler(
    std::function<std::expected<actions::LumeOperation, orvo::actions::ActionError>(
        const orvo::actions::ActionArgs&)>
        build);

// The handler of the "pair" action: the "invite" argument becomes `PairDevice`.
[[nodiscard]] orvo::actions::ArgumentsHandler operation_args();

} // namespace actions
