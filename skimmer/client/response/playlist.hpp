#pragma once

#include "skimmer/client/response/parts/contents_renderer.hpp"
#include "skimmer/client/response/parts/page_header_metadata.hpp"
#include "skimmer/client/response/parts/response_context.hpp"
#include "skimmer/client/response/parts/thumbnails.hpp"
#include "skimmer/client/response/parts/wrappers.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"
#include "skimmer/client/response/text/text_box.hpp"
#include "skimmer/client/response/text/text_component.hpp"
#include "skimmer/client/response/text/url_endpoint.hpp"
#include "skimmer/client/response/video_item/youtube_list_renderer.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The answer of the browse endpoint for one playlist.
namespace skimmer::client::response::playlist {

struct PlaylistHeaderBanner {
    ThumbnailsWrap hero_playlist_thumbnail_renderer;

    [[nodiscard]] static std::expected<PlaylistHeaderBanner, ReadError> deserialize(JsonValue value);
    bool operator==(const PlaylistHeaderBanner&) const = default;
};

struct Byline {
    TextBox playlist_byline_renderer;

    [[nodiscard]] static std::expected<Byline, ReadError> deserialize(JsonValue value);
    bool operator==(const Byline&) const = default;
};

// The classic playlist header.
struct HeaderRenderer {
    // As the service writes it.
    std::string playlist_id;
    std::string title;
    // Absent when it does not read.
    std::optional<std::string> description_text;
    // The video count as the service writes it.
    std::string num_videos_text;
    std::optional<client::response::text::TextComponent> owner_text;
    std::optional<PlaylistHeaderBanner> playlist_header_banner;
    // One byline that does not read fails the header.
    std::vector<Byline> byline;

    [[nodiscard]] static std::expected<HeaderRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const HeaderRenderer&) const = default;
};

struct PhTitleInner {
    // The title's components joined into one string.
    std::string text;

    [[nodiscard]] static std::expected<PhTitleInner, ReadError> deserialize(JsonValue value);
    bool operator==(const PhTitleInner&) const = default;
};

struct PhTitleView {
    PhTitleInner dynamic_text_view_model;

    [[nodiscard]] static std::expected<PhTitleView, ReadError> deserialize(JsonValue value);
    bool operator==(const PhTitleView&) const = default;
};

struct PhDescription2 {
    std::optional<client::response::text::TextComponents> description;

    [[nodiscard]] static std::expected<PhDescription2, ReadError> deserialize(JsonValue value);
    bool operator==(const PhDescription2&) const = default;
};

struct PhDescription {
    PhDescription2 description_preview_view_model;

    [[nodiscard]] static std::expected<PhDescription, ReadError> deserialize(JsonValue value);
    bool operator==(const PhDescription&) const = default;
};

struct PhHeroImage {
    ImageView content_preview_image_view_model;

    [[nodiscard]] static std::expected<PhHeroImage, ReadError> deserialize(JsonValue value);
    bool operator==(const PhHeroImage&) const = default;
};

// A header button: its tap command.
struct ButtonAction {
    url_endpoint::OnTapWrap button_view_model;

    [[nodiscard]] static std::expected<ButtonAction, ReadError> deserialize(JsonValue value);
    bool operator==(const ButtonAction&) const = default;
};

// A row of buttons; a button that does not read is dropped.
struct ActionsRow {
    std::vector<ButtonAction> actions;

    [[nodiscard]] static std::expected<ActionsRow, ReadError> deserialize(JsonValue value);
    bool operator==(const ActionsRow&) const = default;
};

struct PhActions2 {
    std::vector<ActionsRow> actions_rows;

    [[nodiscard]] static std::expected<PhActions2, ReadError> deserialize(JsonValue value);
    bool operator==(const PhActions2&) const = default;
};

struct PhActions {
    PhActions2 flexible_actions_view_model;

    [[nodiscard]] static std::expected<PhActions, ReadError> deserialize(JsonValue value);
    bool operator==(const PhActions&) const = default;
};

// The view-model playlist header; every part is required.
struct PageHeaderRendererInner {
    PhTitleView title;
    PhMetadataView metadata;
    PhActions actions;
    PhDescription description;
    PhHeroImage hero_image;

    [[nodiscard]] static std::expected<PageHeaderRendererInner, ReadError> deserialize(JsonValue value);
    bool operator==(const PageHeaderRendererInner&) const = default;
};

// The page header in one of its two kinds; any other kind fails it.
struct Header {
    std::variant<HeaderRenderer, ContentRenderer<PageHeaderRendererContent<PageHeaderRendererInner>>> value;

    [[nodiscard]] static std::expected<Header, ReadError> deserialize(JsonValue value);
    bool operator==(const Header&) const = default;
};

// The playlist's thumbnails, under "playlistVideoThumbnailRenderer" or
// "playlistCustomThumbnailRenderer".
struct PlaylistThumbnailRenderer {
    ThumbnailsWrap playlist_video_thumbnail_renderer;

    [[nodiscard]] static std::expected<PlaylistThumbnailRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const PlaylistThumbnailRenderer&) const = default;
};

struct SidebarPrimaryInfoRenderer {
    std::optional<client::response::text::TextComponents> description;
    PlaylistThumbnailRenderer thumbnail_renderer;
    // The statistics texts in document order.
    std::vector<std::string> stats;

    [[nodiscard]] static std::expected<SidebarPrimaryInfoRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const SidebarPrimaryInfoRenderer&) const = default;
};

struct SidebarItemPrimary {
    SidebarPrimaryInfoRenderer playlist_sidebar_primary_info_renderer;

    [[nodiscard]] static std::expected<SidebarItemPrimary, ReadError> deserialize(JsonValue value);
    bool operator==(const SidebarItemPrimary&) const = default;
};

struct Sidebar {
    ContentsRenderer<SidebarItemPrimary> playlist_sidebar_renderer;

    [[nodiscard]] static std::expected<Sidebar, ReadError> deserialize(JsonValue value);
    bool operator==(const Sidebar&) const = default;
};

// A video list, under "playlistVideoListRenderer" or "richGridRenderer".
struct PlaylistVideoListRenderer {
    video_item::YouTubeListRenderer playlist_video_list_renderer;

    [[nodiscard]] static std::expected<PlaylistVideoListRenderer, ReadError> deserialize(JsonValue value);
    bool operator==(const PlaylistVideoListRenderer&) const = default;
};

struct ItemSection {
    ContentsRenderer<PlaylistVideoListRenderer> item_section_renderer;

    [[nodiscard]] static std::expected<ItemSection, ReadError> deserialize(JsonValue value);
    bool operator==(const ItemSection&) const = default;
};

using PlaylistContents = TwoColumnBrowseResults<
    ContentsRenderer<Tab<ContentRenderer<SectionList<ContentsRenderer<ItemSection>>>>>>;

// A playlist page. Only the response context is required; the header is read strictly,
// and alerts that do not all read are an empty list.
struct Playlist {
    std::optional<PlaylistContents> contents;
    std::optional<Header> header;
    std::optional<Sidebar> sidebar;
    std::optional<std::vector<Alert>> alerts;
    ResponseContext response_context;

    [[nodiscard]] static std::expected<Playlist, ReadError> deserialize(JsonValue value);
    // Reads a whole response body; text after the answer other than white space fails it.
    [[nodiscard]] static std::expected<Playlist, ReadError> deserialize(std::string_view body);
    bool operator==(const Playlist&) const = default;
};

} // namespace skimmer::client::response::playlist
