/*
 * Builds an ActionError for each failure kind and renders it two ways: display for the user, which
 * may quote the message, and log_text, which drops the message entirely for Decode and Refused so
 * that the action's arguments never reach the logs.
 */
#include "orvo/actions/action_error.hpp"

#include <fmt/format.h>

namespace orvo::actions {

ActionError ActionError::automerge(const orvo::automerge::Error& error)
{
    return {Kind::Automerge, {}, error.message};
}

ActionError ActionError::unknown_type(std::string_view type_id)
{
    return {Kind::UnknownType, std::string(type_id), {}};
}

// The reader's error text becomes the message, which display shows after the type id.
ActionError ActionError::decode(std::string_view type_id, std::string source)
{
    return {Kind::Decode, std::string(type_id), std::move(source)};
}

ActionError ActionError::encode(std::string message)
{
    return {Kind::Encode, {}, std::move(message)};
}

ActionError ActionError::refused(std::string message)
{
    return {Kind::Refused, {}, std::move(message)};
}

std::string ActionError::display() const
{
    switch (kind) {
    case Kind::Automerge:
        return fmt::format("document error: {}", message);
    case Kind::UnknownType:
        return fmt::format("unknown action type: {}", type_id);
    case Kind::Decode:
        return fmt::format("could not decode a {} action: {}", type_id, message);
    case Kind::Encode:
        return fmt::format("could not encode the action: {}", message);
    case Kind::Refused:
        return message;
    }
    // Reached only when kind holds a value no case names; the raw message is returned.
    return message;
}

std::string ActionError::log_text() const
{
    switch (kind) {
    case Kind::Automerge:
    case Kind::UnknownType:
    case Kind::Encode:
        return display();
    case Kind::Decode:
        return fmt::format("could not decode a {} action", type_id);
    case Kind::Refused:
        return "the action was refused";
    }
    return "action error";
}

} // namespace orvo::actions
