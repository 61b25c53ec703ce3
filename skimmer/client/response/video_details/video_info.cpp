/*
 * Reads the two main-column items of a watch page. The primary info holds the title, view count,
 * date and action buttons; the secondary info holds the owner, descriptions and metadata rows.
 * Each type reads through a static table of key-to-member entries, and text members get their
 * shape from the text-module converter named in the entry. The like button comes in three shapes
 * that TopLevelButton tells apart by key, two of them reached through chains of one-key wrapper
 * types. Failures stop at two points: buttons that do not read are dropped from the menu, and a
 * metadata container that does not read is left absent.
 */
#include "skimmer/client/response/video_details/video_info.hpp"

#include "skimmer/client/response/reader/keyed_enum.hpp"
#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/text/accessibility_text.hpp"
#include "skimmer/client/response/text/attributed_text.hpp"
#include "skimmer/client/response/text/rich_text.hpp"
#include "skimmer/client/response/text/text.hpp"

namespace skimmer::client::response::video_details {

namespace text = client::response::text;

std::expected<ToggleButton, ReadError> ToggleButton::deserialize(JsonValue value)
{
    // Both keys are required, so an unreadable icon or label fails this button. The TopLevelButton
    // holding it then fails, and the menu's silent_list drops it.
    static constexpr auto layout = record_layout<ToggleButton>("ToggleButton",
        required_field<&ToggleButton::default_icon>("defaultIcon"),
        required_field<&ToggleButton::accessibility_data, text::accessibility_text>("accessibilityData"));
    return layout.read(value);
}

std::expected<ToggleButtonWrap, ReadError> ToggleButtonWrap::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ToggleButtonWrap>("ToggleButtonWrap",
        required_field<&ToggleButtonWrap::toggle_button_renderer>("toggleButtonRenderer"));
    return layout.read(value);
}

std::expected<ButtonViewModel, ReadError> ButtonViewModel::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ButtonViewModel>(
        "ButtonViewModel", required_field<&ButtonViewModel::accessibility_text>("accessibilityText"));
    return layout.read(value);
}

std::expected<ButtonViewModelWrap, ReadError> ButtonViewModelWrap::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ButtonViewModelWrap>(
        "ButtonViewModelWrap", required_field<&ButtonViewModelWrap::button_view_model>("buttonViewModel"));
    return layout.read(value);
}

std::expected<ToggleButtonViewModel, ReadError> ToggleButtonViewModel::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ToggleButtonViewModel>("ToggleButtonViewModel",
        required_field<&ToggleButtonViewModel::default_button_view_model>("defaultButtonViewModel"));
    return layout.read(value);
}

std::expected<ToggleButtonViewModelWrap, ReadError> ToggleButtonViewModelWrap::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ToggleButtonViewModelWrap>("ToggleButtonViewModelWrap",
        required_field<&ToggleButtonViewModelWrap::toggle_button_view_model>("toggleButtonViewModel"));
    return layout.read(value);
}

std::expected<LikeButtonViewModel, ReadError> LikeButtonViewModel::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<LikeButtonViewModel>("LikeButtonViewModel",
        required_field<&LikeButtonViewModel::toggle_button_view_model>("toggleButtonViewModel"));
    return layout.read(value);
}

std::expected<LikeButtonViewModelWrap, ReadError> LikeButtonViewModelWrap::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<LikeButtonViewModelWrap>("LikeButtonViewModelWrap",
        required_field<&LikeButtonViewModelWrap::like_button_view_model>("likeButtonViewModel"));
    return layout.read(value);
}

std::expected<TopLevelButton::SegmentedLikeDislikeButtonRenderer, ReadError>
TopLevelButton::SegmentedLikeDislikeButtonRenderer::deserialize(JsonValue value)
{
    // Only "likeButton" is read. Its label therefore comes from
    // likeButton.toggleButtonRenderer.accessibilityData.
    static constexpr auto layout = variant_layout<SegmentedLikeDislikeButtonRenderer>(
        "TopLevelButton::SegmentedLikeDislikeButtonRenderer",
        required_field<&SegmentedLikeDislikeButtonRenderer::like_button>("likeButton"));
    return layout.read(value);
}

std::expected<TopLevelButton::SegmentedLikeDislikeButtonViewModel, ReadError>
TopLevelButton::SegmentedLikeDislikeButtonViewModel::deserialize(JsonValue value)
{
    // In this shape the label lies at
    // likeButtonViewModel.likeButtonViewModel.toggleButtonViewModel.toggleButtonViewModel.defaultButtonViewModel.buttonViewModel.accessibilityText.
    // Each wrap and model type reads one step of that path, which is why the key names repeat.
    static constexpr auto layout = variant_layout<SegmentedLikeDislikeButtonViewModel>(
        "TopLevelButton::SegmentedLikeDislikeButtonViewModel",
        required_field<&SegmentedLikeDislikeButtonViewModel::like_button_view_model>("likeButtonViewModel"));
    return layout.read(value);
}

std::expected<TopLevelButton, ReadError> TopLevelButton::deserialize(JsonValue value)
{
    using B = TopLevelButton;
    // This is a plain keyed_enum with no catch-all, unlike VideoResultsItem, so an object with
    // none of these three keys is an error for this button.
    static constexpr auto layout = keyed_enum<B>(keyed_variant<B, ToggleButton>("toggleButtonRenderer"),
        keyed_variant<B, SegmentedLikeDislikeButtonRenderer>("segmentedLikeDislikeButtonRenderer"),
        keyed_variant<B, SegmentedLikeDislikeButtonViewModel>("segmentedLikeDislikeButtonViewModel"));
    return layout.read(value);
}

std::expected<VideoActionsMenu, ReadError> VideoActionsMenu::deserialize(JsonValue value)
{
    // silent_list turns a button error into a drop. Three buttons with an unknown key on the
    // second give two buttons, the first and third in order. "topLevelButtons" itself is required,
    // though, and a menu without it fails VideoActions and then the primary info, where
    // videoActions is also required.
    static constexpr auto layout = record_layout<VideoActionsMenu>("VideoActionsMenu",
        required_field<&VideoActionsMenu::top_level_buttons, silent_list<TopLevelButton>>("topLevelButtons"));
    return layout.read(value);
}

std::expected<VideoActions, ReadError> VideoActions::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<VideoActions>(
        "VideoActions", required_field<&VideoActions::menu_renderer>("menuRenderer"));
    return layout.read(value);
}

std::expected<ViewCountRenderer, ReadError> ViewCountRenderer::deserialize(JsonValue value)
{
    // isLive is read through default_field, so is_live keeps false on pages that do not send the
    // key.
    static constexpr auto layout = record_layout<ViewCountRenderer>("ViewCountRenderer",
        required_field<&ViewCountRenderer::view_count, text::plain_text>("viewCount"),
        default_field<&ViewCountRenderer::is_live>("isLive"));
    return layout.read(value);
}

std::expected<ViewCount, ReadError> ViewCount::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ViewCount>(
        "ViewCount", required_field<&ViewCount::video_view_count_renderer>("videoViewCountRenderer"));
    return layout.read(value);
}

std::expected<VideoPrimaryInfoRenderer, ReadError> VideoPrimaryInfoRenderer::deserialize(JsonValue value)
{
    // "title" and "videoActions" are required while "viewCount" and "dateText" are optional. A
    // page without a view count reads with view_count as nullopt, but one without videoActions
    // fails the item.
    static constexpr auto layout
        = variant_layout<VideoPrimaryInfoRenderer>("VideoResultsItem::VideoPrimaryInfoRenderer",
            required_field<&VideoPrimaryInfoRenderer::title, text::plain_text>("title"),
            optional_field<&VideoPrimaryInfoRenderer::view_count>("viewCount"),
            required_field<&VideoPrimaryInfoRenderer::video_actions>("videoActions"),
            optional_field<&VideoPrimaryInfoRenderer::date_text, text::plain_text>("dateText"));
    return layout.read(value);
}

std::expected<VideoOwnerRenderer, ReadError> VideoOwnerRenderer::deserialize(JsonValue value)
{
    // subscriberCountText is optional and thumbnail required. Badges go through silent_list, so
    // badges that do not read are dropped, and default_field covers a missing "badges" key.
    static constexpr auto layout = record_layout<VideoOwnerRenderer>("VideoOwnerRenderer",
        required_field<&VideoOwnerRenderer::title, text::first_run_text_component>("title"),
        required_field<&VideoOwnerRenderer::thumbnail>("thumbnail"),
        optional_field<&VideoOwnerRenderer::subscriber_count_text, text::plain_text>("subscriberCountText"),
        default_field<&VideoOwnerRenderer::badges, silent_list<ChannelBadge>>("badges"));
    return layout.read(value);
}

std::expected<VideoOwner, ReadError> VideoOwner::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<VideoOwner>(
        "VideoOwner", required_field<&VideoOwner::video_owner_renderer>("videoOwnerRenderer"));
    return layout.read(value);
}

std::expected<MetadataRowRenderer, ReadError> MetadataRowRenderer::deserialize(JsonValue value)
{
    // Each entry of "contents" becomes one TextComponents through rich_text, so a row with two
    // entries gives a vector of two.
    static constexpr auto layout = record_layout<MetadataRowRenderer>("MetadataRowRenderer",
        required_field<&MetadataRowRenderer::contents, plain_list<text::TextComponents, text::rich_text>>(
            "contents"));
    return layout.read(value);
}

std::expected<MetadataRow, ReadError> MetadataRow::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<MetadataRow>(
        "MetadataRow", required_field<&MetadataRow::metadata_row_renderer>("metadataRowRenderer"));
    return layout.read(value);
}

std::expected<MetadataRowContainerRenderer, ReadError> MetadataRowContainerRenderer::deserialize(
    JsonValue value)
{
    static constexpr auto layout = record_layout<MetadataRowContainerRenderer>(
        "MetadataRowContainerRenderer", required_field<&MetadataRowContainerRenderer::rows>("rows"));
    return layout.read(value);
}

std::expected<MetadataRowContainer, ReadError> MetadataRowContainer::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<MetadataRowContainer>("MetadataRowContainer",
        required_field<&MetadataRowContainer::metadata_row_container_renderer>(
            "metadataRowContainerRenderer"));
    return layout.read(value);
}

// The two descriptions are read independently, "description" by rich_text and
// "attributedDescription" by AttributedText::deserialize_as. Both land in the same TextComponents
// type, and either may be missing outside the array form.
std::expected<VideoSecondaryInfoRenderer, ReadError> VideoSecondaryInfoRenderer::deserialize(JsonValue value)
{
    // In the array form the owner and the description must be given.
    static constexpr auto layout = variant_layout<VideoSecondaryInfoRenderer>(
        "VideoResultsItem::VideoSecondaryInfoRenderer",
        required_field<&VideoSecondaryInfoRenderer::owner>("owner"),
        optional_field<&VideoSecondaryInfoRenderer::description, text::rich_text>("description"),
        optional_field<&VideoSecondaryInfoRenderer::attributed_description,
            text::AttributedText::deserialize_as>("attributedDescription"),
        default_on_error_field<&VideoSecondaryInfoRenderer::metadata_row_container>("metadataRowContainer"))
                                       .array_minimum(2);
    // rows is a plain vector, so one bad row fails MetadataRowContainerRenderer.
    // default_on_error_field stops that failure here: three rows with the second malformed give a
    // nullopt metadata_row_container, not two rows, while owner and descriptions stay.
    return layout.read(value);
}

} // namespace skimmer::client::response::video_details
