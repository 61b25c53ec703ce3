/*
 * Joins resource and action with a slash, and splits such a text back at its last slash.
 */
#include "orvo/actions/action_address.hpp"

namespace orvo::actions {

std::string ActionAddress::encode() const
{
    return resource + "/" + action;
}

std::optional<ActionAddress> ActionAddress::decode(std::string_view text)
{
    const auto slash = text.rfind('/');
    // A slash first or last leaves an empty part, so "/x" and "x/" give none.
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == text.size()) {
        return std::nullopt;
    }
    return ActionAddress {std::string(text.substr(0, slash)), std::string(text.substr(slash + 1))};
}

} // namespace orvo::actions
