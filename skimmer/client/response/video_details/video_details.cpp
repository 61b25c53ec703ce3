/*
 * Reads the watch-page answer into the VideoDetails tree declared beside it. Each type has one
 * static layout that ties JSON keys to members and, where one is named, to a converter that shapes
 * the value. Reading starts at the VideoDetails root and goes down through contents, the
 * two-column results, the main-column items and the engagement panels. Each level reads only the
 * keys it lists. Main-column items pick their alternative by which renderer key is present, while
 * panels pick theirs by the string in "targetId". In both, anything unknown falls back to an empty
 * Other.
 */
#include "skimmer/client/response/video_details/video_details.hpp"

#include "skimmer/client/response/reader/keyed_enum.hpp"
#include "skimmer/client/response/reader/read_response.hpp"
#include "skimmer/client/response/reader/tagged_enum.hpp"
#include "skimmer/client/response/text/text.hpp"

namespace skimmer::client::response::video_details {

namespace {

// Builds the catch-all value handed to keyed_enum_with_catch_all below. Other has no members, so
// any two such items compare equal.
VideoResultsItem other_item()
{
    return {VideoResultsItem::Other {}};
}

// Plays the same role for panels whose "targetId" matches none of the tagged variants.
EngagementPanelRenderer other_panel()
{
    return {EngagementPanelRenderer::Other {}};
}

} // namespace

std::expected<VideoResultsItem, ReadError> VideoResultsItem::deserialize(JsonValue value)
{
    using I = VideoResultsItem;
    // Each keyed_variant pairs a renderer key with the alternative it fills. A renderer key with
    // no entry here reads as Other rather than failing the list, so supporting a new renderer
    // needs both an entry here and a type in the variant.
    static constexpr auto layout = keyed_enum_with_catch_all<I>(&other_item,
        keyed_variant<I, VideoPrimaryInfoRenderer>("videoPrimaryInfoRenderer"),
        keyed_variant<I, VideoSecondaryInfoRenderer>("videoSecondaryInfoRenderer"),
        keyed_variant<I, ItemSection>("itemSectionRenderer"));
    return layout.read(value);
}

std::expected<VideoResults, ReadError> VideoResults::deserialize(JsonValue value)
{
    // contents is optional, so a results block without it reads with contents as nullopt instead
    // of failing.
    static constexpr auto layout
        = record_layout<VideoResults>("VideoResults", optional_field<&VideoResults::contents>("contents"));
    return layout.read(value);
}

std::expected<VideoResultsWrap, ReadError> VideoResultsWrap::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<VideoResultsWrap>(
        "VideoResultsWrap", required_field<&VideoResultsWrap::results>("results"));
    return layout.read(value);
}

std::expected<RecommendationResults, ReadError> RecommendationResults::deserialize(JsonValue value)
{
    // silent_list keeps, in order, only the continuation entries that read, so one malformed
    // continuation does not cost the recommendation list.
    static constexpr auto layout = record_layout<RecommendationResults>("RecommendationResults",
        optional_field<&RecommendationResults::results>("results"),
        optional_field<&RecommendationResults::continuations, silent_list<MusicContinuationData>>(
            "continuations"));
    return layout.read(value);
}

std::expected<RecommendationResultsWrap, ReadError> RecommendationResultsWrap::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<RecommendationResultsWrap>("RecommendationResultsWrap",
        required_field<&RecommendationResultsWrap::secondary_results>("secondaryResults"));
    return layout.read(value);
}

std::expected<TwoColumnWatchNextResults, ReadError> TwoColumnWatchNextResults::deserialize(JsonValue value)
{
    // "results" is required but "secondaryResults" is optional. A page with no recommendation
    // column still reads, while one missing the main column fails this record.
    static constexpr auto layout = record_layout<TwoColumnWatchNextResults>("TwoColumnWatchNextResults",
        required_field<&TwoColumnWatchNextResults::results>("results"),
        optional_field<&TwoColumnWatchNextResults::secondary_results>("secondaryResults"));
    return layout.read(value);
}

std::expected<Contents, ReadError> Contents::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<Contents>(
        "Contents", required_field<&Contents::two_column_watch_next_results>("twoColumnWatchNextResults"));
    return layout.read(value);
}

std::expected<CurrentVideoWatchEndpoint, ReadError> CurrentVideoWatchEndpoint::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<CurrentVideoWatchEndpoint>(
        "CurrentVideoWatchEndpoint", required_field<&CurrentVideoWatchEndpoint::video_id>("videoId"));
    return layout.read(value);
}

std::expected<CurrentVideoEndpoint, ReadError> CurrentVideoEndpoint::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<CurrentVideoEndpoint>(
        "CurrentVideoEndpoint", required_field<&CurrentVideoEndpoint::watch_endpoint>("watchEndpoint"));
    return layout.read(value);
}

std::expected<MacroMarkersListItemWatchEndpoint, ReadError> MacroMarkersListItemWatchEndpoint::deserialize(
    JsonValue value)
{
    // One chapter's start comes from
    // macroMarkersListItemRenderer.onTap.watchEndpoint.startTimeSeconds. For example, 95 places
    // the chapter at 1:35.
    static constexpr auto layout
        = record_layout<MacroMarkersListItemWatchEndpoint>("MacroMarkersListItemWatchEndpoint",
            required_field<&MacroMarkersListItemWatchEndpoint::start_time_seconds>("startTimeSeconds"));
    return layout.read(value);
}

std::expected<MacroMarkersListItemOnTap, ReadError> MacroMarkersListItemOnTap::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<MacroMarkersListItemOnTap>("MacroMarkersListItemOnTap",
        required_field<&MacroMarkersListItemOnTap::watch_endpoint>("watchEndpoint"));
    return layout.read(value);
}

std::expected<MacroMarkersListItemRenderer, ReadError> MacroMarkersListItemRenderer::deserialize(
    JsonValue value)
{
    // thumbnail goes through default_field while onTap and title are required, so a chapter is not
    // lost over its picture. plain_text reads the title into one string.
    static constexpr auto layout = record_layout<MacroMarkersListItemRenderer>("MacroMarkersListItemRenderer",
        required_field<&MacroMarkersListItemRenderer::on_tap>("onTap"),
        default_field<&MacroMarkersListItemRenderer::thumbnail>("thumbnail"),
        required_field<&MacroMarkersListItemRenderer::title, client::response::text::plain_text>("title"));
    return layout.read(value);
}

std::expected<MacroMarkersListItem, ReadError> MacroMarkersListItem::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<MacroMarkersListItem>("MacroMarkersListItem",
        required_field<&MacroMarkersListItem::macro_markers_list_item_renderer>(
            "macroMarkersListItemRenderer"));
    return layout.read(value);
}

std::expected<ChapterMarkersContent, ReadError> ChapterMarkersContent::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ChapterMarkersContent>("ChapterMarkersContent",
        required_field<&ChapterMarkersContent::macro_markers_list_renderer>("macroMarkersListRenderer"));
    return layout.read(value);
}

std::expected<EngagementPanelRenderer::EngagementPanelMacroMarkersDescriptionChapters, ReadError>
EngagementPanelRenderer::EngagementPanelMacroMarkersDescriptionChapters::deserialize(
    JsonValue value, ReadOptions options)
{
    // The options come from the caller and are passed to the read unchanged. The name is qualified
    // by the enum that holds this alternative, as in the other variant layouts.
    static constexpr auto layout = variant_layout<EngagementPanelMacroMarkersDescriptionChapters>(
        "EngagementPanelRenderer::EngagementPanelMacroMarkersDescriptionChapters",
        required_field<&EngagementPanelMacroMarkersDescriptionChapters::content>("content"));
    return layout.read(value, options);
}

std::expected<EngagementPanelRenderer::EngagementPanelCommentsSection, ReadError>
EngagementPanelRenderer::EngagementPanelCommentsSection::deserialize(JsonValue value, ReadOptions options)
{
    static constexpr auto layout = variant_layout<EngagementPanelCommentsSection>(
        "EngagementPanelRenderer::EngagementPanelCommentsSection",
        required_field<&EngagementPanelCommentsSection::header>("header"));
    return layout.read(value, options);
}

std::expected<EngagementPanelRenderer, ReadError> EngagementPanelRenderer::deserialize(JsonValue value)
{
    using P = EngagementPanelRenderer;
    // The string under "targetId" picks the variant. For example,
    // "engagement-panel-comments-section" reads the rest as EngagementPanelCommentsSection, and
    // any other string yields other_panel's Other. The 2 counts the tagged variants listed here
    // and moves with that list.
    static constexpr TaggedEnumLayout<P, 2> layout {"EngagementPanelRenderer", "targetId",
        {tagged_variant<P, EngagementPanelMacroMarkersDescriptionChapters>(
             "engagement-panel-macro-markers-description-chapters"),
            tagged_variant<P, EngagementPanelCommentsSection>("engagement-panel-comments-section")},
        &other_panel};
    return layout.read(value);
}

std::expected<EngagementPanel, ReadError> EngagementPanel::deserialize(JsonValue value)
{
    // Each panel object sits one level down under this key, and the tagged enum above reads that
    // inner object.
    static constexpr auto layout = record_layout<EngagementPanel>("EngagementPanel",
        required_field<&EngagementPanel::engagement_panel_section_list_renderer>(
            "engagementPanelSectionListRenderer"));
    return layout.read(value);
}

std::expected<CurrentVideoDetails, ReadError> CurrentVideoDetails::deserialize(JsonValue value)
{
    // integer_text reads text such as "253" as 253. A value such as "4:13" fails this record, and
    // default_on_error_field in VideoDetails then turns that failure into an absent video_details
    // instead of a failed page.
    static constexpr auto layout = record_layout<CurrentVideoDetails>("CurrentVideoDetails",
        optional_field<&CurrentVideoDetails::length_seconds, integer_text<std::uint32_t>>("lengthSeconds"));
    return layout.read(value);
}

std::expected<VideoDetails, ReadError> VideoDetails::deserialize(JsonValue value)
{
    // array_minimum(4) covers the four entries before "videoDetails", which is the one the array
    // form may leave off. The order of these entries therefore matters. "engagementPanels" and
    // "responseContext" are required, so a page missing either fails here.
    static constexpr auto layout
        = record_layout<VideoDetails>("VideoDetails", optional_field<&VideoDetails::contents>("contents"),
            optional_field<&VideoDetails::current_video_endpoint>("currentVideoEndpoint"),
            required_field<&VideoDetails::engagement_panels>("engagementPanels"),
            required_field<&VideoDetails::response_context>("responseContext"),
            default_on_error_field<&VideoDetails::video_details>("videoDetails"))
              .array_minimum(4);
    return layout.read(value);
}

std::expected<VideoDetails, ReadError> VideoDetails::deserialize(std::string_view body)
{
    // The whole body goes to read_response, so the rule about trailing text is kept there and not
    // in the layout above.
    return read_response<VideoDetails>(body);
}

} // namespace skimmer::client::response::video_details
