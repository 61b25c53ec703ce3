/*
 * Checks how NavigationEndpoint reads each form of link: watch (including reel watch), browse,
 * url, watch playlist and create playlist. The reader tries the forms in turn and takes the first
 * that fits. When none fits, the message is the fixed untagged-enum text. Inside a form, some
 * faults fail that form while others only empty a field or fall back to a default. The edge cases
 * fix which is which, along with the removal of the VL prefix from playlist browse ids.
 */
#include "skimmer/client/response/text/url_endpoint.hpp"
#include "skimmer/tests/fixture.hpp"

#include <gtest/gtest.h>

namespace skimmer::client::response::url_endpoint {
namespace {

using tests::ReadCase;
using Endpoint = NavigationEndpoint;

// std::get throws std::bad_variant_access when the endpoint holds another form, which fails the
// case. The helpers keep the checks short.
const WatchEndpoint& watch(const Endpoint& e)
{
    return std::get<Endpoint::Watch>(e.value).watch_endpoint;
}
const Endpoint::Browse& browse(const Endpoint& e)
{
    return std::get<Endpoint::Browse>(e.value);
}

TEST(NavigationEndpoint, Fixtures_ReadTheirForm)
{
    tests::run_read_cases<Endpoint>("navigation_endpoints.json",
        {
            {"watch", "watch", "[]", "",
                [](const Endpoint& e) {
                    EXPECT_EQ(watch(e).video_id, "dQw4w9WgXcQ");
                    EXPECT_EQ(watch(e).playlist_id, "PLFgquLnL59alCl_2TQvOiD5Vgm1hCaGSI");
                    EXPECT_EQ(watch(e).start_time_seconds, 42U);
                    EXPECT_EQ(watch(e)
                                  .watch_endpoint_music_supported_configs.watch_endpoint_music_config
                                  .music_video_type,
                        MusicVideoType::Atv);
                }},
            {"reel", "reel", "[]", "",
                [](const Endpoint& e) {
                    // A reelWatchEndpoint reads into the same Watch form. With no start time or
                    // playlist, these come out as 0 and nullopt.
                    EXPECT_EQ(watch(e).video_id, "0e3GPea1Tyg");
                    EXPECT_EQ(watch(e).playlist_id, std::nullopt);
                    EXPECT_EQ(watch(e).start_time_seconds, 0U);
                    EXPECT_EQ(watch(e)
                                  .watch_endpoint_music_supported_configs.watch_endpoint_music_config
                                  .music_video_type,
                        MusicVideoType::Omv);
                }},
            {"channel", "browse_channel", "[]", "",
                [](const Endpoint& e) {
                    // The channel id is kept whole, params default to empty and the page type is
                    // absent. The channel page type shows up only in the command metadata.
                    EXPECT_EQ(browse(e).browse_endpoint,
                        (BrowseEndpoint {"UCXuqSBlHAE6Xw-yeJA0Tunw", "", std::nullopt}));
                    ASSERT_TRUE(browse(e).command_metadata);
                    EXPECT_EQ(browse(e).command_metadata->web_command_metadata.web_page_type,
                        PageType::ChannelPage);
                }},
            {"playlist strips VL", "browse_playlist", "[]", "",
                [](const Endpoint& e) {
                    // With the playlist page type the browse id loses its leading VL, and the
                    // params are kept as given, percent escape and all.
                    EXPECT_EQ(browse(e).browse_endpoint,
                        (BrowseEndpoint {
                            "PL8mG-RkN2uTw7PhlnAr4pZZz2QubIbujH", "wgYCCAA%3D", PageType::PlaylistPage}));
                }},
            {"url", "url", "[]", "",
                [](const Endpoint& e) {
                    EXPECT_TRUE(std::get<Endpoint::Url>(e.value).url_endpoint.url.starts_with(
                        "https://www.youtube.com/redirect?event=video_description"));
                }},
            {"watch playlist", "watch_playlist", "[]", "",
                [](const Endpoint& e) {
                    EXPECT_EQ(std::get<Endpoint::WatchPlaylist>(e.value).watch_playlist_endpoint.playlist_id,
                        "RDCLAK5uy_kmPRjHDECIcuVwnKsx2Ng7fyNgFKWNJFs");
                }},
            {"create playlist", "create_playlist", "[]", "",
                [](const Endpoint& e) {
                    EXPECT_TRUE(std::holds_alternative<Endpoint::CreatePlaylist>(e.value));
                }},
        });
}

TEST(NavigationEndpoint, EdgeCases)
{
    const std::string no_match = "data did not match any variant of untagged enum NavigationEndpoint";
    // Checks only that the watch form was chosen.
    auto is_watch = [](const Endpoint& e) { EXPECT_TRUE(std::holds_alternative<Endpoint::Watch>(e.value)); };
    // Covers cases where the command metadata could not be read but the browse form still was.
    auto is_browse_without_metadata
        = [](const Endpoint& e) { EXPECT_EQ(browse(e).command_metadata, std::nullopt); };
    // Builds a check of both page type and browse id. The id shows whether VL was removed.
    auto page = [](std::optional<PageType> type, const char* id) {
        return [=](const Endpoint& e) {
            EXPECT_EQ(browse(e).browse_endpoint.page_type, type);
            EXPECT_EQ(browse(e).browse_endpoint.browse_id, id);
        };
    };
    // Keys that make the watch form fail fall through to the browse form, and watch wins when both
    // forms fit. A start time must be a number no larger than 4294967295, which is 2^32 - 1;
    // 4294967296 and text both fail the form. VL is removed only under PlaylistPage. Without the
    // config object, or with it null, the page type is nullopt. A config whose page type is
    // missing, unlisted or numeric gives Unknown. Unreadable or null command metadata becomes
    // nullopt.
    tests::run_read_cases<Endpoint>("navigation_endpoints.json",
        {
            {"watch and reel keys: duplicate, then browse form", "watch",
                R"([{"op":"add","path":"/reelWatchEndpoint","value":{"videoId":"x"}},
                 {"op":"add","path":"/browseEndpoint","value":{"browseId":"b"}}])",
                "", page(std::nullopt, "b")},
            {"watch and reel keys alone", "watch",
                R"([{"op":"add","path":"/reelWatchEndpoint","value":{"videoId":"x"}}])", no_match},
            {"start time as text", "watch",
                R"([{"op":"replace","path":"/watchEndpoint/startTimeSeconds","value":"5"}])", no_match},
            {"start time too large", "watch",
                R"([{"op":"replace","path":"/watchEndpoint/startTimeSeconds","value":4294967296}])",
                no_match},
            {"start time at u32 max", "watch",
                R"([{"op":"replace","path":"/watchEndpoint/startTimeSeconds","value":4294967295}])", "",
                [](const Endpoint& e) { EXPECT_EQ(watch(e).start_time_seconds, 4294967295U); }},
            {"unknown music video type", "watch",
                R"([{"op":"replace","path":"/watchEndpoint/watchEndpointMusicSupportedConfigs/watchEndpointMusicConfig/musicVideoType","value":"MUSIC_VIDEO_TYPE_X"}])",
                "",
                [](const Endpoint& e) {
                    // An unlisted musicVideoType becomes Omv inside the endpoint, though the enum
                    // read alone refuses it.
                    EXPECT_EQ(watch(e)
                                  .watch_endpoint_music_supported_configs.watch_endpoint_music_config
                                  .music_video_type,
                        MusicVideoType::Omv);
                }},
            {"watch wins over browse", "watch",
                R"([{"op":"add","path":"/browseEndpoint","value":{"browseId":"b"}}])", "", is_watch},
            {"playlist id with channel type keeps VL", "browse_playlist",
                R"([{"op":"replace","path":"/browseEndpoint/browseEndpointContextSupportedConfigs/browseEndpointContextMusicConfig/pageType","value":"WEB_PAGE_TYPE_CHANNEL"}])",
                "", page(PageType::ChannelPage, "VLPL8mG-RkN2uTw7PhlnAr4pZZz2QubIbujH")},
            {"no configuration keeps VL", "browse_playlist",
                R"([{"op":"remove","path":"/browseEndpoint/browseEndpointContextSupportedConfigs"}])", "",
                page(std::nullopt, "VLPL8mG-RkN2uTw7PhlnAr4pZZz2QubIbujH")},
            {"null configuration", "browse_playlist",
                R"([{"op":"replace","path":"/browseEndpoint/browseEndpointContextSupportedConfigs","value":null}])",
                "", page(std::nullopt, "VLPL8mG-RkN2uTw7PhlnAr4pZZz2QubIbujH")},
            {"VL alone", "browse_playlist",
                R"([{"op":"replace","path":"/browseEndpoint/browseId","value":"VL"}])", "",
                page(PageType::PlaylistPage, "")},
            {"unlisted page type", "browse_playlist",
                R"([{"op":"replace","path":"/browseEndpoint/browseEndpointContextSupportedConfigs/browseEndpointContextMusicConfig/pageType","value":"x"}])",
                "", page(PageType::Unknown, "VLPL8mG-RkN2uTw7PhlnAr4pZZz2QubIbujH")},
            {"page type as number", "browse_playlist",
                R"([{"op":"replace","path":"/browseEndpoint/browseEndpointContextSupportedConfigs/browseEndpointContextMusicConfig/pageType","value":3}])",
                "", page(PageType::Unknown, "VLPL8mG-RkN2uTw7PhlnAr4pZZz2QubIbujH")},
            {"page type missing", "browse_playlist",
                R"([{"op":"remove","path":"/browseEndpoint/browseEndpointContextSupportedConfigs/browseEndpointContextMusicConfig/pageType"}])",
                "", page(PageType::Unknown, "VLPL8mG-RkN2uTw7PhlnAr4pZZz2QubIbujH")},
            {"metadata not readable", "browse_channel",
                R"([{"op":"replace","path":"/commandMetadata","value":5}])", "", is_browse_without_metadata},
            {"metadata null", "browse_channel",
                R"([{"op":"replace","path":"/commandMetadata","value":null}])", "",
                is_browse_without_metadata},
            {"browse id missing", "browse_channel", R"([{"op":"remove","path":"/browseEndpoint/browseId"}])",
                no_match},
            {"create playlist with any object", "create_playlist",
                R"([{"op":"replace","path":"/createPlaylistEndpoint","value":{"x":["a"]}}])", ""},
            {"create playlist not an object", "create_playlist",
                R"([{"op":"replace","path":"/createPlaylistEndpoint","value":1}])", no_match},
            {"empty object", "watch", R"([{"op":"replace","path":"","value":{}}])", no_match},
            {"bare text", "watch", R"([{"op":"replace","path":"","value":"dQw4w9WgXcQ"}])", no_match},
            {"array", "watch", R"([{"op":"replace","path":"","value":[{"videoId":"x"}]}])", no_match},
        });
}

// read_message takes the reader as a callable and turns its result into "ok" or the error message.
// An empty innertubeCommand fails OnTapWrap with the endpoint's own message. Empty accepts any
// object, however nested, but not a string. PageType and MusicVideoType read alone refuse unknown
// names, unlike their fields inside an endpoint.
TEST(NavigationEndpoint, PartsOnTheirOwn)
{
    auto read_message = [](auto reader, const char* json) {
        auto read = reader(json);
        return read ? std::string("ok") : read.error().message();
    };
    EXPECT_EQ(read_message(read_response<OnTapWrap>, R"({"onTap":{"innertubeCommand":{}}})"),
        "data did not match any variant of untagged enum NavigationEndpoint");
    EXPECT_EQ(read_message(
                  read_response<OnTapWrap>, R"({"onTap":{"innertubeCommand":{"urlEndpoint":{"url":"u"}}}})"),
        "ok");
    EXPECT_EQ(read_message(read_response<Empty>, R"({"a":[1,{"b":2}]})"), "ok");
    EXPECT_EQ(
        read_message(read_response<Empty>, R"("x")"), "invalid type: string \"x\", expected struct Empty");
    EXPECT_EQ(read_message(read_response<PageType>, R"("x")"),
        "unknown variant `x`, expected one of `MUSIC_PAGE_TYPE_ARTIST`, `MUSIC_PAGE_TYPE_AUDIOBOOK_ARTIST`, "
        "`MUSIC_PAGE_TYPE_ALBUM`, `MUSIC_PAGE_TYPE_AUDIOBOOK`, `MUSIC_PAGE_TYPE_USER_CHANNEL`, "
        "`WEB_PAGE_TYPE_CHANNEL`, `MUSIC_PAGE_TYPE_PLAYLIST`, `WEB_PAGE_TYPE_PLAYLIST`, "
        "`MUSIC_PAGE_TYPE_PODCAST_SHOW_DETAIL_PAGE`, `MUSIC_PAGE_TYPE_NON_MUSIC_AUDIO_TRACK_PAGE`, "
        "`Unknown`");
    EXPECT_EQ(read_message(read_response<MusicVideoType>, R"("MUSIC_VIDEO_TYPE_X")"),
        "unknown variant `MUSIC_VIDEO_TYPE_X`, expected one of `MUSIC_VIDEO_TYPE_OMV`, "
        "`MUSIC_VIDEO_TYPE_UGC`, "
        "`MUSIC_VIDEO_TYPE_ATV`, `MUSIC_VIDEO_TYPE_PODCAST_EPISODE`");
    // In array form a WatchEndpoint needs at least two of its four elements, and the second may be
    // null.
    EXPECT_EQ(read_message(read_response<WatchEndpoint>, R"(["v", null])"), "ok");
    EXPECT_EQ(read_message(read_response<WatchEndpoint>, R"(["v"])"),
        "invalid length 1, expected struct WatchEndpoint with 4 elements");
    // The browse endpoint also reads as an array: id, params, then nested config arrays down to
    // the page type. The playlist type turns VLx into x.
    auto browse = read_response<BrowseEndpointWrap>(
        R"({"browseEndpoint":["VLx","p",[["MUSIC_PAGE_TYPE_PLAYLIST"]]]})");
    ASSERT_TRUE(browse) << browse.error().to_string();
    EXPECT_EQ(browse->browse_endpoint, (BrowseEndpoint {"x", "p", PageType::PlaylistPage}));
}

} // namespace
} // namespace skimmer::client::response::url_endpoint
