/*
 * Encodes a JSON value into an action's transport form after checking that every string and member
 * name in it is valid UTF-8. Also refuses an encoded action of the wrong type.
 */
#include "orvo/actions/encoded_action.hpp"

#include "orvo/base/utf8.hpp"

#include <fmt/format.h>

namespace orvo::actions {
namespace {

bool texts_are_valid(const orvo::json::Value& value)
{
    if (value.is_string())
        return orvo::utf8::is_valid(value.as_string());
    // Recursing through items and members means a bad text nested at any depth fails the whole
    // value.
    for (auto const& item : value.items()) {
        if (!texts_are_valid(item))
            return false;
    }
    for (auto const& member : value.members()) {
        if (!orvo::utf8::is_valid(member.name) || !texts_are_valid(member.value))
            return false;
    }
    return true;
}

} // namespace

std::expected<EncodedAction, ActionError> EncodedAction::from_value(
    std::string action_type, const orvo::json::Value& value)
{
    if (!texts_are_valid(value))
        return std::unexpected(ActionError::encode("a text of the action is not valid UTF-8"));
    // The value is dumped only after the check, so the stored JSON never holds replaced bytes.
    return EncodedAction {std::move(action_type), value.dump()};
}

std::expected<void, ActionError> enforce_operation_type(
    const EncodedAction& encoded, std::string_view expected_type)
{
    if (encoded.action_type == expected_type)
        return {};
    return std::unexpected(ActionError::refused(fmt::format(
        "expected an action of type {} but got one of type {}", expected_type, encoded.action_type)));
}

} // namespace orvo::actions
