/*
 * Reads JSON objects into string-keyed maps of texts or 64-bit integers. Both go through one
 * template that reads each member with the library's reader for the value type.
 */
#include "sync/record_fields.hpp"

namespace device_sync::records {

namespace {

template<class T> Result<void> read_map(const Value& value, std::map<std::string, T>& out)
{
    if (!value.is_object())
        return std::unexpected(orvo::json::invalid_type(value, "a map"));
    // The map is built locally and assigned only at the end, so `out` is left unchanged when any
    // member fails.
    std::map<std::string, T> entries;
    for (auto const& member : value.members()) {
        T entry {};
        if (auto result = orvo::json::read(member.value, entry); !result)
            return result;
        // insert_or_assign makes a repeated key keep its last value, rather than its first.
        entries.insert_or_assign(member.name, std::move(entry));
    }
    out = std::move(entries);
    return {};
}

} // namespace

Result<void> read_text_map(const Value& value, std::map<std::string, std::string>& out)
{
    return read_map(value, out);
}

Result<void> read_integer_map(const Value& value, std::map<std::string, std::int64_t>& out)
{
    return read_map(value, out);
}

} // namespace device_sync::records
