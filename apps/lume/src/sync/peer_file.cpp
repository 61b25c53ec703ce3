/*
 * Writes and reads the peer store file: a JSON object with a version and a peers array. The file
 * is written pretty-printed and read back field by field into a `PeerFile`. Each peer is parsed by
 * `PeerRecord::read`. `deserialize` is the entry point for text. `read` works on a parsed value
 * and replaces `out` only on success.
 */
#include "sync/peer_file.hpp"

#include "orvo/base/json/pretty.hpp"
#include "orvo/base/json/record.hpp"
#include "sync/record_fields.hpp"

#include <array>

namespace device_sync {

std::string PeerFile::serialize() const
{
    orvo::json::Value object = orvo::json::Value::object();
    object.push_member("version", orvo::json::to_value(version));
    orvo::json::Value list = orvo::json::Value::array();
    for (auto const& peer : peers)
        list.push_back(peer.to_value());
    object.push_member("peers", std::move(list));
    return orvo::json::dump_pretty(object);
}

orvo::json::Result<PeerFile> PeerFile::deserialize(std::string_view json)
{
    return records::read_payload<PeerFile>(json, &PeerFile::read);
}

orvo::json::Result<void> PeerFile::read(const orvo::json::Value& value, PeerFile& out)
{
    static constexpr std::array<orvo::json::FieldSpec, 2> fields {{
        {"version", false},
        {"peers", false},
    }};
    PeerFile file;
    auto result = records::read_record_fields(value, fields, "struct PeerFile",
        [&](std::size_t index, const orvo::json::Value& field) -> orvo::json::Result<void> {
            // Index 0 is the version; the only other index, 1, is the peers array.
            if (index == 0)
                return orvo::json::read(field, file.version);
            // Anything but an array fails, and the first peer that fails to read fails the whole
            // file.
            if (!field.is_array())
                return std::unexpected(orvo::json::invalid_type(field, "a sequence"));
            for (auto const& item : field.items()) {
                PeerRecord record;
                if (auto read = PeerRecord::read(item, record); !read)
                    return read;
                file.peers.push_back(std::move(record));
            }
            return {};
        });
    if (!result)
        return result;
    // `out` is assigned only after both fields read, so a failure leaves it unchanged.
    out = std::move(file);
    return {};
}

} // namespace device_sync
