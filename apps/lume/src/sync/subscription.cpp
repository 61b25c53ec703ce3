/*
 * Writes and reads the JSON object of one subscription, with a "channel" and a "creationTime"
 * member; serialize goes through write, and deserialize passes the text to records::read_payload
 * with read.
 */
#include "sync/subscription.hpp"

#include "orvo/base/json/writer.hpp"
#include "sync/record_fields.hpp"

#include <array>

namespace device_sync {

Subscription subscription_from_key(std::string_view key, std::int64_t creation_time)
{
    return Subscription {SerializedChannel::for_channel_key(key), creation_time};
}

void Subscription::write(orvo::json::Writer& writer) const
{
    writer.begin_object().key("channel");
    channel.write(writer);
    writer.member("creationTime", creation_time).end_object();
}

std::string Subscription::serialize() const
{
    orvo::json::Writer writer;
    write(writer);
    return writer.take();
}

orvo::json::Result<Subscription> Subscription::deserialize(std::string_view json)
{
    return records::read_payload<Subscription>(json, &Subscription::read);
}

orvo::json::Result<void> Subscription::read(const orvo::json::Value& value, Subscription& out)
{
    static constexpr std::array<orvo::json::FieldSpec, 2> fields {{
        {"channel", false},
        {"creationTime", true},
    }};
    Subscription subscription;
    // The lambda's index is the field's position in `fields`: 0 reads the channel, and any other
    // index reads the creation time.
    auto result = records::read_record_fields(value, fields, "struct Subscription",
        [&](std::size_t index, const orvo::json::Value& field) -> orvo::json::Result<void> {
            if (index == 0)
                return SerializedChannel::read(field, subscription.channel);
            return orvo::json::read(field, subscription.creation_time);
        });
    if (!result)
        return result;
    // Reached only after every field read succeeded, so a failed read leaves `out` as it was.
    out = std::move(subscription);
    return {};
}

} // namespace device_sync
