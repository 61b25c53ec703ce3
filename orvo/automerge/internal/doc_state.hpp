#pragma once

#include "orvo/automerge/internal/change.hpp"
#include "orvo/automerge/internal/change_index.hpp"
#include "orvo/automerge/internal/op_set.hpp"

#include <expected>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace orvo::automerge::internal {

struct ChangeHashHasher {
    size_t operator()(const ChangeHash& h) const noexcept
    {
        size_t v = 0;
        for (size_t i = 0; i < sizeof v; ++i) {
            v = (v << 8) | h.bytes[i];
        }
        return v;
    }
};

// Everything a document holds: the op set, the change history and the open transaction.
struct DocState {
    OpSet ops;
    std::vector<Change> changes; // in causal order
    ChangeIndex change_index;
    std::vector<ChangeHash> heads; // sorted
    std::vector<uint64_t> last_seq; // by actor index
    uint64_t max_op = 0;
    ActorId actor;

    // The open transaction's ops, applied to `ops` already; op i has id (pending_start + i).
    std::vector<ChangeOp> pending;
    uint64_t pending_start = 0;
    uint32_t pending_actor = 0;

    // Adds a change whose ops are already in `ops`; false (and nothing added) when the
    // history holds a change with its hash already.
    bool record(Change change);
    // Applies changes in causal order; fails when a dependency is missing or an op does not fit.
    [[nodiscard]] std::expected<void, Error> apply_changes(std::vector<Change> incoming);
    [[nodiscard]] std::expected<void, Error> apply_change(Change change);
    void rollback_pending();
};

// Decodes a sequence of chunks. Change chunks, and the changes of document chunks, become
// `incoming`, with actors interned into `state`. When `state` has no history yet, the first
// document chunk is loaded into it directly instead.
[[nodiscard]] std::expected<void, Error> read_chunks(
    std::span<const uint8_t> data, DocState& state, std::vector<Change>& incoming);
// Parses a sequence of chunks into a fresh state.
[[nodiscard]] std::expected<DocState, Error> load_chunks(std::span<const uint8_t> data);
// Parses one document chunk's contents into a fresh state.
[[nodiscard]] std::expected<DocState, Error> load_document_chunk(
    std::span<const uint8_t> contents, uint64_t max_rows);
[[nodiscard]] std::vector<uint8_t> save_document(const DocState& state);

} // namespace orvo::automerge::internal
