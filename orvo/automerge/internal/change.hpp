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
    std::vector<ChangeOp> ops;
    std::vector<uint8_t> bytes; // the change chunk, as hashed

    [[nodiscard]] uint64_t max_op() const { return start_op + ops.size() - 1; }
};

// Encodes the change chunk in the canonical form and sets `bytes` and `hash`.
void encode_change(Change& change, const ActorTable& actors);

// Decodes the contents of a change chunk (already decompressed); actors it names are added
// to `actors`. `max_rows` bounds the number of operations.
[[nodiscard]] std::expected<Change, Error> decode_change(
    std::span<const uint8_t> contents, ActorTable& actors, uint64_t max_rows);

// The operation limit for input of `input_size` bytes: generous for real documents, and it
// keeps a few crafted bytes from claiming billions of rows.
[[nodiscard]] uint64_t row_limit(size_t input_size);

} // namespace orvo::automerge::internal
