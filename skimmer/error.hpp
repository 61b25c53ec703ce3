#pragma once

#include "orvo/net/http/http_error.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

// The service client's error.
namespace skimmer::error {

// The `InvalidData` messages of an answer that is a web page in place of data: the service's
// consent page, or any other page.
inline constexpr std::string_view kConsentPageText = "the service answered its consent page instead of data";
inline constexpr std::string_view kWebPageText = "the service answered a web page instead of data";

// What went wrong while reading or mapping an answer of the service.
struct ExtractionError {
    struct Unavailable {
        std::string reason;
        std::string msg;
    };
    struct NotFound {
        std::string id;
        std::string msg;
    };
    struct BadRequest {
        std::string msg;
    };
    struct InvalidData {
        std::string msg;
    };
    struct Deobfuscation {
        std::string msg;
    };
    struct Botguard {
        std::string msg;
    };
    struct WrongResult {
        std::string msg;
    };
    struct Redirect {
        std::string target;
    };
    struct DeserializationWarnings { };

    std::variant<Unavailable, NotFound, BadRequest, InvalidData, Deobfuscation, Botguard, WrongResult,
        Redirect, DeserializationWarnings>
        value;

    [[nodiscard]] std::string to_string() const;
    [[nodiscard]] std::string debug() const;
};

struct AuthError {
    struct NoLogin { };
    struct DeviceCodeExpired { };
    struct Refresh {
        std::string msg;
    };
    struct Other {
        std::string msg;
    };

    std::variant<NoLogin, DeviceCodeExpired, Refresh, Other> value;

    [[nodiscard]] std::string to_string() const;
    [[nodiscard]] std::string debug() const;
};

struct Error {
    struct HttpStatus {
        std::uint16_t status = 0;
        std::string msg;
    };
    struct Other {
        std::string msg;
    };

    std::variant<ExtractionError, orvo::net::http::HttpError, HttpStatus, AuthError, Other> value;

    // Whether a new attempt, with fresh visitor data, may succeed: answers that
    // could not be read, rate limiting, server errors and broken transfers.
    [[nodiscard]] bool should_retry() const;
    // The display form, as the live backend shows it.
    [[nodiscard]] std::string to_string() const;

    [[nodiscard]] const ExtractionError* extraction() const { return std::get_if<ExtractionError>(&value); }
    [[nodiscard]] const HttpStatus* http_status() const { return std::get_if<HttpStatus>(&value); }
    [[nodiscard]] const AuthError* auth() const { return std::get_if<AuthError>(&value); }
    [[nodiscard]] const orvo::net::http::HttpError* http() const
    {
        return std::get_if<orvo::net::http::HttpError>(&value);
    }
};

[[nodiscard]] inline Error extraction(ExtractionError error)
{
    return Error {std::move(error)};
}
[[nodiscard]] inline Error invalid_data(std::string msg)
{
    return Error {ExtractionError {ExtractionError::InvalidData {std::move(msg)}}};
}
[[nodiscard]] inline Error http(orvo::net::http::HttpError error)
{
    return Error {std::move(error)};
}
[[nodiscard]] inline Error http_status(std::uint16_t status, std::string msg)
{
    return Error {Error::HttpStatus {status, std::move(msg)}};
}
[[nodiscard]] inline Error auth(AuthError error)
{
    return Error {std::move(error)};
}
[[nodiscard]] inline Error other(std::string msg)
{
    return Error {Error::Other {std::move(msg)}};
}

} // namespace skimmer::error
