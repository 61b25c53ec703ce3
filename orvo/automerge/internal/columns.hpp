/*
 * Run-length, delta and boolean column codecs and the value metadata/raw pair. RleEncoder is a
 * state machine: a run of repeats becomes a positive count and one value, a literal run of
 * differing values becomes a negative count and those values, and nulls become 0 and their count.
 * DeltaEncoder feeds it the differences between successive values, and BooleanEncoder writes
 * alternating run lengths starting with false. The decoders mirror these one entry per next()
 * call, and their static count() walks a column to bound its rows first. An encoder is reused
 * through flush(), which ends the open run, and clear(), which starts a new column.
 */
#pragma once

// Column encodings of the Automerge binary format: run-length, delta and boolean encodings
// and the value metadata/raw pair. The encoders produce the canonical bytes that change
// hashes are computed over, so their run-splitting rules must not change.

#include "orvo/automerge/internal/byte_io.hpp"
#include "orvo/automerge/model/value.hpp"
#include "orvo/base/try.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvo::automerge::internal {

namespace column_type {
inline constexpr uint32_t group = 0;
inline constexpr uint32_t actor = 1;
inline constexpr uint32_t integer = 2;
inline constexpr uint32_t delta = 3;
inline constexpr uint32_t boolean = 4;
inline constexpr uint32_t string = 5;
inline constexpr uint32_t value_meta = 6;
inline constexpr uint32_t value_raw = 7;
} // namespace column_type

// Column types use only values 0 to 7, so bit value 8 in a spec's low nibble is free to mark a
// column as compressed.
inline constexpr uint32_t deflate_bit = 8;

// The column id sits above the four type bits, so column_spec(2, column_type::delta) is 0x23.
constexpr uint32_t column_spec(uint32_t id, uint32_t type)
{
    return (id << 4) | type;
}

// Reads one value of T from the column bytes; writes one value of T.
template<typename T> struct ColumnValue;

template<> struct ColumnValue<uint64_t> {
    static std::expected<uint64_t, Error> read(ByteReader& r) { return r.uleb(); }
    static void write(std::vector<uint8_t>& out, uint64_t v) { write_uleb(out, v); }
};

template<> struct ColumnValue<int64_t> {
    static std::expected<int64_t, Error> read(ByteReader& r) { return r.sleb(); }
    static void write(std::vector<uint8_t>& out, int64_t v) { write_sleb(out, v); }
};

// Strings are length-prefixed bytes, checked to be UTF-8 when read.
template<> struct ColumnValue<std::string> {
    static std::expected<std::string, Error> read(ByteReader& r)
    {
        ORVO_TRY(bytes, r.length_prefixed());
        if (!valid_utf8(*bytes)) {
            return std::unexpected(format_error("string column holds invalid UTF-8"));
        }
        return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    }
    static void write(std::vector<uint8_t>& out, const std::string& v)
    {
        write_length_prefixed(out, as_bytes(v));
    }
};

// last_ is the newest value not yet written. In LiteralRun the earlier values are already encoded
// in literal_, so a repeat of last_ can still leave the literal and start a run.
template<typename T> class RleEncoder {
public:
    // Long runs are the common case and take the inline path; the rest is out of line.
    void append(const T& value)
    {
        // A repeat inside a run only counts up; every other case goes through append_other.
        if (state_ == State::Run && last_ == value) {
            ++count_;
            return;
        }
        append_other(value);
    }

    void append_null()
    {
        if (state_ == State::NullRun || state_ == State::InitialNullRun) {
            ++count_;
            return;
        }
        append_null_other();
    }

    // Example: appending 5, 5, 5, 7, 8 and then a null writes 3 5 as a run, -2 7 8 as a literal
    // and 0 1 as a null run. The counts are slebs except the number of nulls, which is a uleb.
    [[gnu::noinline]] void append_other(const T& value)
    {
        switch (state_) {
        case State::Empty:
            state_ = State::LoneVal;
            last_ = value;
            break;
        case State::InitialNullRun:
        case State::NullRun:
            flush_null_run();
            state_ = State::LoneVal;
            last_ = value;
            break;
        case State::LoneVal:
            // Two equal values in a row start a run of 2 rather than a literal.
            if (last_ == value) {
                state_ = State::Run;
                count_ = 2;
            } else {
                literal_.clear();
                ColumnValue<T>::write(literal_, last_);
                literal_count_ = 1;
                last_ = value;
                state_ = State::LiteralRun;
            }
            break;
        case State::Run:
            if (last_ == value) {
                ++count_;
            } else {
                flush_run();
                state_ = State::LoneVal;
                last_ = value;
            }
            break;
        case State::LiteralRun:
            // A repeat ends the literal before last_: the literal is written without it, and last_
            // opens a run of 2.
            if (last_ == value) {
                flush_literal();
                state_ = State::Run;
                count_ = 2;
            } else {
                ColumnValue<T>::write(literal_, last_);
                ++literal_count_;
                last_ = value;
            }
            break;
        }
    }

    [[gnu::noinline]] void append_null_other()
    {
        switch (state_) {
        case State::Empty:
            // Leading nulls get their own state because flush drops them; a value that follows
            // does write them, through flush_null_run.
            state_ = State::InitialNullRun;
            count_ = 1;
            break;
        case State::InitialNullRun:
        case State::NullRun:
            ++count_;
            break;
        case State::LoneVal:
            flush_lone();
            state_ = State::NullRun;
            count_ = 1;
            break;
        case State::Run:
            flush_run();
            state_ = State::NullRun;
            count_ = 1;
            break;
        case State::LiteralRun:
            // A null ends the literal, so last_ joins it before it is written.
            ColumnValue<T>::write(literal_, last_);
            ++literal_count_;
            flush_literal();
            state_ = State::NullRun;
            count_ = 1;
            break;
        }
    }

    void append(const std::optional<T>& value)
    {
        if (value) {
            append(*value);
        } else {
            append_null();
        }
    }

    // A column that only ever held nulls encodes as no bytes at all.
    std::vector<uint8_t> finish()
    {
        flush();
        return std::move(out_);
    }

    // Ends the open run and gives the bytes so far, which stay the encoder's own; clear()
    // then starts a new column in the same buffers.
    std::vector<uint8_t>& flush()
    {
        // Leaves state_ Empty but keeps out_, so later appends continue the same bytes until
        // clear().
        switch (state_) {
        case State::Empty:
        case State::InitialNullRun:
            break;
        case State::NullRun:
            flush_null_run();
            break;
        case State::LoneVal:
            flush_lone();
            break;
        case State::Run:
            flush_run();
            break;
        case State::LiteralRun:
            ColumnValue<T>::write(literal_, last_);
            ++literal_count_;
            flush_literal();
            break;
        }
        state_ = State::Empty;
        return out_;
    }

    void clear()
    {
        state_ = State::Empty;
        count_ = 0;
        literal_.clear();
        literal_count_ = 0;
        out_.clear();
    }

private:
    enum class State { Empty, InitialNullRun, NullRun, LoneVal, Run, LiteralRun };

    void flush_null_run()
    {
        // A null run is a 0 count followed by the number of nulls as a uleb.
        write_sleb(out_, 0);
        write_uleb(out_, count_);
    }
    void flush_run()
    {
        // A run is its positive count, then the value once.
        write_sleb(out_, static_cast<int64_t>(count_));
        ColumnValue<T>::write(out_, last_);
    }
    // A literal run of the one value held.
    void flush_lone()
    {
        write_sleb(out_, -1);
        ColumnValue<T>::write(out_, last_);
    }
    void flush_literal()
    {
        // A literal run is its length negated, then each value in order.
        write_sleb(out_, -static_cast<int64_t>(literal_count_));
        write_bytes(out_, literal_);
        literal_.clear();
        literal_count_ = 0;
    }

    State state_ = State::Empty;
    T last_ {};
    // The length of the open run or null run.
    uint64_t count_ = 0;
    // The values of the open literal run but the last (which is last_), already encoded.
    std::vector<uint8_t> literal_;
    uint64_t literal_count_ = 0;
    std::vector<uint8_t> out_;
};

class DeltaEncoder {
public:
    void append(int64_t value)
    {
        // The difference is taken in unsigned arithmetic, so it wraps rather than overflows: 10,
        // 12, 11 store 10, 2, -1. A null leaves absolute_ as it is, so 10, null, 12 store 10,
        // null, 2.
        rle_.append(static_cast<int64_t>(static_cast<uint64_t>(value) - static_cast<uint64_t>(absolute_)));
        absolute_ = value;
    }
    void append_null() { rle_.append_null(); }
    void append(const std::optional<int64_t>& value)
    {
        if (value) {
            append(*value);
        } else {
            append_null();
        }
    }
    std::vector<uint8_t> finish() { return rle_.finish(); }
    std::vector<uint8_t>& flush() { return rle_.flush(); }
    void clear()
    {
        rle_.clear();
        absolute_ = 0;
    }

private:
    RleEncoder<int64_t> rle_;
    int64_t absolute_ = 0;
};

class BooleanEncoder {
public:
    void append(bool value)
    {
        // last_ starts false, so the first count is of falses: true, true, false writes 0, 2, 1.
        if (value == last_) {
            ++count_;
        } else {
            write_uleb(out_, count_);
            last_ = value;
            count_ = 1;
        }
    }
    std::vector<uint8_t> finish()
    {
        flush();
        return std::move(out_);
    }
    std::vector<uint8_t>& flush()
    {
        // The closing run has no change of value to write it, so it is written here; an empty
        // column writes nothing.
        if (count_ > 0) {
            write_uleb(out_, count_);
        }
        count_ = 0;
        return out_;
    }
    void clear()
    {
        last_ = false;
        count_ = 0;
        out_.clear();
    }

private:
    bool last_ = false;
    uint64_t count_ = 0;
    std::vector<uint8_t> out_;
};

// Value metadata (type code and length) and the raw value bytes, written side by side.
class ValueEncoder {
public:
    void append(const ScalarValue& value);
    // The same as append(Bytes {...}), without building the value.
    void append_bytes(std::span<const uint8_t> bytes);
    std::vector<uint8_t> finish_meta() { return meta_.finish(); }
    std::vector<uint8_t> finish_raw() { return std::move(raw_); }
    std::vector<uint8_t>& flush_meta() { return meta_.flush(); }
    std::vector<uint8_t>& raw() { return raw_; }
    void clear()
    {
        meta_.clear();
        raw_.clear();
    }

private:
    // Metadata is run-length encoded, so successive values of one type and length collapse into a
    // single run.
    RleEncoder<uint64_t> meta_;
    std::vector<uint8_t> raw_;
};

// Decoders yield std::nullopt for a null entry and also once the column is exhausted, so a
// column that was left out because it only held nulls reads as all nulls.
template<typename T> class RleDecoder {
public:
    RleDecoder() = default;
    explicit RleDecoder(std::span<const uint8_t> data)
        : reader_(data)
    { }

    std::expected<std::optional<T>, Error> next()
    {
        // Loops so that runs of zero entries are skipped.
        while (remaining_ == 0) {
            if (reader_.done()) {
                return std::optional<T> {};
            }
            ORVO_TRY(count, reader_.sleb());
            if (*count > 0) {
                ORVO_TRY(value, ColumnValue<T>::read(reader_));
                last_ = std::move(*value);
                remaining_ = static_cast<uint64_t>(*count);
                mode_ = Mode::Run;
            } else if (*count < 0) {
                // -INT64_MIN does not fit in int64_t, so that count is taken as 2^63 directly.
                remaining_ = *count == INT64_MIN ? uint64_t {1} << 63 : static_cast<uint64_t>(-*count);
                mode_ = Mode::Literal;
            } else {
                ORVO_TRY(nulls, reader_.uleb());
                remaining_ = *nulls;
                mode_ = Mode::Null;
            }
        }
        --remaining_;
        switch (mode_) {
        case Mode::Run:
            return std::optional<T>(last_);
        case Mode::Null:
            return std::optional<T> {};
        case Mode::Literal:
            break;
        }
        // Literal values are read one at a time, as next() asks for them.
        ORVO_TRY(value, ColumnValue<T>::read(reader_));
        return std::optional<T>(std::move(*value));
    }

    // Counts the entries without keeping them; fails once the count passes `limit`, so a
    // short column cannot claim an absurd number of rows.
    static std::expected<uint64_t, Error> count(std::span<const uint8_t> data, uint64_t limit)
    {
        ByteReader reader(data);
        uint64_t total = 0;
        while (!reader.done()) {
            ORVO_TRY(count, reader.sleb());
            uint64_t n = 0;
            if (*count > 0) {
                // A run's value is read only to find where the next run begins.
                ORVO_TRY_VOID(ColumnValue<T>::read(reader));
                n = static_cast<uint64_t>(*count);
            } else if (*count < 0) {
                if (*count == INT64_MIN) {
                    return std::unexpected(format_error("column run length out of range"));
                }
                n = static_cast<uint64_t>(-*count);
                // Each value takes at least one byte, so a literal longer than the bytes left is
                // rejected before any of it is read.
                if (n > reader.remaining()) {
                    return std::unexpected(format_error("column literal run exceeds the column data"));
                }
                for (uint64_t i = 0; i < n; ++i) {
                    ORVO_TRY_VOID(ColumnValue<T>::read(reader));
                }
            } else {
                ORVO_TRY(nulls, reader.uleb());
                n = *nulls;
            }
            // n > limit is tested first so that limit - n cannot wrap.
            if (n > limit || total > limit - n) {
                return std::unexpected(format_error("column holds more entries than the document allows"));
            }
            total += n;
        }
        return total;
    }

private:
    enum class Mode { Run, Literal, Null };
    // A default decoder reads an empty column and so yields only nulls.
    ByteReader reader_ {std::span<const uint8_t> {}};
    uint64_t remaining_ = 0;
    Mode mode_ = Mode::Null;
    T last_ {};
};

class DeltaDecoder {
public:
    DeltaDecoder() = default;
    explicit DeltaDecoder(std::span<const uint8_t> data)
        : rle_(data)
    { }
    std::expected<std::optional<int64_t>, Error> next()
    {
        ORVO_TRY(delta, rle_.next());
        if (!*delta) {
            return std::optional<int64_t> {};
        }
        int64_t value = 0;
        // The running sum is checked, so deltas that would leave the int64_t range give an error.
        if (__builtin_add_overflow(absolute_, **delta, &value)) {
            return std::unexpected(format_error("delta column overflows"));
        }
        absolute_ = value;
        return std::optional<int64_t>(value);
    }

private:
    RleDecoder<int64_t> rle_;
    int64_t absolute_ = 0;
};

class BooleanDecoder {
public:
    BooleanDecoder() = default;
    explicit BooleanDecoder(std::span<const uint8_t> data)
        : reader_(data)
    { }
    // Yields false once the column is exhausted.
    std::expected<bool, Error> next()
    {
        while (remaining_ == 0) {
            if (reader_.done()) {
                return false;
            }
            ORVO_TRY(count, reader_.uleb());
            // current_ starts true, so the first count, after the toggle, is of falses, matching
            // BooleanEncoder.
            current_ = !current_;
            remaining_ = *count;
        }
        --remaining_;
        return current_;
    }
    static std::expected<uint64_t, Error> count(std::span<const uint8_t> data, uint64_t limit);

private:
    ByteReader reader_ {std::span<const uint8_t> {}};
    uint64_t remaining_ = 0;
    bool current_ = true;
};

class ValueDecoder {
public:
    ValueDecoder() = default;
    ValueDecoder(std::span<const uint8_t> meta, std::span<const uint8_t> raw)
        : meta_(meta)
        , raw_(raw)
    { }
    std::expected<ScalarValue, Error> next();

private:
    RleDecoder<uint64_t> meta_;
    // Raw bytes are consumed in the order the metadata entries give their lengths.
    ByteReader raw_ {std::span<const uint8_t> {}};
};

[[nodiscard]] std::expected<ScalarValue, Error> decode_scalar(uint64_t meta, std::span<const uint8_t> raw);

} // namespace orvo::automerge::internal
