#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvo::actions {

// Names one action of one resource of an action tree.
struct ActionAddress {
    std::string resource;
    std::string action;

    // "{resource}/{action}": the one text form of an address, which controls, search results and
    // the desktop's search carry. Action ids never hold "/", so the text splits at its last "/"
    // even when the resource id holds one.
    [[nodiscard]] std::string encode() const;
    // The address a text of `encode` names; none for a text without a resource or an action.
    [[nodiscard]] static std::optional<ActionAddress> decode(std::string_view text);

    friend bool operator==(const ActionAddress&, const ActionAddress&) = default;
};

} // namespace orvo::actions
