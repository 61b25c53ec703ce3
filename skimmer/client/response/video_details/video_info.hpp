#pragma once

#include "skimmer/client/response/parts/channel_badge.hpp"
#include "skimmer/client/response/parts/icon.hpp"
#include "skimmer/client/response/parts/thumbnails.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/text/text_component.hpp"

#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The primary and secondary info items of a watch page: title, counts, the like button,
// the owner, the description and the metadata rows.
namespace skimmer::client::response::video_details {

// A like button given as a toggle button; an icon type it does not know fails it.
struct ToggleButton {
    Icon default_icon;
    // The accessibility label, the one text kept of the button.
    std::string accessibility_data;

    [[nodiscard]] static std::expected<ToggleButton, ReadError> deserialize(JsonValue value);
    bool operator==(const ToggleButton&) const = default;
};

struct ToggleButtonWrap {
    ToggleButton toggle_button_renderer;

    [[nodiscard]] static std::expected<ToggleButtonWrap, ReadError> deserialize(JsonValue value);
    bool operator==(const ToggleButtonWrap&) const = default;
};

struct ButtonViewModel {
    std::string accessibility_text;

    [[nodiscard]] static std::expected<ButtonViewModel, ReadError> deserialize(JsonValue value);
    bool operator==(const ButtonViewModel&) const = default;
};

struct ButtonViewModelWrap {
    ButtonViewModel button_view_model;

    [[nodiscard]] static std::expected<ButtonViewModelWrap, ReadError> deserialize(JsonValue value);
    bool operator==(const ButtonViewModelWrap&) const = default;
};

struct ToggleButtonViewModel {
    ButtonViewModelWrap default_button_view_model;

    [[nodiscard]] static std::expected<ToggleButtonViewModel, ReadError> deserialize(JsonValue value);
    bool operator==(const ToggleButtonViewModel&) const = default;
};

struct ToggleButtonViewModelWrap {
    ToggleButtonViewModel toggle_button_view_model;

    [[nodiscard]] static std::expected<ToggleButtonViewModelWrap, ReadError> deserialize(JsonValue value);
    bool operator==(const ToggleButtonViewModelWrap&) const = default;
};

struct LikeButtonViewModel {
    ToggleButtonViewModelWrap toggle_button_view_model;

    [[nodiscard]] static std::expected<LikeButtonViewModel, ReadError> deserialize(JsonValue value);
    bool operator==(const LikeButtonViewModel&) const = default;
};

struct LikeButtonViewModelWrap {
    LikeButtonViewModel like_button_view_model;

    [[nodiscard]] static std::expected<LikeButtonViewModelWrap, ReadError> deserialize(JsonValue value);
    bool operator==(const LikeButtonViewModelWrap&) const = default;
};

// One button of the action menu, keyed by its kind; the dislike half of a pair is not read.
// A kind it does not know fails it.
struct TopLevelButton {
    struct SegmentedLikeDislikeButtonRenderer {
        ToggleButtonWrap like_button;

        [[nodiscard]] static std::expected<SegmentedLikeDislikeButtonRenderer, ReadError> deserialize(
            JsonValue value);
        bool operator==(const SegmentedLikeDislikeButtonRenderer&) const = default;
    };
    struct SegmentedLikeDislikeButtonViewModel {
        LikeButtonViewModelWrap like_button_view_model;

        [[nodiscard]] static std::expected<SegmentedLikeDislikeButtonViewModel, ReadError> deserialize(
            JsonValue value);
        bool operator==(const SegmentedLikeDislikeButtonViewModel&) const = default;
    };

    std::variant<ToggleButton, SegmentedLikeDislikeButtonRenderer, SegmentedLikeDislikeButtonViewModel> value;

    [[nodiscard]] static std::expected<TopLevelButton, ReadError> deserialize(JsonValue value);
    bool operator==(const TopLevelButton&) const = default;
};

// The buttons that read, in document order; the others are dropped.
struct VideoActionsMenu {
    std::vector<TopLevelButton> top_level_buttons;

    [[nodiscard]] static std::expected<VideoActionsMenu, ReadError> deserialize(JsonValue value);
    bool operator==(const VideoActionsMenu&) const = default;
};

struct VideoActions {
    VideoActionsMenu menu_renderer;

    [[nodiscard]] static std::expected<VideoActions, ReadError> deserialize(JsonValue value);
    bool operator==(const VideoActions&) const = default;
};

struct ViewCountRenderer {
    // As the service writes it.
    std::string view_count;
    bool is_live = false;

    [[nodiscard]] static std::expected<ViewCountRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const ViewCountRenderer&) const = default;
};

struct ViewCount {
    ViewCountRenderer video_view_count_renderer;

    [[nodiscard]] static std::expected<ViewCount, ReadError> deserialize(JsonValue value);
    bool operator==(const ViewCount&) const = default;
};

struct VideoPrimaryInfoRenderer {
    std::string title;
    std::optional<ViewCount> view_count;
    VideoActions video_actions;
    // The date as the service writes it.
    std::optional<std::string> date_text;

    [[nodiscard]] static std::expected<VideoPrimaryInfoRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const VideoPrimaryInfoRenderer&) const = default;
};

// The channel of the video.
struct VideoOwnerRenderer {
    // The channel name with its link: the first run of the title.
    client::response::text::TextComponent title;
    Thumbnails thumbnail;
    std::optional<std::string> subscriber_count_text;
    std::vector<ChannelBadge> badges;

    [[nodiscard]] static std::expected<VideoOwnerRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const VideoOwnerRenderer&) const = default;
};

struct VideoOwner {
    VideoOwnerRenderer video_owner_renderer;

    [[nodiscard]] static std::expected<VideoOwner, ReadError> deserialize(JsonValue value);
    bool operator==(const VideoOwner&) const = default;
};

// One metadata row: its values in document order, each a rich text.
struct MetadataRowRenderer {
    std::vector<client::response::text::TextComponents> contents;

    [[nodiscard]] static std::expected<MetadataRowRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const MetadataRowRenderer&) const = default;
};

struct MetadataRow {
    MetadataRowRenderer metadata_row_renderer;

    [[nodiscard]] static std::expected<MetadataRow, ReadError> deserialize(JsonValue value);
    bool operator==(const MetadataRow&) const = default;
};

// One row that does not read fails the container.
struct MetadataRowContainerRenderer {
    std::vector<MetadataRow> rows;

    [[nodiscard]] static std::expected<MetadataRowContainerRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const MetadataRowContainerRenderer&) const = default;
};

struct MetadataRowContainer {
    MetadataRowContainerRenderer metadata_row_container_renderer;

    [[nodiscard]] static std::expected<MetadataRowContainer, ReadError> deserialize(JsonValue value);
    bool operator==(const MetadataRowContainer&) const = default;
};

// Both description forms are kept when both are sent.
struct VideoSecondaryInfoRenderer {
    VideoOwner owner;
    std::optional<client::response::text::TextComponents> description;
    std::optional<client::response::text::TextComponents> attributed_description;
    // Absent when it does not read.
    std::optional<MetadataRowContainer> metadata_row_container;

    [[nodiscard]] static std::expected<VideoSecondaryInfoRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const VideoSecondaryInfoRenderer&) const = default;
};

} // namespace skimmer::client::response::video_details
