#pragma once

#include "orvo/base/json/error.hpp"
#include "orvo/base/json/parse.hpp"
#include "orvo/base/json/read.hpp"
#include "orvo/base/json/value.hpp"
#include "orvo/base/try.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

// Reading helpers shared by the JSON records exchanged with Grayjay devices.
namespace device_sync::records {

using orvo::json::FieldSpec;
using orvo::json::Result;
using orvo::json::Value;

// Reads a record given as an object or as an array of its values in field order. Unlike the
// plain array form, trailing values may be left out when their fields may be missing; a missing
// required value is "invalid length N, expected struct X with M elements".
template<class Visit>
[[nodiscard]] Result<void> read_record_fields(
    const Value& value, std::span<const FieldSpec> fields, std::string_view expecting, Visit&& visit)
{
    if (value.is_array() && value.items().size() < fields.size()) {
        std::size_t const given = value.items().size();
        for (std::size_t i = given; i < fields.size(); ++i) {
            if (!fields[i].may_be_missing)
                return std::unexpected(orvo::json::invalid_length(
                    given, orvo::json::expecting_length(expecting, fields.size()), value));
        }
        return orvo::json::read_fields(value, fields.first(given), expecting, visit);
    }
    return orvo::json::read_fields(value, fields, expecting, visit);
}

// An object of texts; a key repeated inside the object keeps its last value.
[[nodiscard]] Result<void> read_text_map(const Value& value, std::map<std::string, std::string>& out);
// An object of signed 64-bit integers; a repeated key keeps its last value.
[[nodiscard]] Result<void> read_integer_map(const Value& value, std::map<std::string, std::int64_t>& out);

// Parses one JSON value (only white space around it) and reads it with `read`.
template<class T, class Read> [[nodiscard]] Result<T> read_payload(std::string_view json, Read&& read)
{
    ORVO_TRY(tree, orvo::json::parse(json));
    T out {};
    ORVO_TRY_VOID(read(*tree, out));
    return out;
}

} // namespace device_sync::records
