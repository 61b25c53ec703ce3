/*
 * Makes the text address of one action of one resource, with a variant for the desktop's search
 * that refuses addresses that are not valid UTF-8.
 */
#include "actions/control_record.hpp"

#include "orvo/actions/action_address.hpp"
#include "orvo/base/utf8.hpp"

#include <utility>

namespace actions {

ControlRecord control_address(std::string_view resource, std::string_view action)
{
    return {orvo::actions::ActionAddress {std::string(resource), std::string(action)}.encode(), {}};
}

std::optional<ControlRecord> control_address_for_shell(std::string_view resource, std::string_view action)
{
    auto record = control_address(resource, action);
    // The address is only checked after encoding, because the resource and action names may hold
    // arbitrary bytes.
    if (!orvo::utf8::is_valid(record.address)) {
        return std::nullopt;
    }
    return record;
}

ControlRecord control_binding_label(ControlRecord record, std::string label)
{
    // Takes the record by value and moves the label in, so an existing record can be relabelled
    // without touching the caller's copy.
    record.label = std::move(label);
    return record;
}

} // namespace actions
