#pragma once

#include "orvo/automerge/model/error.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::automerge::internal {

[[nodiscard]] Error format_error(std::string message);

// The general cases of write_uleb() and write_sleb().
void write_uleb_long(std::vector<uint8_t>& out, uint64_t value);
void write_sleb_long(std::vector<uint8_t>& out, int64_t value);

// Most numbers written are small; a one-byte number stays inline.
inline void write_uleb(std::vector<uint8_t>& out, uint64_t value)
{
    if (value < 0x80) {
        out.push_back(static_cast<uint8_t>(value));
        return;
    }
    write_uleb_long(out, value);
}
inline void write_sleb(std::vector<uint8_t>& out, int64_t value)
{
    if (value >= -64 && value < 64) {
        out.push_back(static_cast<uint8_t>(value & 0x7f));
        return;
    }
    write_sleb_long(out, value);
}
void write_bytes(std::vector<uint8_t>& out, std::span<const uint8_t> bytes);
void write_length_prefixed(std::vector<uint8_t>& out, std::span<const uint8_t> bytes);
[[nodiscard]] size_t uleb_size(uint64_t value);
[[nodiscard]] size_t sleb_size(int64_t value);

inline std::span<const uint8_t> as_bytes(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Reads from a byte span; every read checks the remaining length, so malformed input
// fails instead of reading past the end.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> data)
        : data_(data)
    { }

    [[nodiscard]] bool done() const { return pos_ >= data_.size(); }
    [[nodiscard]] size_t remaining() const { return data_.size() - pos_; }
    [[nodiscard]] size_t position() const { return pos_; }

    [[nodiscard]] std::expected<uint64_t, Error> uleb();
    [[nodiscard]] std::expected<int64_t, Error> sleb();
    [[nodiscard]] std::expected<uint8_t, Error> byte();
    [[nodiscard]] std::expected<std::span<const uint8_t>, Error> take(uint64_t count);
    // A length (uleb) followed by that many bytes.
    [[nodiscard]] std::expected<std::span<const uint8_t>, Error> length_prefixed();
    [[nodiscard]] std::span<const uint8_t> rest();

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

[[nodiscard]] bool valid_utf8(std::span<const uint8_t> bytes);

} // namespace orvo::automerge::internal
