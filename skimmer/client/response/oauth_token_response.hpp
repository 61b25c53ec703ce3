#pragma once

#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace skimmer::client::response {

// The token form of the OAuth token endpoint's answer.
struct OauthTokenResponseInner {
    std::string access_token;
    std::optional<std::string> refresh_token;
    // Seconds.
    std::uint32_t expires_in = 0;

    [[nodiscard]] static std::expected<OauthTokenResponseInner, ReadError> deserialize(JsonValue value);
    bool operator==(const OauthTokenResponseInner&) const = default;
};

// The answer of the OAuth token endpoint: the token form, or else the error form.
struct OauthTokenResponse {
    struct Error {
        // The OAuth error code, such as "invalid_grant".
        std::string error;
        std::string error_description;
        bool operator==(const Error&) const = default;
    };

    std::variant<OauthTokenResponseInner, Error> value;

    [[nodiscard]] static std::expected<OauthTokenResponse, ReadError> deserialize(JsonValue value);
    // Reads a whole response body. The body holds a token, so its errors give a position
    // and a fixed text, never a piece of the body.
    [[nodiscard]] static std::expected<OauthTokenResponse, ReadError> deserialize(std::string_view body);
    bool operator==(const OauthTokenResponse&) const = default;
};

} // namespace skimmer::client::response
