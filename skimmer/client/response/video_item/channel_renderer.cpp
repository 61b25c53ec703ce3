/*
 * Reads one channel entry from its JSON object with a field layout that maps each JSON key to a
 * member and turns text objects into strings with plain_text. The layout is a static constexpr
 * value, so it is built once and shared by every call.
 */
#include "skimmer/client/response/video_item/channel_renderer.hpp"

#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/text/text.hpp"

namespace skimmer::client::response::video_item {

std::expected<ChannelRenderer, ReadError> ChannelRenderer::deserialize(JsonValue value)
{
    using client::response::text::plain_text;
    using C = ChannelRenderer;
    // ownerBadges is read through silent_list, so a badge that does not read is left out of the
    // list and the channel still reads.
    static constexpr auto layout
        = record_layout<C>("ChannelRenderer", required_field<&C::channel_id>("channelId"),
            required_field<&C::title, plain_text>("title"), required_field<&C::thumbnail>("thumbnail"),
            default_field<&C::description_snippet, plain_text>("descriptionSnippet"),
            optional_field<&C::video_count_text, plain_text>("videoCountText"),
            optional_field<&C::subscriber_count_text, plain_text>("subscriberCountText"),
            default_field<&C::owner_badges, silent_list<ChannelBadge>>("ownerBadges"));
    return layout.read(value);
}

} // namespace skimmer::client::response::video_item
