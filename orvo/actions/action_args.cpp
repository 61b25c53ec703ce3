/*
 * Reads one named text argument from an invocation's JSON values.
 */
#include "orvo/actions/action_args.hpp"

namespace orvo::actions {

std::optional<std::string> ActionArgs::text(std::string_view name) const
{
    if (!values_.is_object())
        return std::nullopt;
    const auto* const found = values_.find(name);
    // A number or any other non-text value gives none, as a missing name does.
    if (found == nullptr || !found->is_string())
        return std::nullopt;
    return found->as_string();
}

} // namespace orvo::actions
