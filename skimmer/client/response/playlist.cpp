/*
 * Reads the browse answer for one playlist. The string overload hands the body to
 * read_response<Playlist>. The JsonValue overload reads the top record, where only responseContext
 * is required. Each nested type reads its own wrapper key through a layout built once at compile
 * time. The header comes in two kinds chosen by key, the sidebar carries thumbnails and stats, and
 * the video list sits at the bottom of PlaylistContents. silent_list marks lists whose bad entries
 * are dropped; lists without it, such as actionsRows and byline, fail on one bad entry.
 */
#include "skimmer/client/response/playlist.hpp"

#include "skimmer/client/response/reader/keyed_enum.hpp"
#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/reader/read_response.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/text/attributed_text.hpp"
#include "skimmer/client/response/text/rich_text.hpp"
#include "skimmer/client/response/text/text.hpp"

namespace skimmer::client::response::playlist {

using client::response::text::AttributedText;
using client::response::text::plain_text;

std::expected<PlaylistHeaderBanner, ReadError> PlaylistHeaderBanner::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<PlaylistHeaderBanner>("PlaylistHeaderBanner",
        required_field<&PlaylistHeaderBanner::hero_playlist_thumbnail_renderer>(
            "heroPlaylistThumbnailRenderer"));
    return layout.read(value);
}

std::expected<Byline, ReadError> Byline::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<Byline>(
        "Byline", required_field<&Byline::playlist_byline_renderer>("playlistBylineRenderer"));
    return layout.read(value);
}

// title, descriptionText and numVideosText are flattened into single strings by plain_text.
// ownerText is turned into one TextComponent by first_run_text_component. descriptionText is the
// one text whose failed read leaves the header intact.
std::expected<HeaderRenderer, ReadError> HeaderRenderer::deserialize(JsonValue value)
{
    using H = HeaderRenderer;
    // In the array form only the description and the bylines may be left off.
    static constexpr auto layout = record_layout<H>("HeaderRenderer",
        required_field<&H::playlist_id>("playlistId"), required_field<&H::title, plain_text>("title"),
        default_on_error_field<&H::description_text, plain_text>("descriptionText"),
        required_field<&H::num_videos_text, plain_text>("numVideosText"),
        optional_field<&H::owner_text, client::response::text::first_run_text_component>("ownerText"),
        optional_field<&H::playlist_header_banner>("playlistHeaderBanner"),
        default_field<&H::byline>("byline"));
    return layout.read(value);
}

std::expected<PhTitleInner, ReadError> PhTitleInner::deserialize(JsonValue value)
{
    // The title uses deserialize_as_plain, whereas PhDescription2 keeps its description's
    // components with deserialize_as.
    static constexpr auto layout = record_layout<PhTitleInner>(
        "PhTitleInner", required_field<&PhTitleInner::text, AttributedText::deserialize_as_plain>("text"));
    return layout.read(value);
}

std::expected<PhTitleView, ReadError> PhTitleView::deserialize(JsonValue value)
{
    // The view-model title reaches its string through dynamicTextViewModel and then the text of
    // PhTitleInner.
    static constexpr auto layout = record_layout<PhTitleView>(
        "PhTitleView", required_field<&PhTitleView::dynamic_text_view_model>("dynamicTextViewModel"));
    return layout.read(value);
}

std::expected<PhDescription2, ReadError> PhDescription2::deserialize(JsonValue value)
{
    // Only this layout sets array_minimum(1). The description itself is optional, so a description
    // that is present but null reads as absent.
    static constexpr auto layout = record_layout<PhDescription2>("PhDescription2",
        optional_field<&PhDescription2::description, AttributedText::deserialize_as>("description"))
                                       .array_minimum(1);
    return layout.read(value);
}

std::expected<PhDescription, ReadError> PhDescription::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<PhDescription>("PhDescription",
        required_field<&PhDescription::description_preview_view_model>("descriptionPreviewViewModel"));
    return layout.read(value);
}

std::expected<PhHeroImage, ReadError> PhHeroImage::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<PhHeroImage>("PhHeroImage",
        required_field<&PhHeroImage::content_preview_image_view_model>("contentPreviewImageViewModel"));
    return layout.read(value);
}

// A button without buttonViewModel fails here, and ActionsRow's silent_list then drops it instead
// of failing the row.
std::expected<ButtonAction, ReadError> ButtonAction::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ButtonAction>(
        "ButtonAction", required_field<&ButtonAction::button_view_model>("buttonViewModel"));
    return layout.read(value);
}

std::expected<ActionsRow, ReadError> ActionsRow::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ActionsRow>(
        "ActionsRow", required_field<&ActionsRow::actions, silent_list<ButtonAction>>("actions"));
    return layout.read(value);
}

std::expected<PhActions2, ReadError> PhActions2::deserialize(JsonValue value)
{
    // actionsRows has no list reader given, so it is a plain list. One row that fails fails
    // PhActions2, and with it the whole view-model header.
    static constexpr auto layout
        = record_layout<PhActions2>("PhActions2", required_field<&PhActions2::actions_rows>("actionsRows"));
    return layout.read(value);
}

std::expected<PhActions, ReadError> PhActions::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<PhActions>(
        "PhActions", required_field<&PhActions::flexible_actions_view_model>("flexibleActionsViewModel"));
    return layout.read(value);
}

std::expected<PageHeaderRendererInner, ReadError> PageHeaderRendererInner::deserialize(JsonValue value)
{
    // The keys are title, metadata, actions, description and heroImage. The metadata rows come
    // from the metadata reader, where bad rows and parts are dropped rather than failing this
    // header.
    static constexpr auto layout = record_layout<PageHeaderRendererInner>("PageHeaderRendererInner",
        required_field<&PageHeaderRendererInner::title>("title"),
        required_field<&PageHeaderRendererInner::metadata>("metadata"),
        required_field<&PageHeaderRendererInner::actions>("actions"),
        required_field<&PageHeaderRendererInner::description>("description"),
        required_field<&PageHeaderRendererInner::hero_image>("heroImage"));
    return layout.read(value);
}

std::expected<Header, ReadError> Header::deserialize(JsonValue value)
{
    // The key that is present picks the kind. playlistHeaderRenderer gives the classic
    // HeaderRenderer, and pageHeaderRenderer gives the view-model header, reached through content
    // and then pageHeaderViewModel.
    static constexpr auto layout
        = keyed_enum<Header>(keyed_variant<Header, HeaderRenderer>("playlistHeaderRenderer"),
            keyed_variant<Header, ContentRenderer<PageHeaderRendererContent<PageHeaderRendererInner>>>(
                "pageHeaderRenderer"));
    return layout.read(value);
}

std::expected<PlaylistThumbnailRenderer, ReadError> PlaylistThumbnailRenderer::deserialize(JsonValue value)
{
    // The alias lets either key fill the same field, so both thumbnail kinds read into one
    // ThumbnailsWrap.
    static constexpr auto layout = record_layout<PlaylistThumbnailRenderer>("PlaylistThumbnailRenderer",
        required_field<&PlaylistThumbnailRenderer::playlist_video_thumbnail_renderer>(
            "playlistVideoThumbnailRenderer")
            .alias("playlistCustomThumbnailRenderer"));
    return layout.read(value);
}

std::expected<SidebarPrimaryInfoRenderer, ReadError> SidebarPrimaryInfoRenderer::deserialize(JsonValue value)
{
    // description goes through rich_text and may be missing. stats is a plain_list of plain_text
    // strings, so each stat becomes one string, and one stat that does not read fails the sidebar.
    static constexpr auto layout = record_layout<SidebarPrimaryInfoRenderer>("SidebarPrimaryInfoRenderer",
        optional_field<&SidebarPrimaryInfoRenderer::description, client::response::text::rich_text>(
            "description"),
        required_field<&SidebarPrimaryInfoRenderer::thumbnail_renderer>("thumbnailRenderer"),
        required_field<&SidebarPrimaryInfoRenderer::stats, plain_list<std::string, plain_text>>("stats"));
    return layout.read(value);
}

std::expected<SidebarItemPrimary, ReadError> SidebarItemPrimary::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<SidebarItemPrimary>("SidebarItemPrimary",
        required_field<&SidebarItemPrimary::playlist_sidebar_primary_info_renderer>(
            "playlistSidebarPrimaryInfoRenderer"));
    return layout.read(value);
}

std::expected<Sidebar, ReadError> Sidebar::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<Sidebar>(
        "Sidebar", required_field<&Sidebar::playlist_sidebar_renderer>("playlistSidebarRenderer"));
    return layout.read(value);
}

std::expected<PlaylistVideoListRenderer, ReadError> PlaylistVideoListRenderer::deserialize(JsonValue value)
{
    // The alias makes a richGridRenderer page read into the same YouTubeListRenderer field.
    static constexpr auto layout = record_layout<PlaylistVideoListRenderer>("PlaylistVideoListRenderer",
        required_field<&PlaylistVideoListRenderer::playlist_video_list_renderer>("playlistVideoListRenderer")
            .alias("richGridRenderer"));
    return layout.read(value);
}

std::expected<ItemSection, ReadError> ItemSection::deserialize(JsonValue value)
{
    // Item sections form the innermost ContentsRenderer of PlaylistContents, and each one holds
    // video lists.
    static constexpr auto layout = record_layout<ItemSection>(
        "ItemSection", required_field<&ItemSection::item_section_renderer>("itemSectionRenderer"));
    return layout.read(value);
}

std::expected<Playlist, ReadError> Playlist::deserialize(JsonValue value)
{
    // contents, header and sidebar may be missing, and alerts pass through alerts_or_empty, so a
    // page reads as long as its responseContext does.
    static constexpr auto layout
        = record_layout<Playlist>("Playlist", optional_field<&Playlist::contents>("contents"),
            optional_field<&Playlist::header>("header"), optional_field<&Playlist::sidebar>("sidebar"),
            default_field<&Playlist::alerts, alerts_or_empty>("alerts"),
            required_field<&Playlist::response_context>("responseContext"));
    return layout.read(value);
}

std::expected<Playlist, ReadError> Playlist::deserialize(std::string_view body)
{
    // Entry point for a raw body: read_response<Playlist> takes the text, whereas the overload
    // above works on a JsonValue.
    return read_response<Playlist>(body);
}

} // namespace skimmer::client::response::playlist
