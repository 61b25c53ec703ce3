#pragma once

#include "skimmer/client/response/parts/thumbnails.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <expected>
#include <optional>
#include <string>

// A short video in a reel shelf. Its navigation endpoint is a chain of one-key objects that
// leads to the short's timestamp text; nothing else of it is kept.
namespace skimmer::client::response::video_item {

struct ReelPlayerHeaderRenderer {
    std::string timestamp_text;

    [[nodiscard]] static std::expected<ReelPlayerHeaderRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const ReelPlayerHeaderRenderer&) const = default;
};

struct ReelPlayerHeaderRenderers {
    ReelPlayerHeaderRenderer reel_player_header_renderer;

    [[nodiscard]] static std::expected<ReelPlayerHeaderRenderers, ReadError> deserialize(JsonValue value);
    bool operator==(const ReelPlayerHeaderRenderers&) const = default;
};

struct ReelPlayerOverlayRenderer {
    ReelPlayerHeaderRenderers reel_player_header_supported_renderers;

    [[nodiscard]] static std::expected<ReelPlayerOverlayRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const ReelPlayerOverlayRenderer&) const = default;
};

struct ReelPlayerOverlay {
    ReelPlayerOverlayRenderer reel_player_overlay_renderer;

    [[nodiscard]] static std::expected<ReelPlayerOverlay, ReadError> deserialize(JsonValue value);
    bool operator==(const ReelPlayerOverlay&) const = default;
};

struct ReelWatchEndpoint {
    ReelPlayerOverlay overlay;

    [[nodiscard]] static std::expected<ReelWatchEndpoint, ReadError> deserialize(JsonValue value);
    bool operator==(const ReelWatchEndpoint&) const = default;
};

struct ReelNavigationEndpoint {
    ReelWatchEndpoint reel_watch_endpoint;

    [[nodiscard]] static std::expected<ReelNavigationEndpoint, ReadError> deserialize(JsonValue value);
    // The timestamp text at the end of the chain.
    [[nodiscard]] const std::string& timestamp_text() const;
    bool operator==(const ReelNavigationEndpoint&) const = default;
};

struct ReelItemRenderer {
    std::string video_id;
    Thumbnails thumbnail;
    std::string headline;
    std::optional<std::string> view_count_text;
    // Absent when any link of the chain is missing or does not read.
    std::optional<ReelNavigationEndpoint> navigation_endpoint;

    [[nodiscard]] static std::expected<ReelItemRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const ReelItemRenderer&) const = default;
};

} // namespace skimmer::client::response::video_item
