/*
 * Reads the parts of a watch page that lead to its comments. Item sections are told apart by their
 * sectionIdentifier string and carry either the comment count or the continuation to the first
 * comments page. ItemSection::deserialize picks a variant and passes ReadOptions to that variant's
 * reader, which reads its contents leniently. The header types form a chain of plain records down
 * to the sort menu's items, each level requiring the next.
 */
#include "skimmer/client/response/video_details/comment_sections.hpp"

#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/reader/tagged_enum.hpp"
#include "skimmer/client/response/text/text.hpp"

namespace skimmer::client::response::video_details {

std::expected<CommentsEntryPointHeaderRenderer, ReadError> CommentsEntryPointHeaderRenderer::deserialize(
    JsonValue value)
{
    // commentCount is a text object, read through plain_text into the single string kept.
    static constexpr auto layout = record_layout<CommentsEntryPointHeaderRenderer>(
        "CommentsEntryPointHeaderRenderer",
        required_field<&CommentsEntryPointHeaderRenderer::comment_count, client::response::text::plain_text>(
            "commentCount"));
    return layout.read(value);
}

std::expected<ItemSectionCommentCount, ReadError> ItemSectionCommentCount::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ItemSectionCommentCount>("ItemSectionCommentCount",
        required_field<&ItemSectionCommentCount::comments_entry_point_header_renderer>(
            "commentsEntryPointHeaderRenderer"));
    return layout.read(value);
}

std::expected<ItemSectionComments, ReadError> ItemSectionComments::deserialize(JsonValue value)
{
    // The continuation renderer is required; an element without it fails here and
    // CommentItemSection's silent list then drops it.
    static constexpr auto layout = record_layout<ItemSectionComments>("ItemSectionComments",
        required_field<&ItemSectionComments::continuation_item_renderer>("continuationItemRenderer"));
    return layout.read(value);
}

std::expected<ItemSection::CommentsEntryPoint, ReadError> ItemSection::CommentsEntryPoint::deserialize(
    JsonValue value, ReadOptions options)
{
    // Through silent_list, an element that fails ItemSectionCommentCount is skipped: three
    // elements, one lacking commentsEntryPointHeaderRenderer, give a vector of two. The options
    // from the tagged layout are passed on unchanged.
    static constexpr auto layout = variant_layout<CommentsEntryPoint>("ItemSection::CommentsEntryPoint",
        required_field<&CommentsEntryPoint::contents, silent_list<ItemSectionCommentCount>>("contents"));
    return layout.read(value, options);
}

std::expected<ItemSection::CommentItemSection, ReadError> ItemSection::CommentItemSection::deserialize(
    JsonValue value, ReadOptions options)
{
    // The contents are read just as leniently, but each element needs a continuationItemRenderer.
    static constexpr auto layout = variant_layout<CommentItemSection>("ItemSection::CommentItemSection",
        required_field<&CommentItemSection::contents, silent_list<ItemSectionComments>>("contents"));
    return layout.read(value, options);
}

std::expected<ItemSection::None, ReadError> ItemSection::None::deserialize(
    JsonValue value, ReadOptions options)
{
    // There are no fields to read; only the tag selects this variant.
    static constexpr auto layout = variant_layout<None>("ItemSection::None");
    return layout.read(value, options);
}

std::expected<ItemSection, ReadError> ItemSection::deserialize(JsonValue value)
{
    // The 3 must equal the number of entries, and the entries follow the order of ItemSection's
    // variant. A new section kind needs a variant, an entry and a raised count; for example,
    // "comment-item-section" selects CommentItemSection.
    static constexpr TaggedEnumLayout<ItemSection, 3> layout {"ItemSection", "sectionIdentifier",
        {tagged_variant<ItemSection, CommentsEntryPoint>("comments-entry-point"),
            tagged_variant<ItemSection, CommentItemSection>("comment-item-section"),
            tagged_variant<ItemSection, None>("none")}};
    return layout.read(value);
}

std::expected<CommentItemSectionHeaderMenuItem, ReadError> CommentItemSectionHeaderMenuItem::deserialize(
    JsonValue value)
{
    static constexpr auto layout
        = record_layout<CommentItemSectionHeaderMenuItem>("CommentItemSectionHeaderMenuItem",
            required_field<&CommentItemSectionHeaderMenuItem::service_endpoint>("serviceEndpoint"));
    return layout.read(value);
}

std::expected<CommentItemSectionHeaderMenuRenderer, ReadError>
CommentItemSectionHeaderMenuRenderer::deserialize(JsonValue value)
{
    // subMenuItems reads as a plain vector rather than through silent_list, which is why one bad
    // item fails the whole menu.
    static constexpr auto layout
        = record_layout<CommentItemSectionHeaderMenuRenderer>("CommentItemSectionHeaderMenuRenderer",
            required_field<&CommentItemSectionHeaderMenuRenderer::sub_menu_items>("subMenuItems"));
    return layout.read(value);
}

std::expected<CommentItemSectionHeaderMenu, ReadError> CommentItemSectionHeaderMenu::deserialize(
    JsonValue value)
{
    static constexpr auto layout = record_layout<CommentItemSectionHeaderMenu>("CommentItemSectionHeaderMenu",
        required_field<&CommentItemSectionHeaderMenu::sort_filter_sub_menu_renderer>(
            "sortFilterSubMenuRenderer"));
    return layout.read(value);
}

std::expected<CommentItemSectionHeaderRenderer, ReadError> CommentItemSectionHeaderRenderer::deserialize(
    JsonValue value)
{
    static constexpr auto layout = record_layout<CommentItemSectionHeaderRenderer>(
        "CommentItemSectionHeaderRenderer", required_field<&CommentItemSectionHeaderRenderer::menu>("menu"));
    return layout.read(value);
}

std::expected<CommentItemSectionHeader, ReadError> CommentItemSectionHeader::deserialize(JsonValue value)
{
    // The path from here to the sort items is engagementPanelTitleHeaderRenderer, menu,
    // sortFilterSubMenuRenderer, subMenuItems; a missing key at any step fails the header.
    static constexpr auto layout = record_layout<CommentItemSectionHeader>("CommentItemSectionHeader",
        required_field<&CommentItemSectionHeader::engagement_panel_title_header_renderer>(
            "engagementPanelTitleHeaderRenderer"));
    return layout.read(value);
}

} // namespace skimmer::client::response::video_details
