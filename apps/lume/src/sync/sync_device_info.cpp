/*
 * Reads a device description from JSON and checks its bounds. read fills a local record and moves
 * it into `out` only when every field was read; validate is a separate step run afterwards.
 */
#include "sync/sync_device_info.hpp"

#include "orvo/base/try.hpp"
#include "sync/base64.hpp"
#include "sync/record_fields.hpp"

#include <algorithm>
#include <array>

namespace device_sync {

orvo::json::Result<SyncDeviceInfo> SyncDeviceInfo::deserialize(std::string_view json)
{
    return records::read_payload<SyncDeviceInfo>(json, &SyncDeviceInfo::read);
}

orvo::json::Result<void> SyncDeviceInfo::read(const orvo::json::Value& value, SyncDeviceInfo& out)
{
    static constexpr std::array<orvo::json::FieldSpec, 4> fields {{
        {"publicKey", false},
        {"addresses", false},
        {"port", false},
        {"pairingCode", true},
    }};
    SyncDeviceInfo info;
    // Each case index is the field's position in `fields`, so the switch must follow the array's
    // order.
    auto result = records::read_record_fields(value, fields, "struct SyncDeviceInfo",
        [&](std::size_t index, const orvo::json::Value& field) -> orvo::json::Result<void> {
            switch (index) {
            case 0:
                return orvo::json::read(field, info.public_key);
            case 1:
                return orvo::json::read(field, info.addresses);
            case 2:
                return orvo::json::read(field, info.port);
            default:
                return orvo::json::read(field, info.pairing_code);
            }
        });
    if (!result)
        return result;
    out = std::move(info);
    return {};
}

std::expected<void, SyncError> SyncDeviceInfo::validate() const
{
    // A key that no accepted base64 form decodes returns that decoding error at once; a
    // 44-character padded base64 text decodes to the required 32 bytes.
    ORVO_TRY(key, decode_base64_any(public_key));
    auto const bad_address
        = [](const std::string& address) { return address.empty() || address.size() > 255; };
    // Any one failing bound gives the same pairing error, for example 9 addresses, an empty
    // address, port 0 or port 70000; an absent pairing code passes.
    if (key->size() != 32 || addresses.empty() || addresses.size() > 8
        || std::ranges::any_of(addresses, bad_address) || port < 1 || port > 65535
        || (pairing_code && pairing_code->size() > 1024))
        return std::unexpected(SyncError::pairing("pairing metadata is malformed or exceeds its bounds"));
    return {};
}

} // namespace device_sync
