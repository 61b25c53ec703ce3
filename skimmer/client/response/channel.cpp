/*
 * Reads the browse endpoint's answer for a channel page into the structs declared beside it. Each
 * deserialize builds a static constexpr layout once, pairing JSON keys with members under a field
 * policy (required, default, optional, or default_on_error), and passes the value to layout.read.
 * Nested members are read by their own deserialize, so a call on Channel descends through tabs,
 * headers and metadata. Header picks its alternative by which key is present, and carousel items
 * fall back to a catch-all alternative.
 */
#include "skimmer/client/response/channel.hpp"

#include "skimmer/client/response/reader/keyed_enum.hpp"
#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/reader/read_response.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/text/text.hpp"

namespace skimmer::client::response::channel {

using client::response::text::plain_text;

std::expected<HeaderRenderer, ReadError> HeaderRenderer::deserialize(JsonValue value)
{
    // The subscriber count is flattened to a plain string with plain_text, and badges are read
    // through silent_list instead of their own list reading. No field here is required, matching
    // the header's optional or defaulted members.
    static constexpr auto layout = record_layout<HeaderRenderer>("HeaderRenderer",
        default_field<&HeaderRenderer::subscriber_count_text, plain_text>("subscriberCountText"),
        default_field<&HeaderRenderer::avatar>("avatar"),
        default_field<&HeaderRenderer::badges, silent_list<ChannelBadge>>("badges"),
        default_field<&HeaderRenderer::banner>("banner"));
    return layout.read(value);
}

std::expected<CarouselHeaderRendererItem::TopicChannelDetailsRenderer, ReadError>
CarouselHeaderRendererItem::TopicChannelDetailsRenderer::deserialize(JsonValue value)
{
    using T = TopicChannelDetailsRenderer;
    // Built with variant_layout rather than record_layout, and named with its qualified name,
    // because this type is an alternative inside CarouselHeaderRendererItem.
    static constexpr auto layout
        = variant_layout<T>("CarouselHeaderRendererItem::TopicChannelDetailsRenderer",
            default_field<&T::subscriber_count_text, plain_text>("subscriberCountText"),
            default_field<&T::subtitle, plain_text>("subtitle"), default_field<&T::avatar>("avatar"));
    return layout.read(value);
}

namespace {

// Factory for the catch-all: every item kind other than topicChannelDetailsRenderer becomes an
// empty Other.
CarouselHeaderRendererItem other_item()
{
    return {CarouselHeaderRendererItem::Other {}};
}

// A field whose key must be given but whose value, when it does not read, leaves it absent.
template<class T> std::expected<std::optional<T>, ReadError> absent_on_error(JsonValue value)
{
    auto read = T::deserialize(value);
    if (!read) {
        return std::optional<T>();
    }
    return std::optional<T>(std::move(*read));
}

} // namespace

std::expected<CarouselHeaderRendererItem, ReadError> CarouselHeaderRendererItem::deserialize(JsonValue value)
{
    using I = CarouselHeaderRendererItem;
    // Only "topicChannelDetailsRenderer" is read into a value; any other key goes to other_item,
    // so an unknown carousel item never fails the header.
    static constexpr auto layout = keyed_enum_with_catch_all<I>(
        &other_item, keyed_variant<I, TopicChannelDetailsRenderer>("topicChannelDetailsRenderer"));
    return layout.read(value);
}

std::expected<PhTitleView3, ReadError> PhTitleView3::deserialize(JsonValue value)
{
    // The attachmentRuns key is required. Its items go through silent_list like the header badges.
    static constexpr auto layout = record_layout<PhTitleView3>("PhTitleView3",
        required_field<&PhTitleView3::attachment_runs, silent_list<AttachmentRun>>("attachmentRuns"));
    return layout.read(value);
}

std::expected<PhTitleView2, ReadError> PhTitleView2::deserialize(JsonValue value)
{
    static constexpr auto layout
        = record_layout<PhTitleView2>("PhTitleView2", required_field<&PhTitleView2::text>("text"));
    return layout.read(value);
}

std::expected<PhTitleView, ReadError> PhTitleView::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<PhTitleView>(
        "PhTitleView", required_field<&PhTitleView::dynamic_text_view_model>("dynamicTextViewModel"));
    return layout.read(value);
}

std::expected<PhAvatarView2, ReadError> PhAvatarView2::deserialize(JsonValue value)
{
    static constexpr auto layout
        = record_layout<PhAvatarView2>("PhAvatarView2", required_field<&PhAvatarView2::avatar>("avatar"));
    return layout.read(value);
}

std::expected<PhAvatarView, ReadError> PhAvatarView::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<PhAvatarView>("PhAvatarView",
        required_field<&PhAvatarView::decorated_avatar_view_model>("decoratedAvatarViewModel"));
    return layout.read(value);
}

std::expected<PhBannerView, ReadError> PhBannerView::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<PhBannerView>(
        "PhBannerView", required_field<&PhBannerView::image_banner_view_model>("imageBannerViewModel"));
    return layout.read(value);
}

std::expected<PageHeaderRendererInner, ReadError> PageHeaderRendererInner::deserialize(JsonValue value)
{
    // A missing "title" key still fails, but a title whose value does not read ends up absent.
    // "image" and "metadata" must be present and must read, while "banner" may be left out.
    static constexpr auto layout = record_layout<PageHeaderRendererInner>("PageHeaderRendererInner",
        required_field<&PageHeaderRendererInner::title, absent_on_error<PhTitleView>>("title"),
        required_field<&PageHeaderRendererInner::image>("image"),
        required_field<&PageHeaderRendererInner::metadata>("metadata"),
        default_field<&PageHeaderRendererInner::banner>("banner"));
    return layout.read(value);
}

std::expected<Header, ReadError> Header::deserialize(JsonValue value)
{
    // The three keys map in order to the three variant alternatives: the classic header, the
    // carousel, and the view-model page header. With no catch-all, any other key fails Header.
    static constexpr auto layout
        = keyed_enum<Header>(keyed_variant<Header, HeaderRenderer>("c4TabbedHeaderRenderer"),
            keyed_variant<Header, ContentsRenderer<CarouselHeaderRendererItem>>("carouselHeaderRenderer"),
            keyed_variant<Header, ContentRenderer<PageHeaderRendererContent<PageHeaderRendererInner>>>(
                "pageHeaderRenderer"));
    return layout.read(value);
}

std::expected<TabContent, ReadError> TabContent::deserialize(JsonValue value)
{
    // Both lists use default_on_error, so one shape failing to read leaves it absent instead of
    // failing the whole tab.
    static constexpr auto layout = record_layout<TabContent>("TabContent",
        default_on_error_field<&TabContent::section_list_renderer>("sectionListRenderer"),
        default_on_error_field<&TabContent::rich_grid_renderer>("richGridRenderer"));
    return layout.read(value);
}

std::expected<ChannelTabWebCommandMetadata, ReadError> ChannelTabWebCommandMetadata::deserialize(
    JsonValue value)
{
    static constexpr auto layout = record_layout<ChannelTabWebCommandMetadata>(
        "ChannelTabWebCommandMetadata", required_field<&ChannelTabWebCommandMetadata::url>("url"));
    return layout.read(value);
}

std::expected<ChannelTabCommandMetadata, ReadError> ChannelTabCommandMetadata::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ChannelTabCommandMetadata>("ChannelTabCommandMetadata",
        required_field<&ChannelTabCommandMetadata::web_command_metadata>("webCommandMetadata"));
    return layout.read(value);
}

std::expected<ChannelTabEndpoint, ReadError> ChannelTabEndpoint::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ChannelTabEndpoint>(
        "ChannelTabEndpoint", required_field<&ChannelTabEndpoint::command_metadata>("commandMetadata"));
    return layout.read(value);
}

std::expected<TabRenderer, ReadError> TabRenderer::deserialize(JsonValue value)
{
    // The content key may be missing and then takes its default. The endpoint is an optional
    // member.
    static constexpr auto layout = record_layout<TabRenderer>("TabRenderer",
        default_field<&TabRenderer::content>("content"), optional_field<&TabRenderer::endpoint>("endpoint"));
    return layout.read(value);
}

std::expected<TabRendererWrap, ReadError> TabRendererWrap::deserialize(JsonValue value)
{
    // The alias lets the same member be read from "expandableTabRenderer" when "tabRenderer" is
    // not present.
    static constexpr auto layout = record_layout<TabRendererWrap>("TabRendererWrap",
        required_field<&TabRendererWrap::tab_renderer>("tabRenderer").alias("expandableTabRenderer"));
    return layout.read(value);
}

std::expected<ChannelMetadataRenderer, ReadError> ChannelMetadataRenderer::deserialize(JsonValue value)
{
    // Title, channel id and description are required keys. Only the vanity URL may be missing.
    static constexpr auto layout = record_layout<ChannelMetadataRenderer>("ChannelMetadataRenderer",
        required_field<&ChannelMetadataRenderer::title>("title"),
        required_field<&ChannelMetadataRenderer::external_id>("externalId"),
        required_field<&ChannelMetadataRenderer::description>("description"),
        optional_field<&ChannelMetadataRenderer::vanity_channel_url>("vanityChannelUrl"));
    return layout.read(value);
}

std::expected<Metadata, ReadError> Metadata::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<Metadata>(
        "Metadata", required_field<&Metadata::channel_metadata_renderer>("channelMetadataRenderer"));
    return layout.read(value);
}

std::expected<MicroformatDataRenderer, ReadError> MicroformatDataRenderer::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<MicroformatDataRenderer>(
        "MicroformatDataRenderer", default_field<&MicroformatDataRenderer::tags>("tags"));
    return layout.read(value);
}

std::expected<Microformat, ReadError> Microformat::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<Microformat>(
        "Microformat", required_field<&Microformat::microformat_data_renderer>("microformatDataRenderer"));
    return layout.read(value);
}

std::expected<Channel, ReadError> Channel::deserialize(JsonValue value)
{
    // responseContext is the only required key. A header that fails to read is absent, and
    // alerts_or_empty turns alerts that do not all read into an empty list, so such faults do not
    // fail the page.
    static constexpr auto layout = record_layout<Channel>("Channel",
        default_on_error_field<&Channel::header>("header"), optional_field<&Channel::contents>("contents"),
        optional_field<&Channel::metadata>("metadata"), optional_field<&Channel::microformat>("microformat"),
        default_field<&Channel::alerts, alerts_or_empty>("alerts"),
        required_field<&Channel::response_context>("responseContext"));
    return layout.read(value);
}

// Delegates to read_response, which parses the whole body and then reads it as a Channel through
// the JsonValue overload.
std::expected<Channel, ReadError> Channel::deserialize(std::string_view body)
{
    return read_response<Channel>(body);
}

} // namespace skimmer::client::response::channel
