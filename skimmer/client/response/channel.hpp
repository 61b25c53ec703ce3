#pragma once

#include "skimmer/client/response/parts/channel_badge.hpp"
#include "skimmer/client/response/parts/contents_renderer.hpp"
#include "skimmer/client/response/parts/page_header_metadata.hpp"
#include "skimmer/client/response/parts/response_context.hpp"
#include "skimmer/client/response/parts/thumbnails.hpp"
#include "skimmer/client/response/parts/wrappers.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/text/attachment_run.hpp"
#include "skimmer/client/response/text/text_box.hpp"
#include "skimmer/client/response/video_item/youtube_list_renderer.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The answer of the browse endpoint for one channel and one of its tabs.
namespace skimmer::client::response::channel {

// The classic channel header.
struct HeaderRenderer {
    std::optional<std::string> subscriber_count_text;
    Thumbnails avatar;
    std::vector<ChannelBadge> badges;
    Thumbnails banner;

    [[nodiscard]] static std::expected<HeaderRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const HeaderRenderer&) const = default;
};

// One item of a topic channel's carousel header; items of other kinds read as `Other`
// without their value being looked at.
struct CarouselHeaderRendererItem {
    struct TopicChannelDetailsRenderer {
        std::optional<std::string> subscriber_count_text;
        std::optional<std::string> subtitle;
        Thumbnails avatar;

        [[nodiscard]] static std::expected<TopicChannelDetailsRenderer, ReadError> deserialize(
            JsonValue value);
        bool operator==(const TopicChannelDetailsRenderer&) const = default;
    };
    struct Other {
        bool operator==(const Other&) const = default;
    };

    std::variant<TopicChannelDetailsRenderer, Other> value;

    [[nodiscard]] static std::expected<CarouselHeaderRendererItem, ReadError> deserialize(JsonValue value);
    bool operator==(const CarouselHeaderRendererItem&) const = default;
};

// Only the attachment runs of the view-model title are read: its verification marks.
struct PhTitleView3 {
    std::vector<AttachmentRun> attachment_runs;

    [[nodiscard]] static std::expected<PhTitleView3, ReadError> deserialize(JsonValue value);
    bool operator==(const PhTitleView3&) const = default;
};

struct PhTitleView2 {
    PhTitleView3 text;

    [[nodiscard]] static std::expected<PhTitleView2, ReadError> deserialize(JsonValue value);
    bool operator==(const PhTitleView2&) const = default;
};

struct PhTitleView {
    PhTitleView2 dynamic_text_view_model;

    [[nodiscard]] static std::expected<PhTitleView, ReadError> deserialize(JsonValue value);
    bool operator==(const PhTitleView&) const = default;
};

struct PhAvatarView2 {
    AvatarViewModel avatar;

    [[nodiscard]] static std::expected<PhAvatarView2, ReadError> deserialize(JsonValue value);
    bool operator==(const PhAvatarView2&) const = default;
};

struct PhAvatarView {
    PhAvatarView2 decorated_avatar_view_model;

    [[nodiscard]] static std::expected<PhAvatarView, ReadError> deserialize(JsonValue value);
    bool operator==(const PhAvatarView&) const = default;
};

struct PhBannerView {
    ImageView image_banner_view_model;

    [[nodiscard]] static std::expected<PhBannerView, ReadError> deserialize(JsonValue value);
    bool operator==(const PhBannerView&) const = default;
};

// The view-model channel header. The title key must be given, but a title that does not
// read is absent.
struct PageHeaderRendererInner {
    std::optional<PhTitleView> title;
    PhAvatarView image;
    PhMetadataView metadata;
    std::optional<PhBannerView> banner;

    [[nodiscard]] static std::expected<PageHeaderRendererInner, ReadError> deserialize(JsonValue value);
    bool operator==(const PageHeaderRendererInner&) const = default;
};

// The page header in one of its three kinds; any other kind fails it.
struct Header {
    std::variant<HeaderRenderer, ContentsRenderer<CarouselHeaderRendererItem>,
        ContentRenderer<PageHeaderRendererContent<PageHeaderRendererInner>>>
        value;

    [[nodiscard]] static std::expected<Header, ReadError> deserialize(JsonValue value);
    bool operator==(const Header&) const = default;
};

// The two shapes of a tab's list; each is absent when it does not read.
struct TabContent {
    std::optional<video_item::YouTubeListRenderer> section_list_renderer;
    std::optional<video_item::YouTubeListRenderer> rich_grid_renderer;

    [[nodiscard]] static std::expected<TabContent, ReadError> deserialize(JsonValue value);
    bool operator==(const TabContent&) const = default;
};

struct ChannelTabWebCommandMetadata {
    std::string url;

    [[nodiscard]] static std::expected<ChannelTabWebCommandMetadata, ReadError> deserialize(JsonValue value);
    bool operator==(const ChannelTabWebCommandMetadata&) const = default;
};

struct ChannelTabCommandMetadata {
    ChannelTabWebCommandMetadata web_command_metadata;

    [[nodiscard]] static std::expected<ChannelTabCommandMetadata, ReadError> deserialize(JsonValue value);
    bool operator==(const ChannelTabCommandMetadata&) const = default;
};

// The tab's own link.
struct ChannelTabEndpoint {
    ChannelTabCommandMetadata command_metadata;

    [[nodiscard]] static std::expected<ChannelTabEndpoint, ReadError> deserialize(JsonValue value);
    bool operator==(const ChannelTabEndpoint&) const = default;
};

struct TabRenderer {
    TabContent content;
    std::optional<ChannelTabEndpoint> endpoint;

    [[nodiscard]] static std::expected<TabRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const TabRenderer&) const = default;
};

// One tab, under "tabRenderer" or "expandableTabRenderer".
struct TabRendererWrap {
    TabRenderer tab_renderer;

    [[nodiscard]] static std::expected<TabRendererWrap, ReadError> deserialize(JsonValue value);
    bool operator==(const TabRendererWrap&) const = default;
};

struct ChannelMetadataRenderer {
    std::string title;
    // The channel id.
    std::string external_id;
    std::string description;
    std::optional<std::string> vanity_channel_url;

    [[nodiscard]] static std::expected<ChannelMetadataRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const ChannelMetadataRenderer&) const = default;
};

struct Metadata {
    ChannelMetadataRenderer channel_metadata_renderer;

    [[nodiscard]] static std::expected<Metadata, ReadError> deserialize(JsonValue value);
    bool operator==(const Metadata&) const = default;
};

// The channel's keyword tags; one that is not a text fails them.
struct MicroformatDataRenderer {
    std::vector<std::string> tags;

    [[nodiscard]] static std::expected<MicroformatDataRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const MicroformatDataRenderer&) const = default;
};

struct Microformat {
    MicroformatDataRenderer microformat_data_renderer;

    [[nodiscard]] static std::expected<Microformat, ReadError> deserialize(JsonValue value);
    bool operator==(const Microformat&) const = default;
};

// A channel page. Only the response context is required; a header that does not read is
// absent, and alerts that do not all read are an empty list.
struct Channel {
    std::optional<Header> header;
    std::optional<TwoColumnBrowseResults<ContentsRenderer<TabRendererWrap>>> contents;
    std::optional<Metadata> metadata;
    std::optional<Microformat> microformat;
    std::optional<std::vector<Alert>> alerts;
    ResponseContext response_context;

    [[nodiscard]] static std::expected<Channel, ReadError> deserialize(JsonValue value);
    // Reads a whole response body; text after the answer other than white space fails it.
    [[nodiscard]] static std::expected<Channel, ReadError> deserialize(std::string_view body);
    bool operator==(const Channel&) const = default;
};

} // namespace skimmer::client::response::channel
