/*
 * Converts paired-device records to and from JSON, where each `PeerRecord` nests a
 * `PeerDescriptor`. `to_value` builds an object member by member, and `serialize` dumps it
 * compactly. `deserialize` parses text through `records::read_payload` into `read`. `read` maps
 * each field index from its `fields` table onto a member and assigns `out` only on success. Two
 * helpers copy a list and select the approved peers.
 */
#include "sync/peer_record.hpp"

#include "orvo/base/json/record.hpp"
#include "sync/record_fields.hpp"

#include <array>

namespace device_sync {

namespace {

using orvo::json::Value;

template<class T> Value optional_value(const std::optional<T>& value)
{
    // An empty optional is written as a default-constructed `Value`, a present one through
    // `to_value`.
    return value ? orvo::json::to_value(*value) : Value();
}

} // namespace

Value PeerDescriptor::to_value() const
{
    Value object = Value::object();
    object.push_member("public_key", Value(public_key));
    object.push_member("addresses", orvo::json::to_value(addresses));
    object.push_member("port", orvo::json::to_value(port));
    return object;
}

std::string PeerDescriptor::serialize() const
{
    return to_value().dump();
}

orvo::json::Result<PeerDescriptor> PeerDescriptor::deserialize(std::string_view json)
{
    return records::read_payload<PeerDescriptor>(json, &PeerDescriptor::read);
}

// Reads the three fields in the order of `fields`; any field that fails to read fails the
// descriptor.
orvo::json::Result<void> PeerDescriptor::read(const Value& value, PeerDescriptor& out)
{
    static constexpr std::array<orvo::json::FieldSpec, 3> fields {{
        {"public_key", false},
        {"addresses", false},
        {"port", false},
    }};
    PeerDescriptor descriptor;
    auto result = records::read_record_fields(value, fields, "struct PeerDescriptor",
        [&](std::size_t index, const Value& field) -> orvo::json::Result<void> {
            // Cases follow the order of `fields`; `default` handles index 2, the port.
            switch (index) {
            case 0:
                return orvo::json::read(field, descriptor.public_key);
            case 1:
                return orvo::json::read(field, descriptor.addresses);
            default:
                return orvo::json::read(field, descriptor.port);
            }
        });
    if (!result)
        return result;
    out = std::move(descriptor);
    return {};
}

Value PeerRecord::to_value() const
{
    Value object = Value::object();
    object.push_member("id", Value(id));
    object.push_member("name", Value(name));
    object.push_member("descriptor", descriptor.to_value());
    object.push_member("approved_at", orvo::json::to_value(approved_at));
    object.push_member("pending_approval", Value(pending_approval));
    object.push_member("revoked_at", optional_value(revoked_at));
    object.push_member("last_sync_at", optional_value(last_sync_at));
    object.push_member("last_error", optional_value(last_error));
    return object;
}

std::string PeerRecord::serialize() const
{
    return to_value().dump();
}

orvo::json::Result<PeerRecord> PeerRecord::deserialize(std::string_view json)
{
    return records::read_payload<PeerRecord>(json, &PeerRecord::read);
}

orvo::json::Result<void> PeerRecord::read(const Value& value, PeerRecord& out)
{
    // The order here fixes the indexes the switch below uses. Adding or moving a field means
    // renumbering its cases to match.
    static constexpr std::array<orvo::json::FieldSpec, 8> fields {{
        {"id", false},
        {"name", false},
        {"descriptor", false},
        {"approved_at", false},
        {"pending_approval", true},
        {"revoked_at", true},
        {"last_sync_at", true},
        {"last_error", true},
    }};
    PeerRecord record;
    auto result = records::read_record_fields(value, fields, "struct PeerRecord",
        [&](std::size_t index, const Value& field) -> orvo::json::Result<void> {
            switch (index) {
            case 0:
                return orvo::json::read(field, record.id);
            case 1:
                return orvo::json::read(field, record.name);
            case 2:
                // The descriptor goes through `PeerDescriptor::read`, so an error in any of its
                // fields fails the whole record.
                return PeerDescriptor::read(field, record.descriptor);
            case 3:
                return orvo::json::read(field, record.approved_at);
            case 4:
                return orvo::json::read(field, record.pending_approval);
            case 5:
                return orvo::json::read(field, record.revoked_at);
            case 6:
                return orvo::json::read(field, record.last_sync_at);
            // `default` handles index 7, `last_error`.
            default:
                return orvo::json::read(field, record.last_error);
            }
        });
    if (!result)
        return result;
    // `out` is assigned only after every field read, so a failure leaves it unchanged.
    out = std::move(record);
    return {};
}

std::vector<PeerRecord> clone_peer_records(const std::vector<PeerRecord>& records)
{
    // Returns the vector by value, so each record is copied member by member through its implicit
    // copy.
    return records;
}

std::vector<const PeerRecord*> approved_peers(std::span<const PeerRecord> peers)
{
    std::vector<const PeerRecord*> result;
    // A record is kept only when `revoked_at` is empty and `pending_approval` is false. The
    // pointers point into `peers` and are valid only while it lives and stays unchanged.
    for (auto const& peer : peers)
        if (!peer.revoked_at && !peer.pending_approval)
            result.push_back(&peer);
    return result;
}

} // namespace device_sync
