/*
 * Reads icons: IconType comes from a fixed table of three service names, and Icon is a record with
 * the single key iconType.
 */
#include "skimmer/client/response/parts/icon.hpp"

#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/reader/value_enum.hpp"

namespace skimmer::client::response {

std::expected<IconType, ReadError> JsonRead<IconType>::read(JsonValue value)
{
    static constexpr auto layout = value_enum<IconType>(EnumName<IconType> {"CHECK", IconType::Check},
        EnumName<IconType> {"OFFICIAL_ARTIST_BADGE", IconType::OfficialArtistBadge},
        EnumName<IconType> {"LIKE", IconType::Like});
    return layout.read(value);
}

std::expected<Icon, ReadError> Icon::deserialize(JsonValue value)
{
    // iconType is required here, so the Check default set in the header only applies to an Icon
    // built in code.
    static constexpr auto layout = record_layout<Icon>("Icon", required_field<&Icon::icon_type>("iconType"));
    return layout.read(value);
}

} // namespace skimmer::client::response
