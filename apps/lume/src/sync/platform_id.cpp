/*
 * Converts a PlatformID to and from JSON. `write` emits one object with all five members in a
 * fixed order, and `serialize` runs it on a fresh writer. `deserialize` parses the text and hands
 * the tree to `read`. `read` accepts either an object or an array of values in field order,
 * through the shared record reader.
 */
#include "sync/platform_id.hpp"

#include "orvo/base/json/writer.hpp"
#include "sync/record_fields.hpp"

#include <array>

namespace device_sync {

void PlatformID::write(orvo::json::Writer& writer) const
{
    writer.begin_object().member("platform", platform).key("value");
    // An absent optional is written as JSON null, so the "value" key is always present in the
    // output.
    value ? writer.value(*value) : writer.null();
    writer.key("pluginId");
    plugin_id ? writer.value(*plugin_id) : writer.null();
    writer.member("claimType", claim_type).member("claimFieldType", claim_field_type).end_object();
}

std::string PlatformID::serialize() const
{
    orvo::json::Writer writer;
    write(writer);
    return writer.take();
}

orvo::json::Result<PlatformID> PlatformID::deserialize(std::string_view json)
{
    return records::read_payload<PlatformID>(json, &PlatformID::read);
}

orvo::json::Result<void> PlatformID::read(const orvo::json::Value& value, PlatformID& out)
{
    // Only "platform" is required. An array form may stop after its first value, and the fields it
    // leaves out keep their defaults (claim type 0, claim field type -1).
    static constexpr std::array<orvo::json::FieldSpec, 5> fields {{
        {"platform", false},
        {"value", true},
        {"pluginId", true},
        {"claimType", true},
        {"claimFieldType", true},
    }};
    // Fields fill a local record, so `out` keeps its old content when any field fails to read.
    PlatformID id;
    auto result = records::read_record_fields(value, fields, "struct PlatformID",
        [&](std::size_t index, const orvo::json::Value& field) -> orvo::json::Result<void> {
            switch (index) {
            case 0:
                return orvo::json::read(field, id.platform);
            case 1:
                return orvo::json::read(field, id.value);
            case 2:
                return orvo::json::read(field, id.plugin_id);
            case 3:
                return orvo::json::read(field, id.claim_type);
            // Index 4 is the last of the five specs, claimFieldType, so the default branch covers
            // exactly that field.
            default:
                return orvo::json::read(field, id.claim_field_type);
            }
        });
    if (!result)
        return result;
    out = std::move(id);
    return {};
}

} // namespace device_sync
