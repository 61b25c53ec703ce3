#pragma once

#include "orvo/automerge/internal/byte_io.hpp"
#include "orvo/automerge/internal/columns.hpp"
#include "orvo/automerge/internal/op.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

namespace orvo::automerge::internal {

struct RawColumn {
    uint32_t spec = 0;
    std::span<const uint8_t> data;
};

// Reads a column metadata block (count, then spec and length pairs) and slices the column
// data that follows it out of `reader`. Specs must ascend.
[[nodiscard]] std::expected<std::vector<std::pair<uint32_t, uint64_t>>, Error> read_column_meta(
    ByteReader& reader);
[[nodiscard]] std::expected<std::vector<RawColumn>, Error> slice_columns(
    const std::vector<std::pair<uint32_t, uint64_t>>& meta, ByteReader& reader);
// The data of the column with `spec`, empty when absent.
[[nodiscard]] std::span<const uint8_t> column_data(const std::vector<RawColumn>& columns, uint32_t spec);
// Writes the metadata block for the non-empty columns, then their data, in spec order.
void write_columns(std::vector<uint8_t>& meta_out, std::vector<uint8_t>& data_out,
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& columns);

// One operation row. `ids` is the pred list of a change op or the succ list of a document op;
// `id` is only set for document ops.
struct OpRow {
    OpId id;
    ChangeOp op;
    std::vector<OpId> succ;
};

enum class OpLayout { Change, Document };

// Decodes operation rows; chunk-local actor indices are translated through `actor_map`.
class OpColumnsReader {
public:
    OpColumnsReader(const std::vector<RawColumn>& columns, OpLayout layout, std::vector<uint32_t> actor_map);
    // The number of rows, bounded by `limit`.
    [[nodiscard]] std::expected<uint64_t, Error> count_rows(uint64_t limit) const;
    [[nodiscard]] std::expected<OpRow, Error> next();

private:
    std::expected<std::optional<uint32_t>, Error> actor(RleDecoder<uint64_t>& decoder);

    const std::vector<RawColumn>& columns_;
    OpLayout layout_;
    std::vector<uint32_t> actor_map_;
    RleDecoder<uint64_t> obj_actor_, obj_ctr_, key_actor_, id_actor_, action_, group_, group_actor_;
    DeltaDecoder key_ctr_, id_ctr_, group_ctr_;
    RleDecoder<std::string> key_str_, mark_name_;
    BooleanDecoder insert_, expand_;
    ValueDecoder value_;
};

// Encodes operation rows; `actor_index` maps a document actor index to the chunk's index.
class OpColumnsWriter {
public:
    OpColumnsWriter(OpLayout layout, std::vector<uint32_t> actor_index);
    // `ids` are the op's predecessors in a change and its successors in a document (op.pred
    // is not read).
    void append(const OpId& id, const ChangeOp& op, std::span<const OpId> ids);
    [[nodiscard]] std::vector<std::pair<uint32_t, std::vector<uint8_t>>> finish();
    // Writes what write_columns() would write for finish()'s columns, without taking the
    // buffers, then clears the writer for the next rows (with the same layout).
    void finish_into(std::vector<uint8_t>& meta_out, std::vector<uint8_t>& data_out);

    // The actor mapping, to set again before writing rows that use another one.
    [[nodiscard]] std::vector<uint32_t>& actor_index() { return actor_index_; }

private:
    // Calls f(spec, bytes) for every column, in ascending spec order, after ending its runs.
    template<typename F> void each_column(F&& f);
    void clear();

    OpLayout layout_;
    std::vector<uint32_t> actor_index_;
    RleEncoder<uint64_t> obj_actor_, obj_ctr_, key_actor_, id_actor_, action_, group_, group_actor_;
    DeltaEncoder key_ctr_, id_ctr_, group_ctr_;
    RleEncoder<std::string> key_str_, mark_name_;
    BooleanEncoder insert_, expand_;
    bool any_expand_ = false;
    ValueEncoder value_;
};

} // namespace orvo::automerge::internal
