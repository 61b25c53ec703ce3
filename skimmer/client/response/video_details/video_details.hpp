#pragma once

#include "skimmer/client/response/parts/continuation.hpp"
#include "skimmer/client/response/parts/response_context.hpp"
#include "skimmer/client/response/parts/thumbnails.hpp"
#include "skimmer/client/response/parts/wrappers.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/video_details/comment_sections.hpp"
#include "skimmer/client/response/video_details/video_info.hpp"
#include "skimmer/client/response/video_item/youtube_list_item.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The answer of the next endpoint for one video: the watch page.
namespace skimmer::client::response::video_details {

// One item of the main column, keyed by its renderer; other keys (also "none") read as
// `Other` without their value being looked at.
struct VideoResultsItem {
    struct Other {
        bool operator==(const Other&) const = default;
    };

    std::variant<VideoPrimaryInfoRenderer, VideoSecondaryInfoRenderer, ItemSection, Other> value;

    [[nodiscard]] static std::expected<VideoResultsItem, ReadError> deserialize(JsonValue value);
    bool operator==(const VideoResultsItem&) const = default;
};

struct VideoResults {
    std::optional<LenientList<VideoResultsItem>> contents;

    [[nodiscard]] static std::expected<VideoResults, ReadError> deserialize(JsonValue value);
    bool operator==(const VideoResults&) const = default;
};

struct VideoResultsWrap {
    VideoResults results;

    [[nodiscard]] static std::expected<VideoResultsWrap, ReadError> deserialize(JsonValue value);
    bool operator==(const VideoResultsWrap&) const = default;
};

// The related videos; a continuation item may be among them.
struct RecommendationResults {
    std::optional<LenientList<video_item::YouTubeListItem>> results;
    std::optional<std::vector<MusicContinuationData>> continuations;

    [[nodiscard]] static std::expected<RecommendationResults, ReadError> deserialize(JsonValue value);
    bool operator==(const RecommendationResults&) const = default;
};

struct RecommendationResultsWrap {
    RecommendationResults secondary_results;

    [[nodiscard]] static std::expected<RecommendationResultsWrap, ReadError> deserialize(JsonValue value);
    bool operator==(const RecommendationResultsWrap&) const = default;
};

struct TwoColumnWatchNextResults {
    VideoResultsWrap results;
    std::optional<RecommendationResultsWrap> secondary_results;

    [[nodiscard]] static std::expected<TwoColumnWatchNextResults, ReadError> deserialize(JsonValue value);
    bool operator==(const TwoColumnWatchNextResults&) const = default;
};

struct Contents {
    TwoColumnWatchNextResults two_column_watch_next_results;

    [[nodiscard]] static std::expected<Contents, ReadError> deserialize(JsonValue value);
    bool operator==(const Contents&) const = default;
};

struct CurrentVideoWatchEndpoint {
    std::string video_id;

    [[nodiscard]] static std::expected<CurrentVideoWatchEndpoint, ReadError> deserialize(JsonValue value);
    bool operator==(const CurrentVideoWatchEndpoint&) const = default;
};

struct CurrentVideoEndpoint {
    CurrentVideoWatchEndpoint watch_endpoint;

    [[nodiscard]] static std::expected<CurrentVideoEndpoint, ReadError> deserialize(JsonValue value);
    bool operator==(const CurrentVideoEndpoint&) const = default;
};

struct MacroMarkersListItemWatchEndpoint {
    // Seconds from the start of the video.
    std::uint32_t start_time_seconds = 0;

    [[nodiscard]] static std::expected<MacroMarkersListItemWatchEndpoint, ReadError> deserialize(
        JsonValue value);
    bool operator==(const MacroMarkersListItemWatchEndpoint&) const = default;
};

struct MacroMarkersListItemOnTap {
    MacroMarkersListItemWatchEndpoint watch_endpoint;

    [[nodiscard]] static std::expected<MacroMarkersListItemOnTap, ReadError> deserialize(JsonValue value);
    bool operator==(const MacroMarkersListItemOnTap&) const = default;
};

// One chapter.
struct MacroMarkersListItemRenderer {
    MacroMarkersListItemOnTap on_tap;
    Thumbnails thumbnail;
    std::string title;

    [[nodiscard]] static std::expected<MacroMarkersListItemRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const MacroMarkersListItemRenderer&) const = default;
};

struct MacroMarkersListItem {
    MacroMarkersListItemRenderer macro_markers_list_item_renderer;

    [[nodiscard]] static std::expected<MacroMarkersListItem, ReadError> deserialize(JsonValue value);
    bool operator==(const MacroMarkersListItem&) const = default;
};

// The chapter list: a chapter that does not read becomes a warning.
struct ChapterMarkersContent {
    ContentsRendererLogged<MacroMarkersListItem> macro_markers_list_renderer;

    [[nodiscard]] static std::expected<ChapterMarkersContent, ReadError> deserialize(JsonValue value);
    bool operator==(const ChapterMarkersContent&) const = default;
};

// An engagement panel, chosen by its "targetId"; a panel of any other target reads as
// `Other` with its other keys unread.
struct EngagementPanelRenderer {
    struct EngagementPanelMacroMarkersDescriptionChapters {
        ChapterMarkersContent content;

        [[nodiscard]] static std::expected<EngagementPanelMacroMarkersDescriptionChapters, ReadError>
        deserialize(JsonValue value, ReadOptions options);
        bool operator==(const EngagementPanelMacroMarkersDescriptionChapters&) const = default;
    };
    struct EngagementPanelCommentsSection {
        CommentItemSectionHeader header;

        [[nodiscard]] static std::expected<EngagementPanelCommentsSection, ReadError> deserialize(
            JsonValue value, ReadOptions options);
        bool operator==(const EngagementPanelCommentsSection&) const = default;
    };
    struct Other {
        bool operator==(const Other&) const = default;
    };

    std::variant<EngagementPanelMacroMarkersDescriptionChapters, EngagementPanelCommentsSection, Other> value;

    [[nodiscard]] static std::expected<EngagementPanelRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const EngagementPanelRenderer&) const = default;
};

struct EngagementPanel {
    EngagementPanelRenderer engagement_panel_section_list_renderer;

    [[nodiscard]] static std::expected<EngagementPanel, ReadError> deserialize(JsonValue value);
    bool operator==(const EngagementPanel&) const = default;
};

// What some watch pages say about the video itself beside the page layout.
struct CurrentVideoDetails {
    // The video's length in seconds, a number written as text.
    std::optional<std::uint32_t> length_seconds;

    [[nodiscard]] static std::expected<CurrentVideoDetails, ReadError> deserialize(JsonValue value);
    bool operator==(const CurrentVideoDetails&) const = default;
};

// A watch page. Without contents it has no results and no recommendations.
struct VideoDetails {
    std::optional<Contents> contents;
    std::optional<CurrentVideoEndpoint> current_video_endpoint;
    LenientList<EngagementPanel> engagement_panels;
    ResponseContext response_context;
    // Absent on most pages. A value that does not read leaves it absent rather than losing
    // the page over its length; the array form may leave it off.
    std::optional<CurrentVideoDetails> video_details;

    [[nodiscard]] static std::expected<VideoDetails, ReadError> deserialize(JsonValue value);
    // Reads a whole response body; text after the answer other than white space fails it.
    [[nodiscard]] static std::expected<VideoDetails, ReadError> deserialize(std::string_view body);
    bool operator==(const VideoDetails&) const = default;
};

} // namespace skimmer::client::response::video_details
