#pragma once

#include "orvo/net/http/http_error.hpp"

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace api {

// Why a community service gave no answer; the message is shown to the user as it is.
struct ServiceError {
    std::string message;

    friend bool operator==(const ServiceError&, const ServiceError&) = default;
};

} // namespace api

// The display form is the message alone.
template<> struct fmt::formatter<api::ServiceError> : fmt::formatter<std::string_view> {
    auto format(const api::ServiceError& error, fmt::format_context& context) const
    {
        return fmt::formatter<std::string_view>::format(error.message, context);
    }
};
