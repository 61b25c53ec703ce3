/*
 * Tests the client's OAuth token refresh against a stub server. signed_in_client stores a token
 * that expires a set number of seconds after the test clock, serve_token routes the token endpoint
 * to a canned answer, and tv_request makes one authenticated TV request. The tests check that no
 * token means no request, and that a token with 30 seconds left is refreshed first while one with
 * 120 seconds left is sent as is. They also check how an error code decides whether the stored
 * token is dropped, that concurrent callers share one refresh, and that a late invalid_grant
 * leaves a token stored meanwhile in place.
 */
#include "client_fixture.hpp"

#include <condition_variable>

namespace skimmer::tests {
namespace {

using client::ClientType;
using client::MapContext;
using client::Mapped;
using client::OauthToken;

// The id and secret are expected in the refresh body, and the secret must never appear in the log.
constexpr std::string_view kClientId = "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.example.test";
constexpr std::string_view kClientSecret = "SecretSecretSecret123456";

// Answers "ok" with no warnings for any body, so a request succeeds whenever it gets through.
client::Mapper<std::string> ok_mapper()
{
    return [](std::string_view,
               const MapContext&) -> std::expected<Mapped<std::string>, error::ExtractionError> {
        return Mapped<std::string> {"ok", {}};
    };
}

class OauthRefresh : public ClientTest {
protected:
    // The token endpoint answers `body` after `delay`; API requests answer "ok".
    void serve_token(std::string body, std::chrono::milliseconds delay = 0ms)
    {
        // Captures body and delay by value, because the route runs after serve_token returns.
        stub_.route([body, delay](const RecordedRequest& request) -> std::optional<Reply> {
            if (request.target == "/www/o/oauth2/token") {
                return Reply {200, {{"Content-Type", "application/json"}}, body, delay};
            }
            // Any API call gets an empty object, which ok_mapper accepts. Other targets are not
            // answered by this route.
            if (request.target.find("/youtubei/v1/") != std::string::npos) {
                return Reply {200, {}, "{}"};
            }
            return std::nullopt;
        });
    }

    // The expiry is set from clock_->now_sec() plus `left`, and the client id and secret go into
    // the settings before the client is made.
    client::Skimmer signed_in_client(std::chrono::seconds left)
    {
        auto settings = this->settings();
        settings.oauth_client_id = kClientId;
        settings.oauth_client_secret = kClientSecret;
        const auto client = make_client(settings);
        client.set_oauth_token(OauthToken {"old-access", "refresh-1", clock_->now_sec() + left});
        return client;
    }

    // An authenticated TV request for the "next" endpoint of video "vid", with ok_mapper as the
    // mapper.
    std::expected<std::string, error::Error> tv_request(const client::Skimmer& client)
    {
        client::QueryOptions options;
        options.authenticated = true;
        const auto query = client.query(options);
        return run(query.execute_request_ctx<std::string>(
            ClientType::Tv, "video_details", "vid", "next", client::video_body("vid"), {}, ok_mapper()));
    }
};

// Without a stored token, the request fails with NoLogin before anything is sent.
TEST_F(OauthRefresh, SignedInRequestWithoutATokenSendsNothing)
{
    const auto client = make_client();
    const auto result = tv_request(client);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().auth()->debug(), "NoLogin");
    EXPECT_EQ(stub_.server().request_count(), 0U);
}

TEST_F(OauthRefresh, TokenNearItsExpiryIsRefreshedFirst)
{
    serve_token(R"({"access_token":"new-access","expires_in":3600,"scope":"x","token_type":"Bearer"})");
    const auto client = signed_in_client(30s);
    ASSERT_TRUE(tv_request(client));

    const auto exchange = stub_.server().requests_to("/www/o/oauth2/token");
    ASSERT_EQ(exchange.size(), 1U);
    EXPECT_EQ(exchange[0].method, "POST");
    // The refresh is a form-encoded POST with the fields in this order: client_id, client_secret,
    // refresh_token, grant_type.
    EXPECT_EQ(exchange[0].body,
        "client_id=123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.example.test&client_secret="
        "SecretSecretSecret123456&refresh_token=refresh-1&grant_type=refresh_token");
    EXPECT_EQ(exchange[0].values("user-agent").at(0), client::kTvUserAgent);
    EXPECT_EQ(exchange[0].values("origin").at(0), stub_.origins().desktop);
    EXPECT_EQ(exchange[0].values("referer").at(0), stub_.origins().desktop + "/tv");

    // The API request that follows carries the new access token.
    EXPECT_EQ(
        stub_.api_requests().at(0).values("authorization"), (std::vector<std::string> {"Bearer new-access"}));
    const auto stored = client.oauth_token();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->access_token, "new-access");
    EXPECT_EQ(stored->refresh_token, "refresh-1") << "an answer without a refresh token keeps the one sent";
    // The new expiry is the test start plus the answer's expires_in of 3600 seconds.
    EXPECT_EQ(stored->expires_at, test_start() + 3600s);
    // The refreshed token is also written to the cache document.
    EXPECT_EQ(cache_document()["oauth_token"]["access_token"], "new-access");

    // Nothing secret reaches the log.
    for (const auto level :
        {spdlog::level::trace, spdlog::level::debug, spdlog::level::info, spdlog::level::warn}) {
        for (const auto& line : log_.at(level)) {
            for (const std::string_view secret :
                {kClientSecret, std::string_view("refresh-1"), std::string_view("new-access")}) {
                EXPECT_EQ(line.find(secret), std::string::npos) << line;
            }
        }
    }
}

// With the 30-second case above, this shows that tokens with 30 seconds left are refreshed and
// tokens with 120 seconds left are not.
TEST_F(OauthRefresh, TokenWithTwoMinutesLeftIsUsedAsItIs)
{
    serve_token(R"({"access_token":"new-access","expires_in":3600})");
    const auto client = signed_in_client(120s);
    ASSERT_TRUE(tv_request(client));
    EXPECT_TRUE(stub_.server().requests_to("/www/o/oauth2/token").empty());
    EXPECT_EQ(
        stub_.api_requests().at(0).values("authorization"), (std::vector<std::string> {"Bearer old-access"}));
}

TEST_F(OauthRefresh, ErrorAnswers)
{
    struct Case {
        std::string code;
        bool token_kept;
    };
    // invalid_grant drops the token from memory and cache, while temporarily_unavailable keeps it.
    // Both fail the request.
    for (const auto& c : {Case {"invalid_grant", false}, Case {"temporarily_unavailable", true}}) {
        SCOPED_TRACE(c.code);
        serve_token(R"({"error":")" + c.code + R"(","error_description":"Bad Request"})");
        const auto client = signed_in_client(30s);
        const auto result = tv_request(client);
        ASSERT_FALSE(result);
        // The error names the code and the description, joined as "code: description".
        EXPECT_EQ(result.error().auth()->debug(), "Refresh(\"" + c.code + ": Bad Request\")");
        EXPECT_EQ(client.oauth_token().has_value(), c.token_kept);
        EXPECT_EQ(cache_document().contains("oauth_token"), c.token_kept);
        EXPECT_TRUE(stub_.api_requests().empty());
    }
}

TEST_F(OauthRefresh, ConcurrentRequestsShareOneRefresh)
{
    // The 300 ms delay keeps the first refresh in flight while the second caller asks.
    serve_token(R"({"access_token":"new-access","refresh_token":"refresh-2","expires_in":3600})", 300ms);
    const auto client = signed_in_client(30s);
    auto first = asio::co_spawn(runtime_.executor(), client.oauth_access_token(), asio::use_future);
    auto second = asio::co_spawn(runtime_.executor(), client.oauth_access_token(), asio::use_future);
    ASSERT_EQ(first.wait_for(30s), std::future_status::ready);
    ASSERT_EQ(second.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(first.get(), "new-access");
    EXPECT_EQ(second.get(), "new-access");
    // One POST serves both callers.
    EXPECT_EQ(stub_.server().requests_to("/www/o/oauth2/token").size(), 1U);
    // This answer carries a new refresh token, which replaces "refresh-1".
    EXPECT_EQ(client.oauth_token()->refresh_token, "refresh-2");
}

TEST_F(OauthRefresh, LateInvalidGrantKeepsATokenStoredMeanwhile)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool release = false;
    // The handler marks that the refresh has arrived, then blocks until the test releases it, for
    // at most 30 seconds.
    stub_.route([&](const RecordedRequest& request) -> std::optional<Reply> {
        if (request.target != "/www/o/oauth2/token") {
            return std::nullopt;
        }
        std::unique_lock lock(mutex);
        reached = true;
        changed.notify_all();
        changed.wait_for(lock, 30s, [&] { return release; });
        return Reply {400, {}, R"({"error":"invalid_grant","error_description":"Token has been revoked."})"};
    });
    const auto client = signed_in_client(30s);
    auto refresh = asio::co_spawn(runtime_.executor(), client.user_auth_refresh_token(), asio::use_future);
    {
        std::unique_lock lock(mutex);
        // Waits until the refresh is held in the handler, so the token below is set while the
        // exchange is open.
        ASSERT_TRUE(changed.wait_for(lock, 30s, [&] { return reached; }));
    }
    const OauthToken fresh {"signed-in-again", "refresh-9", test_start() + 2h};
    // A sign-in that lands during the refresh.
    client.set_oauth_token(fresh);
    {
        // release is set under the lock, so the handler's wait predicate sees it after the notify.
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    ASSERT_EQ(refresh.wait_for(30s), std::future_status::ready);
    // The refresh reports failure with invalid_grant.
    EXPECT_FALSE(refresh.get());
    // The token stored meanwhile survives the late invalid_grant.
    EXPECT_EQ(client.oauth_token(), fresh);
}

} // namespace
} // namespace skimmer::tests
