/*
 * Tests the live catalogue against a local stub of the live service, and how the origin launch
 * variable is parsed. Each stub route maps an endpoint name and request body to a fixture reply,
 * or to nothing. The catalogue is built from the stub's settings, and its search and playlist
 * calls are checked to reach those routes. `live_origin` is checked on a table of accepted and
 * rejected texts. `live_client_settings` is read once with a valid value and once with an invalid
 * one, and the caller's value is restored before any assertion.
 */
#include "fetch/backend_factory.hpp"
#include "fetch/live_service_catalogue.hpp"
#include "live_service_stub.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace api {
namespace {

using lume_test::LiveServiceStub;

TEST(LiveServiceCatalogue, SearchItemsAndPlaylistThroughTheCatalogue)
{
    LiveServiceStub stub;
    // Only a browse whose body carries "VLPLsynthBasics01" gets the playlist fixture, so the later
    // `fetch_playlist("PLsynthBasics01")` passes only if the catalogue sends that exact browseId;
    // any other request falls through to `std::nullopt`.
    stub.route(
        [](std::string_view endpoint, const nlohmann::json& body) -> std::optional<LiveServiceStub::Reply> {
            if (endpoint == "search") {
                return LiveServiceStub::Reply {200, {}, LiveServiceStub::fixture("search.json")};
            }
            if (endpoint == "browse" && body.value("browseId", "") == "VLPLsynthBasics01") {
                return LiveServiceStub::Reply {200, {}, LiveServiceStub::fixture("playlist.json")};
            }
            return std::nullopt;
        });
    auto catalogue = LiveServiceCatalogue::create(stub.settings());
    ASSERT_TRUE(catalogue) << catalogue.error();
    EXPECT_EQ((*catalogue)->name(), "no_botguard (metadata only)");
    auto items = (*catalogue)->search_items("synth");
    ASSERT_TRUE(items) << items.error().message;
    EXPECT_EQ(items->videos.size(), 1U);
    EXPECT_EQ(items->playlists.size(), 1U);
    EXPECT_EQ(items->channels.size(), 1U);
    auto playlist = (*catalogue)->fetch_playlist("PLsynthBasics01");
    ASSERT_TRUE(playlist) << playlist.error().message;
    EXPECT_EQ(playlist->videos.size(), 2U);
    // No route answers this id, so the fetch must fail, and its message must be prefixed with the
    // playlist id.
    auto missing = (*catalogue)->fetch_playlist("PLnothere");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().message.starts_with("playlist PLnothere: ")) << missing.error().message;
}

TEST(LiveOrigin, OnlyABareHttpOriginIsTaken)
{
    // Accepted texts come back with any trailing slash dropped, and a bracketed IPv6 host is kept.
    // A text is rejected when it has no scheme, a scheme other than http or https, an empty host,
    // a path, a query, user info, a space, or only a port.
    const std::vector<std::pair<std::string_view, std::optional<std::string>>> cases {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"https://stand-in.test/", "https://stand-in.test"},
        {"http://[::1]:9", "http://[::1]:9"},
        {"", std::nullopt},
        {"127.0.0.1:8080", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"http://", std::nullopt},
        {"http:///", std::nullopt},
        {"http://host/path", std::nullopt},
        {"http://host?x=1", std::nullopt},
        {"http://user@host", std::nullopt},
        {"http://ho st", std::nullopt},
        {"http://:80", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(live_origin(text), expected) << text;
    }
}

// The launch variable puts every address of the live service on one stand-in origin; an
// invalid value leaves the public service in place.
TEST(LiveOrigin, TheLaunchVariableReplacesEveryAddress)
{
    LiveServiceStub stub;
    stub.route([](std::string_view endpoint, const nlohmann::json&) -> std::optional<LiveServiceStub::Reply> {
        if (endpoint == "search") {
            return LiveServiceStub::Reply {200, {}, LiveServiceStub::fixture("search.json")};
        }
        return std::nullopt;
    });
    // The variable is process-wide, so its prior value is saved here and restored before the first
    // EXPECT or ASSERT; an early-returning ASSERT then cannot leave it changed for later tests.
    const char* before = std::getenv(kLiveOriginVariable);
    const std::optional<std::string> saved
        = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
    ::setenv(kLiveOriginVariable, ("  " + stub.origin() + "/ ").c_str(), 1);
    const skimmer::client::ClientSettings settings = live_client_settings();
    ::setenv(kLiveOriginVariable, "ftp://elsewhere.test", 1);
    // An ftp scheme is rejected, so these settings keep the default `Origins {}` addresses.
    const skimmer::client::ClientSettings ignored = live_client_settings();
    if (saved) {
        ::setenv(kLiveOriginVariable, saved->c_str(), 1);
    } else {
        ::unsetenv(kLiveOriginVariable);
    }

    EXPECT_EQ(settings.origins.desktop, stub.origin());
    EXPECT_EQ(settings.origins.music, stub.origin());
    EXPECT_EQ(settings.origins.mobile, stub.origin());
    EXPECT_EQ(settings.origins.app_api, stub.origin());
    EXPECT_EQ(ignored.origins.desktop, skimmer::client::Origins {}.desktop);
    EXPECT_EQ(ignored.origins.app_api, skimmer::client::Origins {}.app_api);

    // `new_live` is built from the overridden settings; a single recorded API request shows the
    // search went to the stub and not to a public address.
    model::ServiceEndpoints endpoints;
    auto factory = standard_backend_factory(endpoints, settings);
    auto catalogue = factory.new_live();
    ASSERT_TRUE(catalogue) << catalogue.error();
    auto items = (*catalogue)->search_items("synth");
    ASSERT_TRUE(items) << items.error().message;
    EXPECT_EQ(items->videos.size(), 1U);
    EXPECT_EQ(stub.api_requests().size(), 1U);
}

} // namespace
} // namespace api
