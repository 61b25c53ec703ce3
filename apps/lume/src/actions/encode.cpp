/*
 * Carries Lume's `LumeAction` and `LumeOperation` values through registry `ActionSpec`s and builds
 * the handlers that turn invocation arguments into a new encoded action. Actions are tagged
 * "lume.action" with effect class 0 and the action's kind flag; operations are tagged
 * "lume.operation" with the class from `effect_class` and a false flag. Each handler first checks
 * the base action's type id, then encodes a fresh value from the arguments. The base payload is
 * not read, only its type id.
 */
#include "actions/encode.hpp"

#include "actions/dispatch.hpp"
#include "actions/document.hpp"
#include "orvo/actions/encoded_action.hpp"

namespace actions {

using orvo::actions::ActionArgs;
using orvo::actions::ActionError;
using orvo::actions::ActionSpec;
using orvo::actions::EncodedAction;

std::uint8_t effect_class(const actions::LumeOperation& operation)
{
    using Op = actions::LumeOperation;
    // Six operation kinds count as immediate; any other operation, such as `PairDevice`, falls to
    // class 1.
    bool const immediate = operation.get_if<Op::TogglePlayback>() || operation.get_if<Op::ToggleSidebar>()
        || operation.get_if<Op::Navigate>() || operation.get_if<Op::OpenVideo>()
        || operation.get_if<Op::OpenChannel>() || operation.get_if<Op::OpenPlaylist>();
    // For example `OpenVideo` gives 2 and `PairDevice` gives 1.
    return immediate ? 2 : 1;
}

std::expected<ActionSpec, ActionError> encode_action(
    std::string id, std::string_view title, const actions::LumeAction& action)
{
    // A failure to encode is passed on unchanged, so no spec is built from a partial value.
    auto encoded = EncodedAction::from_value(std::string(lume_action_type), action.serialize());
    if (!encoded)
        return std::unexpected(std::move(encoded.error()));
    // Class 0 marks a document action; the second argument is the action's own `kind_flag`.
    return ActionSpec(std::move(id), std::string(title), std::move(*encoded))
        .with_effect(0, action.kind_flag());
}

std::expected<ActionSpec, ActionError> encode_operation(
    std::string id, std::string_view title, const actions::LumeOperation& operation)
{
    auto encoded = EncodedAction::from_value(std::string(lume_operation_type), operation.serialize_value());
    if (!encoded)
        return std::unexpected(std::move(encoded.error()));
    return ActionSpec(std::move(id), std::string(title), std::move(*encoded))
        .with_effect(effect_class(operation), false);
}

std::optional<std::expected<actions::LumeOperation, std::string>> decode_operation(
    std::string_view type_id, std::string_view json)
{
    // The empty optional tells the caller the invocation is not an operation at all, as distinct
    // from an operation whose JSON is bad.
    if (type_id != lume_operation_type)
        return std::nullopt;
    auto operation = actions::LumeOperation::deserialize(json);
    // The reader's error is flattened to text here.
    if (!operation)
        return std::unexpected(operation.error().to_string());
    return std::move(*operation);
}

orvo::actions::ArgumentsHandler action_args(std::string comment_id)
{
    // The comment id is moved into the capture and copied on each call, so the handler can run any
    // number of times.
    return [comment_id = std::move(comment_id)](const EncodedAction& base,
               const ActionArgs& args) -> std::expected<EncodedAction, ActionError> {
        // The type check comes first, so a handler attached to a non-"lume.action" action refuses
        // before reading any argument.
        auto checked = orvo::actions::enforce_operation_type(base, lume_action_type);
        if (!checked)
            return std::unexpected(std::move(checked.error()));
        auto text = args.text("value");
        if (!text)
            return std::unexpected(ActionError::refused("missing text argument value"));
        // The id depends only on the comment key and text, so replying twice with the same text
        // yields an identical `SetCommentReply`.
        auto reply_id = actions::document::stable_hash(comment_id, *text);
        actions::LumeAction const reply
            = actions::LumeAction::SetCommentReply {comment_id, std::move(reply_id), std::move(*text), true};
        // The encoded reply replaces the base action's payload.
        return EncodedAction::from_value(std::string(lume_action_type), reply.serialize());
    };
}

orvo::actions::ArgumentsHandler operation_handler(
    std::function<std::expected<actions::LumeOperation, ActionError>(const ActionArgs&)> build)
{
    return [build = std::move(build)](const EncodedAction& base,
               const ActionArgs& args) -> std::expected<EncodedAction, ActionError> {
        auto checked = orvo::actions::enforce_operation_type(base, lume_operation_type);
        if (!checked)
            return std::unexpected(std::move(checked.error()));
        // A builder's error is returned as it is, so the builder chooses the refusal text.
        auto operation = build(args);
        if (!operation)
            return std::unexpected(std::move(operation.error()));
        return EncodedAction::from_value(std::string(lume_operation_type), operation->serialize_value());
    };
}

orvo::actions::ArgumentsHandler operation_args()
{
    return operation_handler(
        [](const ActionArgs& args) -> std::expected<actions::LumeOperation, ActionError> {
            // The pair action takes its invite from the "invite" text argument.
            auto invite = args.text("invite");
            if (!invite)
                return std::unexpected(ActionError::refused("missing text argument invite"));
            return actions::LumeOperation::PairDevice {std::move(*invite)};
        });
}

} // namespace actions
