/*
 * Checks LiveServiceCatalogue against LiveServiceStub, whose route answers a search and one
 * playlist browse with JSON fixtures and returns nullopt for any other request. A created
 * catalogue reports its name, splits search results into videos, playlists and channels, and
 * fetches playlists by id.
 */
#include "api/live_service_catalogue.hpp"
#include "live_service_stub.hpp"

#include <gtest/gtest.h>

namespace api {
namespace {

using lume_test::LiveServiceStub;

TEST(LiveServiceCatalogue, SearchItemsAndPlaylistThroughTheCatalogue)
{
    LiveServiceStub stub;
    stub.route([](std::string_view endpoint, const nlohmann::json& body) -> std::optional<LiveServiceStub::Reply> {
        if (endpoint == "search") {
            return LiveServiceStub::Reply {200, {}, LiveServiceStub::fixture("search.json")};
        }
        // The browse id is the playlist id with VL in front, so fetch_playlist("PLsynthBasics01")
        // matches this route.
        if (endpoint == "browse" && body.value("browseId", "") == "VLPLsynthBasics01") {
            return LiveServiceStub::Reply {200, {}, LiveServiceStub::fixture("playlist.json")};
        }
        return std::nullopt;
    });
    auto catalogue = LiveServiceCatalogue::create(stub.settings());
    ASSERT_TRUE(catalogue) << catalogue.error();
    EXPECT_EQ((*catalogue)->name(), "no_botguard (metadata only)");
    auto items = (*catalogue)->search_items("synth");
    ASSERT_TRUE(items) << items.error();
    EXPECT_EQ(items->videos.size(), 1U);
    EXPECT_EQ(items->playlists.size(), 1U);
    EXPECT_EQ(items->channels.size(), 1U);
    auto playlist = (*catalogue)->fetch_playlist("PLsynthBasics01");
    ASSERT_TRUE(playlist) << playlist.error();
    EXPECT_EQ(playlist->videos.size(), 2U);
    // No route matches this id, so the fetch fails with an error that begins with the playlist id.
    auto missing = (*catalogue)->fetch_playlist("PLnothere");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().starts_with("playlist PLnothere: ")) << missing.error();
}

} // namespace
} // namespace api
