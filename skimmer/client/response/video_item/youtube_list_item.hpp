#pragma once

#include "skimmer/client/response/parts/continuation.hpp"
#include "skimmer/client/response/reader/indirect.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/video_item/channel_renderer.hpp"
#include "skimmer/client/response/video_item/lockup_view_model.hpp"
#include "skimmer/client/response/video_item/playlist_renderer.hpp"
#include "skimmer/client/response/video_item/playlist_video_renderer.hpp"
#include "skimmer/client/response/video_item/reel_item_renderer.hpp"
#include "skimmer/client/response/video_item/shorts_lockup_view_model.hpp"
#include "skimmer/client/response/video_item/video_renderer.hpp"

#include <expected>
#include <string>
#include <variant>

namespace skimmer::client::response::video_item {

struct YouTubeListItem;

// The query the results were found for when the service corrected the one sent.
struct ShowingResultsForRenderer {
    std::string corrected_query;

    [[nodiscard]] static std::expected<ShowingResultsForRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const ShowingResultsForRenderer&) const = default;
};

// Wraps one nested item, which may be a wrapper itself.
struct RichItemRenderer {
    Indirect<YouTubeListItem> content;

    [[nodiscard]] static std::expected<RichItemRenderer, ReadError> deserialize(JsonValue value);
    friend bool operator==(const RichItemRenderer&, const RichItemRenderer&);
};

// Wraps a nested item list under "contents" or "items".
struct ItemSectionRenderer {
    LenientList<YouTubeListItem> contents;

    [[nodiscard]] static std::expected<ItemSectionRenderer, ReadError> deserialize(JsonValue value);
    friend bool operator==(const ItemSectionRenderer&, const ItemSectionRenderer&);
};

struct ChannelAgeGateRenderer {
    std::string channel_title;
    std::string main_text;

    [[nodiscard]] static std::expected<ChannelAgeGateRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const ChannelAgeGateRenderer&) const = default;
};

// One item of a result list, keyed by the renderer name the service sends it under. An
// object under any other name reads as `Other` without its value being looked at; an
// object with no key or more than one fails.
struct YouTubeListItem {
    struct Other {
        bool operator==(const Other&) const = default;
    };

    std::variant<VideoRenderer, ReelItemRenderer, ShortsLockupViewModel, PlaylistVideoRenderer,
        PlaylistRenderer, ChannelRenderer, LockupViewModel, ContinuationItemRenderer,
        ShowingResultsForRenderer, RichItemRenderer, ItemSectionRenderer, ChannelAgeGateRenderer, Other>
        value;

    [[nodiscard]] static std::expected<YouTubeListItem, ReadError> deserialize(JsonValue value);
    bool operator==(const YouTubeListItem&) const = default;
};

} // namespace skimmer::client::response::video_item
