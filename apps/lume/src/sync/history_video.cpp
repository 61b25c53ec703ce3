#include "sync/history_video.hpp"

#include "sync/record_fields.hpp"

#include <array>

namespace device_sync {

orvo::json::Result<void> Vid::read(const orvo::json::Value& value, Vid& out)
{
    static constexpr std::array<orvo::json::FieldSpec, 1> fields {{{"url", true}}};
    Vid vid;
    auto result = records::read_record_fields(value, fields, "struct Vid",
        [&](std::size_t, const orvo::json::Value& field) { return orvo::json::read(field, vid.url); });
    if (!result)
        return result;
    out = std::move(vid);
    return {};
}

} // namespace device_sync
