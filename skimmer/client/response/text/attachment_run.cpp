/*
 * Reads the chain of records from an attachment run down to the icon named by each image source,
 * and maps the first source's icon to a verification mark. Each record reads its one required
 * field through a function-local static layout. The icon name is a value enumeration without a
 * catch-all, so an unknown name fails its source; the silent list of sources then drops that
 * source instead of failing the image.
 */
#include "skimmer/client/response/text/attachment_run.hpp"

#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/reader/value_enum.hpp"

namespace skimmer::client::response {

std::expected<IconName, ReadError> JsonRead<IconName>::read(JsonValue value)
{
    // MUSIC_FILLED and AUDIO_BADGE both give AudioBadge. Any other text fails as an unknown
    // variant listing the three names in order, and a non-string fails its type.
    static constexpr auto layout
        = value_enum<IconName>(EnumName<IconName> {"CHECK_CIRCLE_FILLED", IconName::CheckCircleFilled},
            EnumName<IconName> {"AUDIO_BADGE", IconName::AudioBadge},
            EnumName<IconName> {"MUSIC_FILLED", IconName::AudioBadge});
    return layout.read(value);
}

std::expected<ClientResource, ReadError> ClientResource::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ClientResource>(
        "ClientResource", required_field<&ClientResource::image_name>("imageName"));
    return layout.read(value);
}

std::expected<AttachmentRunElementImageSource, ReadError> AttachmentRunElementImageSource::deserialize(
    JsonValue value)
{
    static constexpr auto layout
        = record_layout<AttachmentRunElementImageSource>("AttachmentRunElementImageSource",
            required_field<&AttachmentRunElementImageSource::client_resource>("clientResource"));
    return layout.read(value);
}

std::expected<AttachmentRunElementImage, ReadError> AttachmentRunElementImage::deserialize(JsonValue value)
{
    // Because sources drops unreadable entries, an image whose sources all name unknown icons
    // still reads, with an empty list.
    static constexpr auto layout = record_layout<AttachmentRunElementImage>("AttachmentRunElementImage",
        required_field<&AttachmentRunElementImage::sources, silent_list<AttachmentRunElementImageSource>>(
            "sources"));
    return layout.read(value);
}

std::expected<AttachmentRunElementImageType, ReadError> AttachmentRunElementImageType::deserialize(
    JsonValue value)
{
    static constexpr auto layout = record_layout<AttachmentRunElementImageType>(
        "AttachmentRunElementImageType", required_field<&AttachmentRunElementImageType::image>("image"));
    return layout.read(value);
}

std::expected<AttachmentRunElementType, ReadError> AttachmentRunElementType::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<AttachmentRunElementType>(
        "AttachmentRunElementType", required_field<&AttachmentRunElementType::image_type>("imageType"));
    return layout.read(value);
}

std::expected<AttachmentRunElement, ReadError> AttachmentRunElement::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<AttachmentRunElement>(
        "AttachmentRunElement", required_field<&AttachmentRunElement::type>("type"));
    return layout.read(value);
}

std::expected<AttachmentRun, ReadError> AttachmentRun::deserialize(JsonValue value)
{
    static constexpr auto layout
        = record_layout<AttachmentRun>("AttachmentRun", required_field<&AttachmentRun::element>("element"));
    return layout.read(value);
}

// Only the first source counts: sources AUDIO_BADGE then CHECK_CIRCLE_FILLED give Artist, and an
// empty list gives None.
text::Verification AttachmentRun::verification() const
{
    const auto& sources = element.type.image_type.image.sources;
    if (sources.empty()) {
        return text::Verification::None;
    }
    switch (sources.front().client_resource.image_name) {
    case IconName::CheckCircleFilled:
        return text::Verification::Verified;
    case IconName::AudioBadge:
        return text::Verification::Artist;
    }
    // Reached only for a value outside both enumerators, since each listed case returns.
    return text::Verification::None;
}

} // namespace skimmer::client::response
