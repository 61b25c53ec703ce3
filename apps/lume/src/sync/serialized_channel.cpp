/*
 * Converts a subscribed channel to and from JSON, and builds the channel sent for a channel key.
 * `write` nests the identifier's own writer under "id" and writes absent optional texts as null.
 * It writes links as an object and alternatives as an array. `read` accepts an object or an array
 * in field order, and requires id, name and url.
 */
#include "sync/serialized_channel.hpp"

#include "orvo/base/json/writer.hpp"
#include "sync/record_fields.hpp"

#include <array>

namespace device_sync {

namespace {

void write_optional(orvo::json::Writer& writer, std::string_view key, const std::optional<std::string>& text)
{
    writer.key(key);
    text ? writer.value(*text) : writer.null();
}

} // namespace

SerializedChannel SerializedChannel::for_channel_key(std::string_view key)
{
    SerializedChannel channel;
    // Every other field keeps its default: no thumbnail, banner or description, 0 subscribers, and
    // no links or alternatives. For example, key "abc" gives platform "YouTube", and "abc" as
    // value, name and url.
    channel.id.platform = "YouTube";
    channel.id.value = std::string(key);
    channel.name = std::string(key);
    channel.url = std::string(key);
    return channel;
}

void SerializedChannel::write(orvo::json::Writer& writer) const
{
    writer.begin_object().key("id");
    id.write(writer);
    writer.member("name", name);
    write_optional(writer, "thumbnail", thumbnail);
    write_optional(writer, "banner", banner);
    writer.member("subscribers", subscribers);
    write_optional(writer, "description", description);
    writer.member("url", url).key("links").begin_object();
    // std::map iterates in key order, so links always come out sorted by key.
    for (auto const& [name, link] : links)
        writer.member(name, link);
    writer.end_object().key("urlAlternatives").begin_array();
    for (auto const& alternative : url_alternatives)
        writer.value(alternative);
    writer.end_array().end_object();
}

std::string SerializedChannel::serialize() const
{
    orvo::json::Writer writer;
    write(writer);
    return writer.take();
}

orvo::json::Result<SerializedChannel> SerializedChannel::deserialize(std::string_view json)
{
    return records::read_payload<SerializedChannel>(json, &SerializedChannel::read);
}

orvo::json::Result<void> SerializedChannel::read(const orvo::json::Value& value, SerializedChannel& out)
{
    // url is the seventh field and required, so an array form needs at least seven values. A
    // six-value array fails with an invalid-length error, even though the fields after url may be
    // missing.
    static constexpr std::array<orvo::json::FieldSpec, 9> fields {{
        {"id", false},
        {"name", false},
        {"thumbnail", true},
        {"banner", true},
        {"subscribers", true},
        {"description", true},
        {"url", false},
        {"links", true},
        {"urlAlternatives", true},
    }};
    // Filled locally, so `out` is untouched when any field fails.
    SerializedChannel channel;
    auto result = records::read_record_fields(value, fields, "struct SerializedChannel",
        [&](std::size_t index, const orvo::json::Value& field) -> orvo::json::Result<void> {
            switch (index) {
            case 0:
                // The identifier is read through PlatformID::read, so it too may come as an object
                // or an array.
                return PlatformID::read(field, channel.id);
            case 1:
                return orvo::json::read(field, channel.name);
            case 2:
                return orvo::json::read(field, channel.thumbnail);
            case 3:
                return orvo::json::read(field, channel.banner);
            case 4:
                return orvo::json::read(field, channel.subscribers);
            case 5:
                return orvo::json::read(field, channel.description);
            case 6:
                return orvo::json::read(field, channel.url);
            case 7:
                // A key repeated in the links object keeps its last value.
                return records::read_text_map(field, channel.links);
            // Index 8 is urlAlternatives, the last of the nine specs.
            default:
                return orvo::json::read(field, channel.url_alternatives);
            }
        });
    if (!result)
        return result;
    out = std::move(channel);
    return {};
}

} // namespace device_sync
