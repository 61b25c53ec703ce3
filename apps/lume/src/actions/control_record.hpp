#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace actions {

// What a control or a search result names: the address of one action of one resource, as text
// (`orvo::actions::ActionAddress::encode`, which the platform reads back to invoke it), and the
// label it is shown or logged under.
struct ControlRecord {
    std::string address;
    std::string label;

    friend bool operator==(const ControlRecord&, const ControlRecord&) = default;
};

// The record of `action` of `resource`, without a label.
[[nodiscard]] ControlRecord control_address(std::string_view resource, std::string_view action);

// The record as the desktop's search carries it: its result ids are D-Bus strings, which hold
// only well-formed UTF-8, so an address that is not would come back as another one. None then.
[[nodiscard]] std::optional<ControlRecord> control_address_for_shell(
    std::string_view resource, std::string_view action);

// The record under `label`.
[[nodiscard]] ControlRecord control_binding_label(ControlRecord record, std::string label);

} // namespace actions
