// Saving and loading the columnar document chunk. Loading rebuilds every change from the
// stored ops, because the chunk keeps no change hashes except the heads, and the rebuilt
// hashes must reproduce those heads.

#include "orvo/automerge/internal/byte_io.hpp"
#include "orvo/automerge/internal/doc_state.hpp"
#include "orvo/automerge/internal/op_columns.hpp"
#include "orvo/base/try.hpp"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace orvo::automerge::internal {

namespace {

namespace spec {
// Column ids pair a column number with an encoding. seq, max op, time and the dependency indices
// are delta coded; deps_count and deps_index share number 4, and the extra data uses a meta and a
// raw column under number 5.
constexpr uint32_t actor = column_spec(0, column_type::actor);
constexpr uint32_t seq = column_spec(0, column_type::delta);
constexpr uint32_t max_op = column_spec(1, column_type::delta);
constexpr uint32_t time = column_spec(2, column_type::delta);
constexpr uint32_t message = column_spec(3, column_type::string);
constexpr uint32_t deps_count = column_spec(4, column_type::group);
constexpr uint32_t deps_index = column_spec(4, column_type::delta);
constexpr uint32_t extra_meta = column_spec(5, column_type::value_meta);
constexpr uint32_t extra_raw = column_spec(5, column_type::value_raw);
} // namespace spec

void compress_columns(std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& columns)
{
    for (auto& [spec, data] : columns) {
        // Only columns of at least deflate_min_size bytes are deflated, and their spec gets
        // deflate_bit so the loader knows to inflate them.
        if (data.size() >= deflate_min_size) {
            data = deflate_raw(data);
            spec |= deflate_bit;
        }
    }
}

// One change's metadata as read from the change columns, with actor already mapped into the
// state's actor table.
struct ChangeMeta {
    uint32_t actor = 0;
    uint64_t seq = 0;
    // This is the change's largest op counter; together with the dependencies' max ops, it fixes
    // the change's op range.
    uint64_t max_op = 0;
    int64_t time = 0;
    std::optional<std::string> message;
    // The change's dependencies are ChangeMetas::deps[deps_begin, deps_end).
    size_t deps_begin = 0;
    size_t deps_end = 0;
    std::vector<uint8_t> extra;
};

// The changes' metadata, with the indices of every change's dependencies side by side.
struct ChangeMetas {
    std::vector<ChangeMeta> changes;
    std::vector<uint64_t> deps;

    [[nodiscard]] std::span<const uint64_t> deps_of(const ChangeMeta& meta) const
    {
        return std::span(deps).subspan(meta.deps_begin, meta.deps_end - meta.deps_begin);
    }
};

// Compares two change hashes a word at a time.
bool same_hash(const ChangeHash& a, const ChangeHash& b)
{
    // Each hash is read as four 8-byte words. The hashes are equal only when every word's XOR is
    // zero.
    uint64_t x[4];
    uint64_t y[4];
    std::memcpy(x, a.bytes.data(), sizeof x);
    std::memcpy(y, b.bytes.data(), sizeof y);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) == 0;
}

template<typename T>
std::expected<T, Error> required(std::expected<std::optional<T>, Error> v, const char* what)
{
    ORVO_TRY_VOID(v);
    // A decoding error is passed on as it is; only an absent value becomes a "missing ..." error
    // naming what.
    if (!*v) {
        return std::unexpected(format_error(std::string("missing ") + what + " in document changes"));
    }
    return **v;
}

} // namespace

std::vector<uint8_t> save_document(const DocState& state)
{
    const ActorTable& actors = state.ops.actors;
    // Only actors that authored changes are written (those with a last sequence number);
    // they are sorted by their bytes.
    std::vector<uint32_t> used;
    // Example: last_seq {3, 0, 5} writes actors 0 and 2 and leaves actor 1 out.
    for (size_t a = 0; a < state.last_seq.size(); ++a) {
        if (state.last_seq[a] != 0) {
            used.push_back(static_cast<uint32_t>(a));
        }
    }
    // An actor's local index is its place in byte order. The actor column and the op columns write
    // these local indices.
    std::sort(used.begin(), used.end(), [&](uint32_t a, uint32_t b) { return actors[a] < actors[b]; });
    std::vector<uint32_t> local(actors.size(), 0);
    for (size_t i = 0; i < used.size(); ++i) {
        local[used[i]] = static_cast<uint32_t>(i);
    }

    RleEncoder<uint64_t> actor_col, deps_count;
    DeltaEncoder seq_col, max_op_col, time_col, deps_index;
    RleEncoder<std::string> message_col;
    ValueEncoder extra_col;
    uint64_t previous_max = 0;
    // Changes are written in history order, so each dependency is an earlier row. This is the rule
    // read_change_meta enforces.
    for (size_t i = 0; i < state.changes.size(); ++i) {
        const Change& change = state.changes[i];
        // Every change keeps its dependencies in an allocation of its own; asking for those
        // of a later change now hides the wait for memory behind the encoding.
        if (constexpr size_t ahead = 8; i + ahead < state.changes.size()) {
            __builtin_prefetch(state.changes[i + ahead].deps.data());
        }
        actor_col.append(uint64_t {local[change.actor]});
        seq_col.append(static_cast<int64_t>(change.seq));
        uint64_t max_op = change.max_op();
        max_op_col.append(static_cast<int64_t>(max_op));
        previous_max = std::max(previous_max, max_op);
        time_col.append(change.time);
        message_col.append(change.message);
        deps_count.append(uint64_t {change.deps.size()});
        for (const auto& dep : change.deps) {
            // Most changes depend on the one before them; the index is looked up otherwise.
            bool previous = i > 0 && same_hash(state.changes[i - 1].hash, dep);
            // change_index.at gives the dependency's position in state.changes, which is the row
            // index the loader reads back.
            deps_index.append(static_cast<int64_t>(previous ? i - 1 : state.change_index.at(dep)));
        }
        extra_col.append_bytes(change.extra);
    }
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> change_columns;
    change_columns.emplace_back(spec::actor, actor_col.finish());
    change_columns.emplace_back(spec::seq, seq_col.finish());
    change_columns.emplace_back(spec::max_op, max_op_col.finish());
    change_columns.emplace_back(spec::time, time_col.finish());
    change_columns.emplace_back(spec::message, message_col.finish());
    change_columns.emplace_back(spec::deps_count, deps_count.finish());
    change_columns.emplace_back(spec::deps_index, deps_index.finish());
    change_columns.emplace_back(spec::extra_meta, extra_col.finish_meta());
    change_columns.emplace_back(spec::extra_raw, extra_col.finish_raw());

    // Ops go object by object in sorted order: first each property's group, then each element's
    // group, each op with its successors. The loader walks the same order.
    OpColumnsWriter writer(OpLayout::Document, local);
    for (const auto& obj_id : state.ops.sorted_objects()) {
        const ObjectState& obj = *state.ops.object(obj_id);
        auto write_group = [&](const std::vector<uint32_t>& group) {
            for (uint32_t index : group) {
                const StoredOp& stored = state.ops.at(index);
                writer.append(stored.id, stored.op, stored.succ);
            }
        };
        for (const auto& [key, group] : obj.props) {
            write_group(group);
        }
        for (const auto& element : obj.elems) {
            write_group(element.ops);
        }
    }
    auto op_columns = writer.finish();
    // Compression runs after encoding, so the flag ends up in the spec that write_columns records.
    compress_columns(change_columns);
    compress_columns(op_columns);

    // Layout: actor count and actors, head count and 32-byte heads, both column metadata blocks,
    // both column data blocks, then each head's change index.
    std::vector<uint8_t> out;
    write_uleb(out, used.size());
    for (uint32_t a : used) {
        write_length_prefixed(out, actors[a]);
    }
    write_uleb(out, state.heads.size());
    for (const auto& head : state.heads) {
        write_bytes(out, head.bytes);
    }
    std::vector<uint8_t> change_data, op_data;
    write_columns(out, change_data, change_columns);
    write_columns(out, op_data, op_columns);
    write_bytes(out, change_data);
    write_bytes(out, op_data);
    for (const auto& head : state.heads) {
        // Each head's position in the history follows the column data.
        write_uleb(out, state.change_index.at(head));
    }
    return write_chunk(ChunkType::Document, out);
}

namespace {

// Decompresses the deflated columns into `storage` and returns columns without the bit.
std::expected<std::vector<RawColumn>, Error> inflate_columns(
    std::vector<RawColumn> columns, std::vector<std::vector<uint8_t>>& storage, size_t& budget)
{
    // The budget is shared by every column of both groups, so it bounds the total inflated size.
    // storage owns the bytes that column.data then points to.
    for (auto& column : columns) {
        if ((column.spec & deflate_bit) == 0) {
            continue;
        }
        ORVO_TRY(inflated, inflate_raw(column.data, budget));
        budget -= inflated->size();
        storage.push_back(std::move(*inflated));
        column.data = storage.back();
        column.spec &= ~deflate_bit;
    }
    return columns;
}

std::expected<ChangeMetas, Error> read_change_meta(
    const std::vector<RawColumn>& columns, const std::vector<uint32_t>& actor_map, uint64_t max_rows)
{
    // The actor column fixes the row count, up to max_rows, and the other columns are read in step
    // with it.
    ORVO_TRY(rows, RleDecoder<uint64_t>::count(column_data(columns, spec::actor), max_rows));
    RleDecoder<uint64_t> actor(column_data(columns, spec::actor));
    DeltaDecoder seq(column_data(columns, spec::seq));
    DeltaDecoder max_op(column_data(columns, spec::max_op));
    DeltaDecoder time(column_data(columns, spec::time));
    RleDecoder<std::string> message(column_data(columns, spec::message));
    RleDecoder<uint64_t> deps_count(column_data(columns, spec::deps_count));
    DeltaDecoder deps_index(column_data(columns, spec::deps_index));
    RleDecoder<uint64_t> extra_meta(column_data(columns, spec::extra_meta));
    ByteReader extra_raw(column_data(columns, spec::extra_raw));

    ChangeMetas out;
    out.changes.reserve(*rows);
    out.deps.reserve(*rows);
    for (uint64_t i = 0; i < *rows; ++i) {
        ChangeMeta meta;
        ORVO_TRY(a, required(actor.next(), "actor"));
        if (*a >= actor_map.size()) {
            return std::unexpected(format_error("actor index out of range"));
        }
        meta.actor = actor_map[*a];
        // seq, max op, time, message and deps_count are read as a chain: an error in one is
        // carried into the next, so one ORVO_TRY reports the first error, and the earlier results
        // are valid after it.
        auto s = required(seq.next(), "sequence number");
        ORVO_TRY(m,
            s ? required(max_op.next(), "max op")
              : std::expected<int64_t, Error>(std::unexpected(s.error())));
        // seq must be at least 1 and max op not negative before both become unsigned.
        if (*s <= 0 || *m < 0) {
            return std::unexpected(format_error("change sequence number or max op out of range"));
        }
        meta.seq = static_cast<uint64_t>(*s);
        meta.max_op = static_cast<uint64_t>(*m);
        auto t = time.next();
        auto msg = t ? message.next()
                     : std::expected<std::optional<std::string>, Error>(std::unexpected(t.error()));
        ORVO_TRY(n,
            msg ? deps_count.next()
                : std::expected<std::optional<uint64_t>, Error>(std::unexpected(msg.error())));
        // Absent time and deps count read as 0, and an empty message counts as none.
        meta.time = t->value_or(0);
        if (*msg && !(*msg)->empty()) {
            meta.message = std::move(**msg);
        }
        uint64_t dep_count = n->value_or(0);
        // Change i can only depend on rows 0 to i-1, so it has at most i dependencies; the first
        // change has none. This also bounds the loop below.
        if (dep_count > i) {
            return std::unexpected(format_error("change has more dependencies than earlier changes"));
        }
        meta.deps_begin = out.deps.size();
        for (uint64_t d = 0; d < dep_count; ++d) {
            ORVO_TRY(index, required(deps_index.next(), "dependency"));
            if (*index < 0 || static_cast<uint64_t>(*index) >= i) {
                return std::unexpected(format_error("change depends on a change that does not precede it"));
            }
            out.deps.push_back(static_cast<uint64_t>(*index));
        }
        meta.deps_end = out.deps.size();
        ORVO_TRY(em, extra_meta.next());
        // The number of raw bytes is the meta value with its low four bits dropped.
        auto extra = extra_raw.take(em->value_or(0) >> 4);
        if (!extra) {
            return std::unexpected(format_error("extra change data exceeds its column"));
        }
        meta.extra.assign(extra->begin(), extra->end());
        out.changes.push_back(std::move(meta));
    }
    return out;
}

} // namespace

std::expected<DocState, Error> load_document_chunk(std::span<const uint8_t> contents, uint64_t max_rows)
{
    ByteReader reader(contents);
    DocState state;
    ORVO_TRY(actor_count, reader.uleb());
    // Each actor takes at least one byte, so a larger count cannot fit. The check stops the loop
    // before it reads far.
    if (*actor_count > reader.remaining()) {
        return std::unexpected(format_error("actor count exceeds the chunk"));
    }
    std::vector<uint32_t> actor_map;
    for (uint64_t i = 0; i < *actor_count; ++i) {
        ORVO_TRY(actor, reader.length_prefixed());
        // actor_map turns the chunk's actor index into the state's interned index.
        actor_map.push_back(state.ops.actors.intern(ActorId(actor->begin(), actor->end())));
    }
    ORVO_TRY(head_count, reader.uleb());
    // Heads are 32 bytes each. Dividing instead of multiplying avoids overflow, and it guarantees
    // that take(32) below cannot run short.
    if (*head_count > reader.remaining() / 32) {
        return std::unexpected(format_error("head count exceeds the chunk"));
    }
    std::vector<ChangeHash> stored_heads(*head_count);
    for (auto& head : stored_heads) {
        auto bytes = reader.take(32);
        std::copy(bytes->begin(), bytes->end(), head.bytes.begin());
    }
    ORVO_TRY(change_meta, read_column_meta(reader));
    ORVO_TRY(op_meta, read_column_meta(reader));
    ORVO_TRY(change_columns, slice_columns(*change_meta, reader));
    ORVO_TRY(op_columns, slice_columns(*op_meta, reader));
    // The stored head indices are read past but not used; the heads are checked at the end against
    // the rebuilt hashes.
    for (size_t i = 0; i < stored_heads.size() && !reader.done(); ++i) {
        ORVO_TRY(index, reader.uleb());
    }
    if (!reader.done()) {
        return std::unexpected(format_error("leftover bytes after the document chunk's data"));
    }

    std::vector<std::vector<uint8_t>> storage;
    // This is the same limit as in read_chunks, measured on this chunk's contents.
    size_t budget = std::min<size_t>(size_t {256} << 20, 1100 * contents.size() + (1 << 20));
    ORVO_TRY(changes_cols, inflate_columns(std::move(*change_columns), storage, budget));
    ORVO_TRY(ops_cols, inflate_columns(std::move(*op_columns), storage, budget));
    ORVO_TRY(metas, read_change_meta(*changes_cols, actor_map, max_rows));

    OpColumnsReader reader_ops(*ops_cols, OpLayout::Document, actor_map);
    ORVO_TRY(rows, reader_ops.count_rows(max_rows));
    // Room to grow as well: the first changes made after loading a large document would
    // otherwise move every op it holds. Room that is never used is never touched.
    state.ops.reserve(*rows + *rows / 2);
    // Each successor that names no stored op becomes a deletion slot, so rows + succ_total bounds
    // how many op slots the changes may claim.
    uint64_t succ_total = 0;
    OpSet::LoadHint hint;
    for (uint64_t i = 0; i < *rows; ++i) {
        ORVO_TRY(row, reader_ops.next());
        succ_total += row->succ.size();
        ORVO_TRY(loaded, state.ops.load_op(row->id, std::move(row->op), std::move(row->succ), hint));
    }
    ORVO_TRY(finished, state.ops.finish_load());

    // Work out each change's op range: it starts after the largest max op of its deps. The
    // ops of all changes are numbered side by side: change i's are the slots from
    // slot_start[i] on.
    const std::vector<ChangeMeta>& meta_list = metas->changes;
    std::vector<Change> changes;
    changes.reserve(meta_list.size() + meta_list.size() / 2); // room to grow, as for the ops
    changes.resize(meta_list.size());
    std::vector<size_t> slot_start(changes.size() + 1, 0);
    for (size_t i = 0; i < meta_list.size(); ++i) {
        ChangeMeta& meta = metas->changes[i];
        // Example: dependencies with max ops 5 and 9 give start 10, and a max op of 12 then gives
        // count 3 (counters 10 to 12). A change with no dependencies starts at 1.
        uint64_t start = 1;
        for (uint64_t d : metas->deps_of(meta)) {
            start = std::max(start, meta_list[d].max_op + 1);
        }
        // A max op of start - 1 means no ops, and anything lower is refused.
        if (meta.max_op + 1 < start) {
            return std::unexpected(format_error("change max op is below its dependencies'"));
        }
        uint64_t count = meta.max_op + 1 - start;
        // This is written as a subtraction so that adding up the counts cannot overflow.
        if (count > *rows + succ_total - slot_start[i]) {
            return std::unexpected(format_error("changes claim more operations than the document holds"));
        }
        slot_start[i + 1] = slot_start[i] + count;
        Change& change = changes[i];
        change.actor = meta.actor;
        change.seq = meta.seq;
        change.start_op = start;
        change.time = meta.time;
        change.message = std::move(meta.message);
        change.extra = std::move(meta.extra);
        change.op_count = count;
    }
    // Changes of each actor by op range, to find every op's change: by binary search over
    // their start ops, or, where an actor's changes leave few gaps between their counters,
    // straight from a table by counter.
    constexpr uint32_t none = UINT32_MAX;
    struct ActorChanges {
        std::vector<std::pair<uint64_t, uint32_t>> starts; // (start op, change)
        uint64_t first = 0; // the counter of by_counter[0]
        std::vector<uint32_t> by_counter; // change, or none
    };
    std::vector<ActorChanges> by_actor(state.ops.actors.size());
    // starts is filled in history order. The overlap check below forces each actor's start ops to
    // ascend, which the binary search in slot_of needs.
    for (size_t i = 0; i < changes.size(); ++i) {
        by_actor[changes[i].actor].starts.emplace_back(changes[i].start_op, static_cast<uint32_t>(i));
    }
    for (auto& actor : by_actor) {
        const auto& list = actor.starts;
        uint64_t ops = list.empty() ? 0 : changes[list[0].second].op_count;
        for (size_t k = 1; k < list.size(); ++k) {
            const Change& before = changes[list[k - 1].second];
            if (list[k].first < before.start_op + before.op_count) {
                return std::unexpected(format_error("changes of one actor overlap"));
            }
            ops += changes[list[k].second].op_count;
        }
        if (ops == 0) {
            continue;
        }
        const Change& last = changes[list.back().second];
        uint64_t span = last.start_op + last.op_count - list.front().first;
        // Example: changes covering counters 1 to 10 and 100 to 109 hold 20 ops over a span of
        // 109. That is above 2 * 20 + 64 = 104, so this actor uses the binary search.
        if (span <= 2 * ops + 64) {
            actor.first = list.front().first;
            actor.by_counter.assign(span, none);
            for (const auto& [start, c] : list) {
                std::fill_n(actor.by_counter.begin() + static_cast<std::ptrdiff_t>(start - actor.first),
                    changes[c].op_count, c);
            }
        }
    }
    // The change is found by the table, or by the last start op not above the counter, and its
    // range is then checked. Ids in gaps or of actors with no changes are errors.
    auto slot_of = [&](const OpId& id) -> std::expected<size_t, Error> {
        if (id.actor < by_actor.size()) {
            const ActorChanges& actor = by_actor[id.actor];
            uint32_t c = none;
            if (!actor.by_counter.empty()) {
                if (id.counter >= actor.first && id.counter - actor.first < actor.by_counter.size()) {
                    c = actor.by_counter[id.counter - actor.first];
                }
            } else {
                const auto& list = actor.starts;
                auto it = std::upper_bound(list.begin(), list.end(), id.counter,
                    [](uint64_t counter, const std::pair<uint64_t, uint32_t>& e) {
                        return counter < e.first;
                    });
                if (it != list.begin()) {
                    c = (it - 1)->second;
                }
            }
            // The unsigned difference also rejects counters past the change's last op.
            if (c != none && id.counter - changes[c].start_op < changes[c].op_count) {
                return slot_start[c] + (id.counter - changes[c].start_op);
            }
        }
        return std::unexpected(format_error("operation belongs to no change"));
    };

    // Walk the ops in document order, grouped by object and key (or element), and put each
    // in its slot. A successor that is no stored op is a deletion, of the same group as all
    // its predecessors; every op's predecessors are the ops of its group that name it.
    struct Slot {
        uint32_t stored = none; // index in the op set, or none for a deletion
        uint32_t group = none; // none while the slot is empty
    };
    struct Group {
        OpId obj;
        const std::string* prop = nullptr; // nullptr for a sequence element
        OpId elem;
    };
    // There is one slot per op counter claimed by the changes, stored or deleted.
    std::vector<Slot> slots(slot_start.back());
    std::vector<Group> groups;
    std::vector<std::pair<size_t, OpId>> pred_of; // (slot, predecessor)
    pred_of.reserve(succ_total);
    auto duplicate = [] { return std::unexpected(format_error("two operations share an id")); };
    for (const auto& obj_id : state.ops.sorted_objects()) {
        const ObjectState& obj = *state.ops.object(obj_id);
        auto walk = [&](const std::vector<uint32_t>& group) -> std::expected<void, Error> {
            // g is the group pushed just before this walk.
            auto g = static_cast<uint32_t>(groups.size() - 1);
            for (uint32_t index : group) {
                const StoredOp& stored = state.ops.at(index);
                ORVO_TRY(at, slot_of(stored.id));
                Slot& slot = slots[*at];
                // A slot marked as a successor by this same group may still become a stored op,
                // meaning the successor is a live op. Any other second claim is an error.
                if (slot.stored != none || (slot.group != none && slot.group != g)) {
                    return duplicate();
                }
                slot = {index, g};
                for (const auto& s : stored.succ) {
                    ORVO_TRY(succ_at, slot_of(s));
                    Slot& succ = slots[*succ_at];
                    // Several ops of one group may name the same successor, but a successor
                    // already stored, or marked by another group, is refused.
                    if (succ.stored != none || (succ.group != none && succ.group != g)) {
                        return duplicate();
                    }
                    succ.group = g;
                    // stored.id becomes one of the predecessors of the successor's slot.
                    pred_of.emplace_back(*succ_at, stored.id);
                }
            }
            return {};
        };
        for (const auto& [prop, group] : obj.props) {
            groups.push_back({obj_id, &prop, {}});
            ORVO_TRY(walked, walk(group));
        }
        for (const auto& element : obj.elems) {
            groups.push_back({obj_id, nullptr, element.id});
            ORVO_TRY(walked, walk(element.ops));
        }
    }
    // The deletions, built from their groups.
    std::vector<ChangeOp> deletions;
    std::vector<uint32_t> deletion_of(slots.size(), none);
    for (size_t i = 0; i < slots.size(); ++i) {
        // Every slot claimed by a change must have been reached as an op or as a successor.
        if (slots[i].group == none) {
            return std::unexpected(format_error("a change of the document is missing operations"));
        }
        if (slots[i].stored == none) {
            const Group& group = groups[slots[i].group];
            ChangeOp del;
            del.obj = group.obj;
            // A deletion targets its group's key: the property name, or the element id for a
            // sequence.
            del.key = group.prop != nullptr ? Key {false, *group.prop, {}} : Key {true, {}, group.elem};
            del.action = Action::Del;
            deletion_of[i] = static_cast<uint32_t>(deletions.size());
            deletions.push_back(std::move(del));
        }
    }
    // Every slot's predecessors side by side, in Lamport order.
    std::vector<size_t> pred_start(slots.size() + 1, 0);
    for (const auto& entry : pred_of) {
        ++pred_start[entry.first + 1];
    }
    std::partial_sum(pred_start.begin(), pred_start.end(), pred_start.begin());
    std::vector<OpId> preds(pred_of.size());
    {
        std::vector<size_t> next(pred_start.begin(), pred_start.end() - 1);
        for (const auto& [slot, id] : pred_of) {
            preds[next[slot]++] = id;
        }
    }
    // Only slots with two or more predecessors need sorting.
    for (size_t i = 0; i < slots.size(); ++i) {
        if (pred_start[i + 1] - pred_start[i] > 1) {
            std::sort(preds.begin() + static_cast<std::ptrdiff_t>(pred_start[i]),
                preds.begin() + static_cast<std::ptrdiff_t>(pred_start[i + 1]),
                [&](const OpId& a, const OpId& b) { return state.ops.actors.less(a, b); });
        }
    }

    // Encode every change in place, in order, so that its dependencies' hashes are known;
    // then index them all. The heads are the changes no other change depends on.
    state.change_index.reserve(changes.size());
    // last_seq is rebuilt from the loaded changes, and each actor's sequence numbers must run 1,
    // 2, 3 and so on in history order.
    state.last_seq.assign(state.ops.actors.size(), 0);
    std::vector<bool> depended_on(changes.size(), false);
    std::vector<ChangeOpRef> refs;
    for (size_t i = 0; i < changes.size(); ++i) {
        Change& change = changes[i];
        auto deps = metas->deps_of(meta_list[i]);
        change.deps.reserve(deps.size());
        // Dependencies are earlier rows, already encoded, so their hashes are known here.
        for (uint64_t d : deps) {
            change.deps.push_back(changes[d].hash);
            depended_on[d] = true;
        }
        std::sort(change.deps.begin(), change.deps.end());
        if (change.seq != state.last_seq[change.actor] + 1) {
            return std::unexpected(format_error("change sequence numbers of an actor are not consecutive"));
        }
        state.last_seq[change.actor] = change.seq;
        // The ops lie in document order, not in change order: ask for those of later changes
        // ahead, first the ops, then the text their values hold.
        if (constexpr size_t ahead = 8; i + ahead < changes.size()) {
            for (size_t slot = slot_start[i + ahead]; slot < slot_start[i + ahead + 1]; ++slot) {
                if (slots[slot].stored != none) {
                    __builtin_prefetch(&state.ops.at(slots[slot].stored).op.value);
                }
            }
        }
        if (constexpr size_t ahead = 4; i + ahead < changes.size()) {
            for (size_t slot = slot_start[i + ahead]; slot < slot_start[i + ahead + 1]; ++slot) {
                if (slots[slot].stored == none) {
                    continue;
                }
                if (const auto* text = std::get_if<std::string>(&state.ops.at(slots[slot].stored).op.value)) {
                    __builtin_prefetch(text->data());
                }
            }
        }
        refs.clear();
        // Each slot in the change's range gives its stored op or its built deletion, plus that
        // slot's predecessors.
        for (size_t slot = slot_start[i]; slot < slot_start[i + 1]; ++slot) {
            const ChangeOp* op = slots[slot].stored != none ? &state.ops.at(slots[slot].stored).op
                                                            : &deletions[deletion_of[slot]];
            refs.push_back(
                {op, std::span(preds).subspan(pred_start[slot], pred_start[slot + 1] - pred_start[slot])});
        }
        // encode_change fills in the change's hash, which later changes read as a dependency.
        encode_change(change, state.ops.actors, refs);
        if (change.op_count != 0) {
            state.max_op = std::max(state.max_op, change.max_op());
        }
    }
    for (size_t i = 0; i < changes.size(); ++i) {
        if (constexpr size_t ahead = 32; i + ahead < changes.size()) {
            state.change_index.prefetch(changes[i + ahead].hash);
        }
        // Two changes encoding to the same hash are refused.
        if (!state.change_index.insert(changes[i].hash, i)) {
            return std::unexpected(format_error("document holds the same change twice"));
        }
    }
    // Changes that no other change depends on are the heads.
    for (size_t i = 0; i < changes.size(); ++i) {
        if (!depended_on[i]) {
            state.heads.push_back(changes[i].hash);
        }
    }
    std::sort(state.heads.begin(), state.heads.end());
    state.changes = std::move(changes);
    // If the rebuilt heads differ from the stored ones, the rebuilt changes do not hash to the
    // ones the document was saved with.
    std::sort(stored_heads.begin(), stored_heads.end());
    if (stored_heads != state.heads) {
        return std::unexpected(format_error("document heads do not match its changes"));
    }
    return state;
}

} // namespace orvo::automerge::internal
