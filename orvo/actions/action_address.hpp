#pragma once

#include <string>

namespace orvo::actions {

// Names one action of one resource of an action tree.
struct ActionAddress {
    std::string resource;
    std::string action;

    // "{resource}#{action}". Action ids never hold "#", so the text splits at its last "#"
    // even when the resource id holds one.
    [[nodiscard]] std::string encode() const;

    friend bool operator==(const ActionAddress&, const ActionAddress&) = default;
};

} // namespace orvo::actions
