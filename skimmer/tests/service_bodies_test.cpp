/*
 * Checks reading of three service bodies: the message of an error body, the optional visitor data
 * of a response context, and the OAuth token response. The token response is an untagged choice in
 * which the token form is tried before the error form. Failures must report a location in their
 * rendered text, and for token bodies that text must never quote the input.
 */
#include "skimmer/client/response/error_response.hpp"
#include "skimmer/client/response/oauth_token_response.hpp"
#include "skimmer/client/response/parts/response_context.hpp"
#include "skimmer/tests/fixture.hpp"

#include <gtest/gtest.h>

namespace skimmer::client::response {
namespace {

TEST(ErrorResponse, MessageOfAFailedRequest)
{
    // The fixture is addressed by file name and key, here without a patch.
    auto body
        = ErrorResponse::deserialize(std::string_view(tests::fixture("service_bodies.json", "error_body")));
    ASSERT_TRUE(body) << body.error().to_string();
    EXPECT_EQ(body->error.message, "Request contains an invalid argument.");

    struct Case {
        const char* body;
        std::string result;
    };
    // The code field is not required; a missing message or a missing error object fails, and so do
    // non-JSON text, trailing text and empty input.
    const std::vector<Case> cases = {
        {R"({"error": {"code": 400, "message": "M"}})", "M"},
        {R"({"error": {"code": 400}})", "missing field `message` at line 1 column 11"},
        {R"({"message": "M"})", "missing field `error` at line 1 column 1"},
        {"<html><body>502 Bad Gateway</body></html>", "expected value at line 1 column 1"},
        {R"({"error": {"message": "M"}} trailing)", "trailing characters at line 1 column 29"},
        {"", "EOF while parsing a value at line 1 column 1"},
    };
    for (const auto& c : cases) {
        auto read = ErrorResponse::deserialize(std::string_view(c.body));
        // A single comparison covers both outcomes: the message when the read succeeds, otherwise
        // the full error text with its line and column.
        EXPECT_EQ(read ? read->error.message : read.error().to_string(), c.result) << c.body;
    }
}

TEST(ResponseContext, VisitorDataIsOptional)
{
    // read_response is the generic reader, used here for a part type that has no deserialize of
    // its own.
    auto context = read_response<ResponseContext>(tests::fixture("service_bodies.json", "response_context"));
    ASSERT_TRUE(context);
    EXPECT_EQ(context->visitor_data, "CgtFQmxiVjB0VGJZNCiI4r2wBjIKCgJERRIEEgAgEw%3D%3D");
    // An absent key and an explicit null both give no visitor data, while a number fails the read.
    EXPECT_EQ(read_response<ResponseContext>("{}")->visitor_data, std::nullopt);
    EXPECT_EQ(read_response<ResponseContext>(R"({"visitorData": null})")->visitor_data, std::nullopt);
    EXPECT_FALSE(read_response<ResponseContext>(R"({"visitorData": 5})"));
}

TEST(OauthTokenResponse, TokenFormBeforeErrorForm)
{
    const std::string token = tests::fixture("service_bodies.json", "oauth_token");
    auto read = OauthTokenResponse::deserialize(std::string_view(token));
    ASSERT_TRUE(read);
    const auto& inner = std::get<OauthTokenResponseInner>(read->value);
    EXPECT_EQ(inner.access_token, "ya29.a0Ad52N3-FAKE-TOKEN-for-tests-only_9wQ");
    EXPECT_EQ(inner.refresh_token, "1//0gFAKE-REFRESH-for-tests-onlyCgYIARAAGBASNwF");
    EXPECT_EQ(inner.expires_in, 3599U);

    // With both an error key and the token fields present, the token form is still chosen because
    // it is tried first.
    auto both = OauthTokenResponse::deserialize(std::string_view(tests::fixture(
        "service_bodies.json", "oauth_token", R"([{"op":"add","path":"/error","value":"x"}])")));
    ASSERT_TRUE(both);
    EXPECT_TRUE(std::holds_alternative<OauthTokenResponseInner>(both->value));

    auto error = OauthTokenResponse::deserialize(
        std::string_view(tests::fixture("service_bodies.json", "oauth_error")));
    ASSERT_TRUE(error);
    // Code and description are compared together as one Error value.
    EXPECT_EQ(std::get<OauthTokenResponse::Error>(error->value),
        (OauthTokenResponse::Error {"invalid_grant", "Token has been expired or revoked."}));
    auto bare_error = OauthTokenResponse::deserialize(std::string_view(R"({"error": "invalid_grant"})"));
    ASSERT_TRUE(bare_error);
    // A missing error_description reads as an empty string and does not fail.
    EXPECT_EQ(std::get<OauthTokenResponse::Error>(bare_error->value).error_description, "");

    // Without expires_in the token form fails, and with no error key the error form fails too. The
    // message then names the enum rather than the missing field.
    auto neither = OauthTokenResponse::deserialize(std::string_view(
        tests::fixture("service_bodies.json", "oauth_token", R"([{"op":"remove","path":"/expires_in"}])")));
    ASSERT_FALSE(neither);
    EXPECT_EQ(
        neither.error().message(), "data did not match any variant of untagged enum OauthTokenResponse");

    // The array form is read by position as access token, refresh token (null here) and expiry.
    auto array_form = OauthTokenResponse::deserialize(std::string_view(R"(["ya29.x", null, 60])"));
    ASSERT_TRUE(array_form);
    EXPECT_EQ(std::get<OauthTokenResponseInner>(array_form->value).expires_in, 60U);
}

TEST(OauthTokenResponse, ErrorsNeverQuoteTheAnswer)
{
    const std::string secret = "ya29.SECRET";
    // Each body places the secret in a different failure: wrong type, trailing comma, missing
    // comma, unquoted value, bad escape, array of wrong types, non-string error, invalid UTF-8
    // byte, and trailing text.
    const std::vector<std::string> bodies = {
        R"({"access_token": "ya29.SECRET", "expires_in": "ya29.SECRET"})",
        R"({"access_token": "ya29.SECRET", "expires_in": 3599,)",
        R"({"access_token": "ya29.SECRET" "expires_in": 3599})",
        R"({"access_token": ya29.SECRET})",
        R"({"access_token": "ya29.SECRET\q"})",
        R"(["ya29.SECRET", "ya29.SECRET", "ya29.SECRET"])",
        R"({"error": ["ya29.SECRET"]})",
        "{\"access_token\": \"ya29.SECRET\xFF\"}",
        R"({"access_token": "ya29.SECRET"} ya29.SECRET)",
    };
    for (const auto& body : bodies) {
        auto read = OauthTokenResponse::deserialize(std::string_view(body));
        ASSERT_FALSE(read) << body;
        // Even where the secret text is withheld, every failure still reports where it happened.
        EXPECT_TRUE(read.error().located());
        // The search is done on the full rendered text, location included, not only on message().
        EXPECT_EQ(read.error().to_string().find("SECRET"), std::string::npos) << read.error().to_string();
    }
}

} // namespace
} // namespace skimmer::client::response
