#pragma once

#include "skimmer/client/response/reader/empty.hpp"
#include "skimmer/client/response/reader/json_read.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>

// Where a tap or a link in an answer leads: a video, a browse page, an outside address, a
// playlist to play or the creation of a playlist.
namespace skimmer::client::response::url_endpoint {

enum class MusicVideoType : std::uint8_t { Omv, Atv, PodcastEpisode };

enum class PageType : std::uint8_t {
    ArtistPage,
    AlbumPage,
    ChannelPage,
    PlaylistPage,
    PodcastShowPage,
    NonMusicAudioTrackPage,
    Unknown,
};

struct WatchEndpointConfig {
    // An unlisted or unreadable type gives `Omv`.
    MusicVideoType music_video_type = MusicVideoType::Omv;

    [[nodiscard]] static std::expected<WatchEndpointConfig, ReadError> deserialize(JsonValue value);
    bool operator==(const WatchEndpointConfig&) const = default;
};

struct WatchEndpointConfigWrap {
    WatchEndpointConfig watch_endpoint_music_config;

    [[nodiscard]] static std::expected<WatchEndpointConfigWrap, ReadError> deserialize(JsonValue value);
    bool operator==(const WatchEndpointConfigWrap&) const = default;
};

struct WatchEndpoint {
    std::string video_id;
    std::optional<std::string> playlist_id;
    std::uint32_t start_time_seconds = 0;
    WatchEndpointConfigWrap watch_endpoint_music_supported_configs;

    [[nodiscard]] static std::expected<WatchEndpoint, ReadError> deserialize(JsonValue value);
    bool operator==(const WatchEndpoint&) const = default;
};

struct BrowseEndpointMusicConfig {
    // An unlisted or unreadable type gives `Unknown`.
    PageType page_type = PageType::Unknown;

    [[nodiscard]] static std::expected<BrowseEndpointMusicConfig, ReadError> deserialize(JsonValue value);
    bool operator==(const BrowseEndpointMusicConfig&) const = default;
};

struct BrowseEndpointConfig {
    BrowseEndpointMusicConfig browse_endpoint_context_music_config;

    [[nodiscard]] static std::expected<BrowseEndpointConfig, ReadError> deserialize(JsonValue value);
    bool operator==(const BrowseEndpointConfig&) const = default;
};

// The browse endpoint as the service sends it; `BrowseEndpoint` is what it reads into.
struct BEp {
    std::string browse_id;
    std::string params;
    std::optional<BrowseEndpointConfig> browse_endpoint_context_supported_configs;

    [[nodiscard]] static std::expected<BEp, ReadError> deserialize(JsonValue value);
    bool operator==(const BEp&) const = default;
};

// A page to browse. A playlist page's browse id loses its "VL" prefix, so that it is the
// playlist id; the page type is absent when the endpoint has no configuration.
struct BrowseEndpoint {
    std::string browse_id;
    std::string params;
    std::optional<PageType> page_type;

    [[nodiscard]] static std::expected<BrowseEndpoint, ReadError> deserialize(JsonValue value);
    bool operator==(const BrowseEndpoint&) const = default;
};

struct BrowseEndpointWrap {
    BrowseEndpoint browse_endpoint;

    [[nodiscard]] static std::expected<BrowseEndpointWrap, ReadError> deserialize(JsonValue value);
    bool operator==(const BrowseEndpointWrap&) const = default;
};

struct WebCommandMetadata {
    PageType web_page_type = PageType::Unknown;

    [[nodiscard]] static std::expected<WebCommandMetadata, ReadError> deserialize(JsonValue value);
    bool operator==(const WebCommandMetadata&) const = default;
};

struct CommandMetadata {
    WebCommandMetadata web_command_metadata;

    [[nodiscard]] static std::expected<CommandMetadata, ReadError> deserialize(JsonValue value);
    bool operator==(const CommandMetadata&) const = default;
};

struct UrlEndpoint {
    std::string url;

    [[nodiscard]] static std::expected<UrlEndpoint, ReadError> deserialize(JsonValue value);
    bool operator==(const UrlEndpoint&) const = default;
};

struct WatchPlaylistEndpoint {
    std::string playlist_id;

    [[nodiscard]] static std::expected<WatchPlaylistEndpoint, ReadError> deserialize(JsonValue value);
    bool operator==(const WatchPlaylistEndpoint&) const = default;
};

// One of five forms, tried in this order; the first that reads is kept. The forms have no
// array form.
struct NavigationEndpoint {
    struct Watch {
        WatchEndpoint watch_endpoint;
        bool operator==(const Watch&) const = default;
    };
    struct Browse {
        BrowseEndpoint browse_endpoint;
        std::optional<CommandMetadata> command_metadata;
        bool operator==(const Browse&) const = default;
    };
    struct Url {
        UrlEndpoint url_endpoint;
        bool operator==(const Url&) const = default;
    };
    struct WatchPlaylist {
        WatchPlaylistEndpoint watch_playlist_endpoint;
        bool operator==(const WatchPlaylist&) const = default;
    };
    struct CreatePlaylist {
        Empty create_playlist_endpoint;
        bool operator==(const CreatePlaylist&) const = default;
    };

    std::variant<Watch, Browse, Url, WatchPlaylist, CreatePlaylist> value;

    [[nodiscard]] static std::expected<NavigationEndpoint, ReadError> deserialize(JsonValue value);
    bool operator==(const NavigationEndpoint&) const = default;
};

struct OnTap {
    NavigationEndpoint innertube_command;

    [[nodiscard]] static std::expected<OnTap, ReadError> deserialize(JsonValue value);
    bool operator==(const OnTap&) const = default;
};

struct OnTapWrap {
    OnTap on_tap;

    [[nodiscard]] static std::expected<OnTapWrap, ReadError> deserialize(JsonValue value);
    bool operator==(const OnTapWrap&) const = default;
};

} // namespace skimmer::client::response::url_endpoint

namespace skimmer::client::response {

template<> struct JsonRead<url_endpoint::MusicVideoType> {
    [[nodiscard]] static std::expected<url_endpoint::MusicVideoType, ReadError> read(JsonValue value);
};

template<> struct JsonRead<url_endpoint::PageType> {
    [[nodiscard]] static std::expected<url_endpoint::PageType, ReadError> read(JsonValue value);
};

} // namespace skimmer::client::response
