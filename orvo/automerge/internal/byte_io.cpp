/*
 * Encodes and decodes the LEB128 integers and length-prefixed byte runs of the Automerge binary
 * format, and checks UTF-8. Writers append to a caller's vector; ByteReader reads forward from a
 * span and returns a format error instead of reading past the end. Readers also reject numbers
 * that overflow 64 bits or are not in shortest form, so each value has one accepted encoding.
 */
#include "orvo/automerge/internal/byte_io.hpp"

#include "orvo/base/try.hpp"

#include <cstring>

namespace orvo::automerge::internal {

Error format_error(std::string message)
{
    return Error {ErrorKind::InvalidFormat, std::move(message)};
}

void write_uleb_long(std::vector<uint8_t>& out, uint64_t value)
{
    uint8_t bytes[10];
    size_t n = 0;
    do {
        uint8_t byte = value & 0x7f;
        value >>= 7;
        // Every byte but the last carries the continuation bit; 300 becomes 0xac 0x02.
        if (value != 0) {
            byte |= 0x80;
        }
        bytes[n++] = byte;
    } while (value != 0);
    out.insert(out.end(), bytes, bytes + n);
}

void write_sleb_long(std::vector<uint8_t>& out, int64_t value)
{
    uint8_t bytes[10];
    size_t n = 0;
    bool more = true;
    while (more) {
        uint8_t byte = value & 0x7f;
        value >>= 7; // arithmetic shift keeps the sign
        // Stop once the remaining bits are pure sign and bit 6 of this byte already shows that
        // sign: -1 is the single byte 0x7f, while 64 needs 0xc0 0x00, since 0x40 alone would read
        // as negative.
        if ((value == 0 && (byte & 0x40) == 0) || (value == -1 && (byte & 0x40) != 0)) {
            more = false;
        } else {
            byte |= 0x80;
        }
        bytes[n++] = byte;
    }
    out.insert(out.end(), bytes, bytes + n);
}

size_t uleb_size(uint64_t value)
{
    size_t n = 1;
    // Mirrors write_uleb_long: 127 takes one byte, 128 takes two.
    while (value >= 0x80) {
        value >>= 7;
        ++n;
    }
    return n;
}

size_t sleb_size(int64_t value)
{
    size_t n = 1;
    while (true) {
        uint8_t byte = value & 0x7f;
        value >>= 7;
        if ((value == 0 && (byte & 0x40) == 0) || (value == -1 && (byte & 0x40) != 0)) {
            return n;
        }
        ++n;
    }
}

void write_bytes(std::vector<uint8_t>& out, std::span<const uint8_t> bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void write_length_prefixed(std::vector<uint8_t>& out, std::span<const uint8_t> bytes)
{
    write_uleb(out, bytes.size());
    write_bytes(out, bytes);
}

std::expected<uint64_t, Error> ByteReader::uleb()
{
    uint64_t result = 0;
    for (int shift = 0;; shift += 7) {
        if (pos_ >= data_.size()) {
            return std::unexpected(format_error("truncated LEB128 number"));
        }
        uint8_t byte = data_[pos_++];
        uint64_t bits = byte & 0x7f;
        // At shift 63 only one bit of a 64-bit value is left, so a payload above 1 would lose
        // bits.
        if (shift == 63 && bits > 1) {
            return std::unexpected(format_error("LEB128 number overflows 64 bits"));
        }
        result |= bits << shift;
        if ((byte & 0x80) == 0) {
            // A final zero byte after others adds nothing (0x80 0x00 for zero), so the encoding is
            // not the shortest.
            if (byte == 0 && shift > 0) {
                return std::unexpected(format_error("LEB128 number is not minimally encoded"));
            }
            return result;
        }
        // A continuation bit on the tenth byte would call for an eleventh.
        if (shift == 63) {
            return std::unexpected(format_error("LEB128 number overflows 64 bits"));
        }
    }
}

std::expected<int64_t, Error> ByteReader::sleb()
{
    uint64_t result = 0;
    int shift = 0;
    uint8_t byte = 0;
    size_t start = pos_;
    while (true) {
        if (pos_ >= data_.size()) {
            return std::unexpected(format_error("truncated LEB128 number"));
        }
        byte = data_[pos_++];
        uint64_t bits = byte & 0x7f;
        if (shift == 63) {
            // The last byte may only carry the sign: 0x00 or 0x7f.
            if ((byte & 0x80) != 0 || (bits != 0 && bits != 0x7f)) {
                return std::unexpected(format_error("LEB128 number overflows 64 bits"));
            }
        }
        result |= bits << shift;
        shift += 7;
        if ((byte & 0x80) == 0) {
            break;
        }
    }
    // Sign-extends from bit 6 of the last byte when the bytes read cover fewer than 64 bits.
    if (shift < 64 && (byte & 0x40) != 0) {
        result |= ~uint64_t {0} << shift;
    }
    size_t length = pos_ - start;
    auto value = static_cast<int64_t>(result);
    // Minimality is checked by measuring the decoded value: 0xff 0x7f decodes to -1, whose
    // shortest form is one byte, so it is rejected.
    if (length > 1 && sleb_size(value) != length) {
        return std::unexpected(format_error("LEB128 number is not minimally encoded"));
    }
    return value;
}

std::expected<uint8_t, Error> ByteReader::byte()
{
    if (pos_ >= data_.size()) {
        return std::unexpected(format_error("unexpected end of data"));
    }
    return data_[pos_++];
}

std::expected<std::span<const uint8_t>, Error> ByteReader::take(uint64_t count)
{
    // Comparing with remaining() adds nothing to pos_, so even a count near UINT64_MAX is
    // rejected.
    if (count > remaining()) {
        return std::unexpected(format_error("length exceeds the remaining data"));
    }
    auto out = data_.subspan(pos_, count);
    pos_ += count;
    return out;
}

std::expected<std::span<const uint8_t>, Error> ByteReader::length_prefixed()
{
    ORVO_TRY(length, uleb());
    return take(*length);
}

std::span<const uint8_t> ByteReader::rest()
{
    auto out = data_.subspan(pos_);
    pos_ = data_.size();
    return out;
}

bool valid_utf8(std::span<const uint8_t> s)
{
    size_t i = 0;
    while (i < s.size()) {
        // Most text is ASCII: pass it eight bytes at a time.
        while (i + 8 <= s.size()) {
            uint64_t word = 0;
            std::memcpy(&word, s.data() + i, sizeof word);
            if ((word & 0x8080808080808080ULL) != 0) {
                break;
            }
            i += 8;
        }
        if (i >= s.size()) {
            break;
        }
        uint8_t c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // n is the number of continuation bytes; lead bytes 0x80 to 0xbf and 0xf8 upward are
        // rejected.
        size_t n = 0;
        uint32_t cp = 0;
        if ((c & 0xe0) == 0xc0) {
            n = 1;
            cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            n = 2;
            cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte and its n continuation bytes end at index i + n, which must lie inside the
        // span.
        if (i + n >= s.size()) {
            return false;
        }
        for (size_t k = 1; k <= n; ++k) {
            if ((s[i + k] & 0xc0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (s[i + k] & 0x3f);
        }
        // Rejects overlong forms, code points past U+10FFFF and surrogates; 0xc0 0x80 decodes to 0
        // with n == 1 and fails.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10ffff
            || (cp >= 0xd800 && cp <= 0xdfff)) {
            return false;
        }
        i += n + 1;
    }
    return true;
}

} // namespace orvo::automerge::internal
