/*
 * Reads the OAuth token endpoint's answer as one of two forms: a token record or an error record.
 * read_untagged is given the token reader first and the error reader second. The string_view
 * overload reads a whole body through read_response.
 */
#include "skimmer/client/response/oauth_token_response.hpp"

#include "skimmer/client/response/reader/read_response.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/reader/untagged_enum.hpp"

namespace skimmer::client::response {

std::expected<OauthTokenResponseInner, ReadError> OauthTokenResponseInner::deserialize(JsonValue value)
{
    // "access_token" and "expires_in" are required. "refresh_token" is an optional_field, and its
    // member is a std::optional.
    static constexpr auto layout = record_layout<OauthTokenResponseInner>("OauthTokenResponseInner",
        required_field<&OauthTokenResponseInner::access_token>("access_token"),
        optional_field<&OauthTokenResponseInner::refresh_token>("refresh_token"),
        required_field<&OauthTokenResponseInner::expires_in>("expires_in"));
    return layout.read(value);
}

namespace {

std::expected<OauthTokenResponse::Error, ReadError> read_error_form(JsonValue value)
{
    // Only "error" is required. error_description is a default_field, and its string member starts
    // empty, so {"error": "invalid_grant"} alone is a candidate Error.
    static constexpr auto layout = form_layout<OauthTokenResponse::Error>("Error",
        required_field<&OauthTokenResponse::Error::error>("error"),
        default_field<&OauthTokenResponse::Error::error_description>("error_description"));
    return layout.read(value);
}

} // namespace

std::expected<OauthTokenResponse, ReadError> OauthTokenResponse::deserialize(JsonValue value)
{
    // The forms' own errors, which may quote a value of the answer, are dropped here.
    return read_untagged<OauthTokenResponse, &OauthTokenResponseInner::deserialize, read_error_form>(
        value, "OauthTokenResponse");
}

std::expected<OauthTokenResponse, ReadError> OauthTokenResponse::deserialize(std::string_view body)
{
    return read_response<OauthTokenResponse>(body);
}

} // namespace skimmer::client::response
