/*
 * Reads navigation endpoints, the targets of taps and links, from JSON. The two enum readers map
 * service strings to enum values, and several strings can share one value. The configuration
 * records read those enums with default_on_error_field, so an unlisted or malformed type string
 * falls back to the field default instead of failing the endpoint. BrowseEndpoint is built from
 * the raw BEp record, which lets it flatten the nested configuration into an optional page type
 * and strip the "VL" prefix from a playlist id. NavigationEndpoint tries its five forms in a fixed
 * order through read_untagged, and OnTap and OnTapWrap wrap it under "innertubeCommand" and
 * "onTap".
 */
#include "skimmer/client/response/text/url_endpoint.hpp"

#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/reader/untagged_enum.hpp"
#include "skimmer/client/response/reader/value_enum.hpp"

namespace skimmer::client::response {

using url_endpoint::MusicVideoType;
using url_endpoint::PageType;

std::expected<MusicVideoType, ReadError> JsonRead<MusicVideoType>::read(JsonValue value)
{
    // Lookup table for value_enum. A string not listed here is left to value_enum, and
    // WatchEndpointConfig reads this enum with default_on_error_field, so there such a string ends
    // as Omv.
    static constexpr auto layout
        = value_enum<MusicVideoType>(EnumName<MusicVideoType> {"MUSIC_VIDEO_TYPE_OMV", MusicVideoType::Omv},
            EnumName<MusicVideoType> {"MUSIC_VIDEO_TYPE_UGC", MusicVideoType::Omv},
            EnumName<MusicVideoType> {"MUSIC_VIDEO_TYPE_ATV", MusicVideoType::Atv},
            EnumName<MusicVideoType> {"MUSIC_VIDEO_TYPE_PODCAST_EPISODE", MusicVideoType::PodcastEpisode});
    return layout.read(value);
}

std::expected<PageType, ReadError> JsonRead<PageType>::read(JsonValue value)
{
    // Both the MUSIC_ and the WEB_ spellings of channel and playlist pages are accepted, and the
    // audiobook pages map to the artist and album values.
    static constexpr auto layout = value_enum<PageType>(
        EnumName<PageType> {"MUSIC_PAGE_TYPE_ARTIST", PageType::ArtistPage},
        EnumName<PageType> {"MUSIC_PAGE_TYPE_AUDIOBOOK_ARTIST", PageType::ArtistPage},
        EnumName<PageType> {"MUSIC_PAGE_TYPE_ALBUM", PageType::AlbumPage},
        EnumName<PageType> {"MUSIC_PAGE_TYPE_AUDIOBOOK", PageType::AlbumPage},
        EnumName<PageType> {"MUSIC_PAGE_TYPE_USER_CHANNEL", PageType::ChannelPage},
        EnumName<PageType> {"WEB_PAGE_TYPE_CHANNEL", PageType::ChannelPage},
        EnumName<PageType> {"MUSIC_PAGE_TYPE_PLAYLIST", PageType::PlaylistPage},
        EnumName<PageType> {"WEB_PAGE_TYPE_PLAYLIST", PageType::PlaylistPage},
        EnumName<PageType> {"MUSIC_PAGE_TYPE_PODCAST_SHOW_DETAIL_PAGE", PageType::PodcastShowPage},
        EnumName<PageType> {"MUSIC_PAGE_TYPE_NON_MUSIC_AUDIO_TRACK_PAGE", PageType::NonMusicAudioTrackPage},
        EnumName<PageType> {"Unknown", PageType::Unknown});
    return layout.read(value);
}

} // namespace skimmer::client::response

namespace skimmer::client::response::url_endpoint {

std::expected<WatchEndpointConfig, ReadError> WatchEndpointConfig::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<WatchEndpointConfig>("WatchEndpointConfig",
        default_on_error_field<&WatchEndpointConfig::music_video_type>("musicVideoType"));
    return layout.read(value);
}

std::expected<WatchEndpointConfigWrap, ReadError> WatchEndpointConfigWrap::deserialize(JsonValue value)
{
    // The "watchEndpointMusicConfig" object is required, so a wrap without it fails to read.
    static constexpr auto layout = record_layout<WatchEndpointConfigWrap>("WatchEndpointConfigWrap",
        required_field<&WatchEndpointConfigWrap::watch_endpoint_music_config>("watchEndpointMusicConfig"));
    return layout.read(value);
}

std::expected<WatchEndpoint, ReadError> WatchEndpoint::deserialize(JsonValue value)
{
    // Only "videoId" is required. A missing "playlistId" gives no playlist, a missing
    // "startTimeSeconds" gives 0, and missing music configs give the member defaults, so the video
    // type is Omv.
    static constexpr auto layout
        = record_layout<WatchEndpoint>("WatchEndpoint", required_field<&WatchEndpoint::video_id>("videoId"),
            optional_field<&WatchEndpoint::playlist_id>("playlistId"),
            default_field<&WatchEndpoint::start_time_seconds>("startTimeSeconds"),
            default_field<&WatchEndpoint::watch_endpoint_music_supported_configs>(
                "watchEndpointMusicSupportedConfigs"));
    return layout.read(value);
}

std::expected<BrowseEndpointMusicConfig, ReadError> BrowseEndpointMusicConfig::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<BrowseEndpointMusicConfig>("BrowseEndpointMusicConfig",
        default_on_error_field<&BrowseEndpointMusicConfig::page_type>("pageType"));
    return layout.read(value);
}

std::expected<BrowseEndpointConfig, ReadError> BrowseEndpointConfig::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<BrowseEndpointConfig>("BrowseEndpointConfig",
        required_field<&BrowseEndpointConfig::browse_endpoint_context_music_config>(
            "browseEndpointContextMusicConfig"));
    return layout.read(value);
}

std::expected<BEp, ReadError> BEp::deserialize(JsonValue value)
{
    // Only "browseId" is required. A missing "params" gives an empty string, and missing configs
    // give no value, which BrowseEndpoint::deserialize relies on to leave page_type empty.
    static constexpr auto layout = record_layout<BEp>("BEp", required_field<&BEp::browse_id>("browseId"),
        default_field<&BEp::params>("params"),
        optional_field<&BEp::browse_endpoint_context_supported_configs>(
            "browseEndpointContextSupportedConfigs"));
    return layout.read(value);
}

std::expected<BrowseEndpoint, ReadError> BrowseEndpoint::deserialize(JsonValue value)
{
    // The raw record is read first so that its nested configuration can be flattened and its id
    // adjusted, which a plain field layout cannot do.
    auto input = BEp::deserialize(value);
    if (!input) {
        return std::unexpected(std::move(input.error()));
    }
    BrowseEndpoint endpoint {std::move(input->browse_id), std::move(input->params), std::nullopt};
    // The page type is set only when the configuration object is present. With no configuration
    // there is no page type, while a configuration with an unreadable "pageType" gives Unknown.
    if (input->browse_endpoint_context_supported_configs) {
        endpoint.page_type = input->browse_endpoint_context_supported_configs
                                 ->browse_endpoint_context_music_config.page_type;
    }
    // An endpoint with no page type compares unequal to PlaylistPage, so only playlist pages are
    // stripped: "VLPL123" becomes "PL123", while an artist page's "VLx" stays whole.
    if (endpoint.page_type == PageType::PlaylistPage && endpoint.browse_id.starts_with("VL")) {
        endpoint.browse_id.erase(0, 2);
    }
    return endpoint;
}

std::expected<BrowseEndpointWrap, ReadError> BrowseEndpointWrap::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<BrowseEndpointWrap>(
        "BrowseEndpointWrap", required_field<&BrowseEndpointWrap::browse_endpoint>("browseEndpoint"));
    return layout.read(value);
}

std::expected<WebCommandMetadata, ReadError> WebCommandMetadata::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<WebCommandMetadata>(
        "WebCommandMetadata", default_on_error_field<&WebCommandMetadata::web_page_type>("webPageType"));
    return layout.read(value);
}

std::expected<CommandMetadata, ReadError> CommandMetadata::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<CommandMetadata>(
        "CommandMetadata", required_field<&CommandMetadata::web_command_metadata>("webCommandMetadata"));
    return layout.read(value);
}

std::expected<UrlEndpoint, ReadError> UrlEndpoint::deserialize(JsonValue value)
{
    static constexpr auto layout
        = record_layout<UrlEndpoint>("UrlEndpoint", required_field<&UrlEndpoint::url>("url"));
    return layout.read(value);
}

std::expected<WatchPlaylistEndpoint, ReadError> WatchPlaylistEndpoint::deserialize(JsonValue value)
{
    // "playlistId" is required, so an endpoint without one fails this form, and the next form in
    // the order is tried.
    static constexpr auto layout = record_layout<WatchPlaylistEndpoint>(
        "WatchPlaylistEndpoint", required_field<&WatchPlaylistEndpoint::playlist_id>("playlistId"));
    return layout.read(value);
}

namespace {

using Endpoint = NavigationEndpoint;

std::expected<Endpoint::Watch, ReadError> read_watch(JsonValue value)
{
    // "reelWatchEndpoint" is read into the same WatchEndpoint, so either key gives a Watch form.
    static constexpr auto layout = form_layout<Endpoint::Watch>("Watch",
        required_field<&Endpoint::Watch::watch_endpoint>("watchEndpoint").alias("reelWatchEndpoint"));
    return layout.read(value);
}

std::expected<Endpoint::Browse, ReadError> read_browse(JsonValue value)
{
    // The browse endpoint itself is required, while metadata that fails to read is left out rather
    // than failing the Browse form.
    static constexpr auto layout = form_layout<Endpoint::Browse>("Browse",
        required_field<&Endpoint::Browse::browse_endpoint>("browseEndpoint"),
        default_on_error_field<&Endpoint::Browse::command_metadata>("commandMetadata"));
    return layout.read(value);
}

std::expected<Endpoint::Url, ReadError> read_url(JsonValue value)
{
    static constexpr auto layout
        = form_layout<Endpoint::Url>("Url", required_field<&Endpoint::Url::url_endpoint>("urlEndpoint"));
    return layout.read(value);
}

std::expected<Endpoint::WatchPlaylist, ReadError> read_watch_playlist(JsonValue value)
{
    static constexpr auto layout = form_layout<Endpoint::WatchPlaylist>("WatchPlaylist",
        required_field<&Endpoint::WatchPlaylist::watch_playlist_endpoint>("watchPlaylistEndpoint"));
    return layout.read(value);
}

std::expected<Endpoint::CreatePlaylist, ReadError> read_create_playlist(JsonValue value)
{
    static constexpr auto layout = form_layout<Endpoint::CreatePlaylist>("CreatePlaylist",
        required_field<&Endpoint::CreatePlaylist::create_playlist_endpoint>("createPlaylistEndpoint"));
    return layout.read(value);
}

} // namespace

std::expected<NavigationEndpoint, ReadError> NavigationEndpoint::deserialize(JsonValue value)
{
    // Reordering this list changes which form is chosen for an object that several forms could
    // read.
    return read_untagged<NavigationEndpoint, read_watch, read_browse, read_url, read_watch_playlist,
        read_create_playlist>(value, "NavigationEndpoint");
}

std::expected<OnTap, ReadError> OnTap::deserialize(JsonValue value)
{
    static constexpr auto layout
        = record_layout<OnTap>("OnTap", required_field<&OnTap::innertube_command>("innertubeCommand"));
    return layout.read(value);
}

std::expected<OnTapWrap, ReadError> OnTapWrap::deserialize(JsonValue value)
{
    static constexpr auto layout
        = record_layout<OnTapWrap>("OnTapWrap", required_field<&OnTapWrap::on_tap>("onTap"));
    return layout.read(value);
}

} // namespace skimmer::client::response::url_endpoint
