/*
 * Turns a Change into the bytes of a change chunk and back. encode_change lists the actors the ops
 * mention besides the author and sorts them by their bytes. It fills the column writer's table
 * from global actor number to local index, with the author at 0 and the rest from 1, appends the
 * ops, then writes the header, the columns and the extra bytes; write_chunk wraps them and sets
 * the hash. decode_change reads the same fields in the same order, checks their ranges, interns
 * each actor into the shared table and decodes at most max_rows ops.
 */
#include "orvo/automerge/internal/change.hpp"

#include "orvo/automerge/internal/byte_io.hpp"
#include "orvo/automerge/internal/op_columns.hpp"
#include "orvo/base/try.hpp"

#include <algorithm>

namespace orvo::automerge::internal {

// Grows by 256 rows per input byte on top of 4096, capped at 2^22. For example, 1000 bytes allow
// 260096 rows, and from 16368 bytes on the cap of 4194304 applies.
uint64_t row_limit(size_t input_size)
{
    constexpr uint64_t hard_limit = uint64_t {1} << 22;
    uint64_t scaled = 4096 + uint64_t {256} * input_size;
    return std::min(hard_limit, scaled);
}

namespace {

// Buffers that encoding a change reuses: a history of thousands of one-op changes is
// encoded change by change on every load, and would otherwise allocate them all anew.
struct ChangeScratch {
    OpColumnsWriter writer {OpLayout::Change, {}};
    std::vector<uint32_t> others;
    std::vector<uint8_t> contents;
    std::vector<uint8_t> column_data;
};

} // namespace

void encode_change(Change& change, const ActorTable& actors, std::span<const ChangeOpRef> ops)
{
    // Kept per thread and reused, so its buffers keep their capacity from one change to the next.
    thread_local ChangeScratch scratch;
    // The author comes first, then every other actor the ops mention, in byte order.
    std::vector<uint32_t>& others = scratch.others;
    others.clear();
    // Ids with counter 0 and ids of the author add no entry, since the author always takes local
    // index 0.
    auto note = [&](const OpId& id) {
        if (id.counter != 0 && id.actor != change.actor) {
            others.push_back(id.actor);
        }
    };
    for (const auto& [op, pred] : ops) {
        note(op->obj);
        if (op->key.is_elem) {
            note(op->key.elem);
        }
        for (const auto& p : pred) {
            note(p);
        }
    }
    // Indexed by global actor number and resized only when the table's size changed, so entries
    // for actors this change does not name keep what earlier calls left.
    std::vector<uint32_t>& local = scratch.writer.actor_index();
    if (!others.empty()) {
        // Sorting by actor bytes puts repeated indices side by side, which unique needs. Example:
        // ops naming three other actors whose bytes start 0x03, 0x01, 0x03 leave two others, with
        // local indices 1 for the 0x01 actor and 2 for the 0x03 actor.
        std::sort(
            others.begin(), others.end(), [&](uint32_t a, uint32_t b) { return actors[a] < actors[b]; });
        others.erase(std::unique(others.begin(), others.end()), others.end());
    }
    if (local.size() != actors.size()) {
        local.assign(actors.size(), 0);
    }
    local[change.actor] = 0;
    for (size_t i = 0; i < others.size(); ++i) {
        local[others[i]] = static_cast<uint32_t>(i + 1);
    }

    for (const auto& [op, pred] : ops) {
        scratch.writer.append({}, *op, pred);
    }

    // The field order here must match the reads in decode_change.
    std::vector<uint8_t>& out = scratch.contents;
    out.clear();
    write_uleb(out, change.deps.size());
    for (const auto& dep : change.deps) {
        write_bytes(out, dep.bytes);
    }
    write_length_prefixed(out, actors[change.actor]);
    write_uleb(out, change.seq);
    write_uleb(out, change.start_op);
    write_sleb(out, change.time);
    // A missing message is written as an empty string, and decode_change turns an empty one back
    // into no message.
    write_length_prefixed(out, as_bytes(change.message.value_or("")));
    write_uleb(out, others.size());
    for (uint32_t a : others) {
        write_length_prefixed(out, actors[a]);
    }
    std::vector<uint8_t>& data = scratch.column_data;
    data.clear();
    // Column metadata goes into out and the column bytes into data, so the metadata precedes the
    // bytes; decode_change reads them in that order, with read_column_meta and then slice_columns.
    scratch.writer.finish_into(out, data);
    write_bytes(out, data);
    write_bytes(out, change.extra);

    change.bytes = write_chunk(ChunkType::Change, out, change.hash);
    change.op_count = ops.size();
}

void encode_change(Change& change, const ActorTable& actors)
{
    // Reused per thread; each ref borrows an op of change.ops and that op's own pred.
    thread_local std::vector<ChangeOpRef> refs;
    refs.clear();
    for (const auto& op : change.ops) {
        refs.push_back({&op, op.pred});
    }
    encode_change(change, actors, refs);
}

std::expected<Change, Error> decode_change(
    std::span<const uint8_t> contents, ActorTable& actors, uint64_t max_rows)
{
    ByteReader reader(contents);
    Change change;
    ORVO_TRY(dep_count, reader.uleb());
    // Each dependency takes 32 bytes, so a count that cannot fit is rejected here, and every
    // take(32) in the loop then succeeds.
    if (*dep_count > reader.remaining() / 32) {
        return std::unexpected(format_error("dependency count exceeds the chunk"));
    }
    for (uint64_t i = 0; i < *dep_count; ++i) {
        auto bytes = reader.take(32);
        ChangeHash hash;
        std::copy(bytes->begin(), bytes->end(), hash.bytes.begin());
        change.deps.push_back(hash);
    }
    ORVO_TRY(actor, reader.length_prefixed());
    auto seq = reader.uleb();
    // Each read runs only if the one before succeeded, and otherwise carries that earlier error.
    // ORVO_TRY below therefore returns the first failure, and all three hold values after it.
    auto start_op = seq ? reader.uleb() : seq;
    ORVO_TRY(
        time, start_op ? reader.sleb() : std::expected<int64_t, Error>(std::unexpected(start_op.error())));
    if (*start_op == 0 || *start_op > (uint64_t {1} << 53)) {
        return std::unexpected(format_error("change start operation out of range"));
    }
    if (*seq == 0) {
        return std::unexpected(format_error("change sequence number out of range"));
    }
    ORVO_TRY(message, reader.length_prefixed());
    if (!valid_utf8(*message)) {
        return std::unexpected(format_error("change message is not valid UTF-8"));
    }
    ORVO_TRY(other_count, reader.uleb());
    // Every actor takes at least its length byte, so a larger count cannot fit.
    if (*other_count > reader.remaining()) {
        return std::unexpected(format_error("actor count exceeds the chunk"));
    }
    std::vector<uint32_t> actor_map;
    // The author goes first so that local index 0 maps to it, as in encode_change; the others
    // follow in chunk order.
    actor_map.push_back(actors.intern(ActorId(actor->begin(), actor->end())));
    for (uint64_t i = 0; i < *other_count; ++i) {
        ORVO_TRY(other, reader.length_prefixed());
        actor_map.push_back(actors.intern(ActorId(other->begin(), other->end())));
    }
    ORVO_TRY(meta, read_column_meta(reader));
    ORVO_TRY(columns, slice_columns(*meta, reader));
    auto extra = reader.rest();

    change.actor = actor_map[0];
    change.seq = *seq;
    change.start_op = *start_op;
    change.time = *time;
    if (!message->empty()) {
        change.message = std::string(reinterpret_cast<const char*>(message->data()), message->size());
    }
    change.extra.assign(extra.begin(), extra.end());

    OpColumnsReader ops(*columns, OpLayout::Change, std::move(actor_map));
    // max_rows bounds the count before reserve, so a few input bytes cannot ask for a huge
    // allocation.
    ORVO_TRY(rows, ops.count_rows(max_rows));
    change.ops.reserve(*rows);
    for (uint64_t i = 0; i < *rows; ++i) {
        ORVO_TRY(row, ops.next());
        change.ops.push_back(std::move(row->op));
    }
    change.op_count = change.ops.size();
    // encode_change writes deps in stored order, so a chunk whose deps were not sorted re-encodes
    // with them in a different order.
    if (!std::is_sorted(change.deps.begin(), change.deps.end())) {
        std::sort(change.deps.begin(), change.deps.end());
    }
    return change;
}

} // namespace orvo::automerge::internal
