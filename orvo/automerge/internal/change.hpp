#pragma once

#include "orvo/automerge/internal/chunk.hpp"
#include "orvo/automerge/internal/op.hpp"

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvo::automerge::internal {

// One change of the history. Op i has the id (start_op + i, actor).
struct Change {
    ChangeHash hash;
    uint32_t actor = 0;
    uint64_t seq = 0;
    uint64_t start_op = 1;
    int64_t time = 0;
    std::optional<std::string> message;
    std::vector<ChangeHash> deps; // sorted
    std::vector<uint8_t> extra;
    // The ops until the change is applied and recorded; the history keeps only their count
    // (the op set holds the ops themselves, and `bytes` the change as it was made).
    std::vector<ChangeOp> ops;
    uint64_t op_count = 0;
    std::vector<uint8_t> bytes; // the change chunk, as hashed

    [[nodiscard]] uint64_t max_op() const { return start_op + op_count - 1; }
};

// An op for encode_change(): the op and its predecessors, which op->pred need not hold.
struct ChangeOpRef {
    const ChangeOp* op = nullptr;
    std::span<const OpId> pred;
};

// Encodes the change chunk of `ops` in the canonical form and sets `bytes`, `hash` and
// `op_count`; change.ops is not read.
void encode_change(Change& change, const ActorTable& actors, std::span<const ChangeOpRef> ops);
// The same for the change's own ops.
void encode_change(Change& change, const ActorTable& actors);

// Decodes the contents of a change chunk (already decompressed); actors it names are added
// to `actors`. `max_rows` bounds the number of operations.
[[nodiscard]] std::expected<Change, Error> decode_change(
    std::span<const uint8_t> contents, ActorTable& actors, uint64_t max_rows);

// The operation limit for input of `input_size` bytes: generous for real documents, and it
// keeps a few crafted bytes from claiming billions of rows.
[[nodiscard]] uint64_t row_limit(size_t input_size);

} // namespace orvo::automerge::internal
