#pragma once

#include <string>

namespace orvo::portal {

// The failure of a desktop broker. `message` is a complete sentence fragment meant to be shown
// after a caller's own prefix ("device key unavailable: " + message); it never holds a secret.
struct PortalError {
    std::string message;

    [[nodiscard]] const std::string& display() const { return message; }
};

} // namespace orvo::portal
