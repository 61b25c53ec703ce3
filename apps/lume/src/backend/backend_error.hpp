#pragma once

#include "backend/failure_cause.hpp"

#include <fmt/format.h>

#include <string>

namespace backend {

// A backend's failure. The message is written for the user and shown as it is; the cause is
// what the backend knows of the failure's kind.
struct BackendError {
    std::string message;
    FailureCause cause = FailureCause::Other;

    friend bool operator==(const BackendError&, const BackendError&) = default;
};

// `BackendError("the message")`.
void debug_fmt(std::string& out, const BackendError& error);

} // namespace backend

// The display form is the message alone.
template<> struct fmt::formatter<backend::BackendError> : fmt::formatter<std::string_view> {
    auto format(const backend::BackendError& error, fmt::format_context& context) const
    {
        return fmt::formatter<std::string_view>::format(error.message, context);
    }
};
