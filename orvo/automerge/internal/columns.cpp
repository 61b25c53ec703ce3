/*
 * Encodes scalar values as two columns and decodes them back: a run-length column of metadata and
 * a column of raw bytes. Each metadata entry holds the byte length shifted left by four, with the
 * type code in the low four bits. ValueDecoder reads one entry, slices that many raw bytes and
 * hands both to decode_scalar, which requires the bytes to fit the type exactly.
 * BooleanDecoder::count totals a boolean column's run lengths against a limit.
 */
#include "orvo/automerge/internal/columns.hpp"

#include "orvo/base/try.hpp"

#include <cstring>

namespace orvo::automerge::internal {

namespace {

// Type codes fill the low four bits of a metadata entry.
enum ValueTypeCode : uint8_t {
    type_null = 0,
    type_false = 1,
    type_true = 2,
    type_uleb = 3,
    type_leb = 4,
    type_float = 5,
    type_string = 6,
    type_bytes = 7,
    type_counter = 8,
    type_timestamp = 9,
};

// Lets std::visit take one lambda per alternative.
template<class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};

} // namespace

void ValueEncoder::append(const ScalarValue& value)
{
    // Example: the string "hi" gives (2 << 4) | 6 = 38, and its two bytes go to the raw column.
    auto meta = [](uint64_t length, uint8_t type) { return (length << 4) | type; };
    std::visit(Overloaded {
                   [&](const Null&) { meta_.append(uint64_t {type_null}); },
                   [&](bool b) { meta_.append(uint64_t {b ? type_true : type_false}); },
                   [&](int64_t v) {
                       // The length is the sleb's own byte count: -1 takes one byte, so its
                       // metadata is (1 << 4) | 4 = 20.
                       meta_.append(meta(sleb_size(v), type_leb));
                       write_sleb(raw_, v);
                   },
                   [&](uint64_t v) {
                       meta_.append(meta(uleb_size(v), type_uleb));
                       write_uleb(raw_, v);
                   },
                   [&](double v) {
                       meta_.append(meta(8, type_float));
                       uint8_t bytes[8];
                       // Copies the double's bytes in the machine's byte order.
                       std::memcpy(bytes, &v, 8);
                       write_bytes(raw_, bytes);
                   },
                   [&](const std::string& v) {
                       meta_.append(meta(v.size(), type_string));
                       write_bytes(raw_, as_bytes(v));
                   },
                   [&](const Bytes& v) {
                       meta_.append(meta(v.data.size(), type_bytes));
                       write_bytes(raw_, v.data);
                   },
                   [&](const Counter& v) {
                       meta_.append(meta(sleb_size(v.value), type_counter));
                       write_sleb(raw_, v.value);
                   },
                   [&](const Timestamp& v) {
                       meta_.append(meta(sleb_size(v.millis), type_timestamp));
                       write_sleb(raw_, v.millis);
                   },
                   [&](const UnknownScalar& v) {
                       // An unknown type is written back with its own code and bytes, so it
                       // survives a decode and encode unchanged.
                       meta_.append(meta(v.bytes.size(), v.type_code));
                       write_bytes(raw_, v.bytes);
                   },
               },
        value);
}

void ValueEncoder::append_bytes(std::span<const uint8_t> bytes)
{
    meta_.append((uint64_t {bytes.size()} << 4) | type_bytes);
    write_bytes(raw_, bytes);
}

std::expected<ScalarValue, Error> decode_scalar(uint64_t meta, std::span<const uint8_t> raw)
{
    auto type = static_cast<uint8_t>(meta & 0x0f);
    // Accepts the raw bytes only when they hold exactly one sleb with nothing after it.
    auto whole_sleb = [&]() -> std::expected<int64_t, Error> {
        ByteReader r(raw);
        auto v = r.sleb();
        if (v && !r.done()) {
            return std::unexpected(format_error("value has trailing bytes"));
        }
        return v;
    };
    switch (type) {
    case type_null:
    case type_false:
    case type_true:
        // These three types carry all their meaning in the code and must have no raw bytes.
        if (!raw.empty()) {
            return std::unexpected(format_error("value has trailing bytes"));
        }
        if (type == type_null) {
            return Null {};
        }
        return type == type_true;
    case type_uleb: {
        ByteReader r(raw);
        ORVO_TRY(v, r.uleb());
        if (!r.done()) {
            return std::unexpected(format_error("value has trailing bytes"));
        }
        return *v;
    }
    case type_leb: {
        ORVO_TRY(v, whole_sleb());
        return *v;
    }
    case type_float: {
        if (raw.size() != 8) {
            return std::unexpected(format_error("float value is not 8 bytes"));
        }
        double d = 0;
        std::memcpy(&d, raw.data(), 8);
        return d;
    }
    case type_string:
        if (!valid_utf8(raw)) {
            return std::unexpected(format_error("string value holds invalid UTF-8"));
        }
        return std::string(reinterpret_cast<const char*>(raw.data()), raw.size());
    case type_bytes:
        return Bytes {{raw.begin(), raw.end()}};
    case type_counter: {
        ORVO_TRY(v, whole_sleb());
        return Counter {*v};
    }
    case type_timestamp: {
        ORVO_TRY(v, whole_sleb());
        return Timestamp {*v};
    }
    // Any other code, up to 15, is kept as UnknownScalar.
    default:
        return UnknownScalar {type, {raw.begin(), raw.end()}};
    }
}

std::expected<ScalarValue, Error> ValueDecoder::next()
{
    ORVO_TRY(meta, meta_.next());
    // A null or exhausted metadata entry reads as 0, which is type null with no raw bytes.
    uint64_t m = meta->value_or(0);
    auto raw = raw_.take(m >> 4);
    if (!raw) {
        return std::unexpected(format_error("value length exceeds the value column"));
    }
    return decode_scalar(m, *raw);
}

std::expected<uint64_t, Error> BooleanDecoder::count(std::span<const uint8_t> data, uint64_t limit)
{
    ByteReader reader(data);
    uint64_t total = 0;
    while (!reader.done()) {
        ORVO_TRY(n, reader.uleb());
        // Written as total > limit - n so the sum cannot wrap. With limit 10, runs 4 and 7 fail at
        // the second, since 4 > 3.
        if (*n > limit || total > limit - *n) {
            return std::unexpected(format_error("column holds more entries than the document allows"));
        }
        total += *n;
    }
    return total;
}

} // namespace orvo::automerge::internal
