// Saving and loading the columnar document chunk. Loading rebuilds every change from the
// stored ops, because the chunk keeps no change hashes except the heads, and the rebuilt
// hashes must reproduce those heads.

#include "orvo/automerge/internal/byte_io.hpp"
#include "orvo/automerge/internal/doc_state.hpp"
#include "orvo/automerge/internal/op_columns.hpp"
#include "orvo/base/try.hpp"

#include <algorithm>
#include <numeric>

namespace orvo::automerge::internal {

namespace {

namespace spec {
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
        if (data.size() >= deflate_min_size) {
            data = deflate_raw(data);
            spec |= deflate_bit;
        }
    }
}

struct ChangeMeta {
    uint32_t actor = 0;
    uint64_t seq = 0;
    uint64_t max_op = 0;
    int64_t time = 0;
    std::optional<std::string> message;
    std::vector<uint64_t> deps;
    std::vector<uint8_t> extra;
};

template<typename T>
std::expected<T, Error> required(std::expected<std::optional<T>, Error> v, const char* what)
{
    LUME_TRY_VOID(v);
    if (!*v) {
        return std::unexpected(format_error(std::string("missing ") + what + " in document changes"));
    }
    return **v;
}

} // namespace

std::vector<uint8_t> save_document(const DocState& state)
{
    const ActorTable& actors = state.ops.actors;
    // Only actors that authored changes are written; they are sorted by their bytes.
    std::vector<uint32_t> used;
    std::vector<bool> seen(actors.size(), false);
    for (const auto& change : state.changes) {
        if (!seen[change.actor]) {
            seen[change.actor] = true;
            used.push_back(change.actor);
        }
    }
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
    for (size_t i = 0; i < state.changes.size(); ++i) {
        const Change& change = state.changes[i];
        actor_col.append(uint64_t {local[change.actor]});
        seq_col.append(static_cast<int64_t>(change.seq));
        uint64_t max_op = change.ops.empty() ? change.start_op - 1 : change.max_op();
        max_op_col.append(static_cast<int64_t>(max_op));
        previous_max = std::max(previous_max, max_op);
        time_col.append(change.time);
        message_col.append(change.message);
        deps_count.append(uint64_t {change.deps.size()});
        for (const auto& dep : change.deps) {
            // Most changes depend on the one before them; the index is looked up otherwise.
            bool previous = i > 0 && state.changes[i - 1].hash == dep;
            deps_index.append(static_cast<int64_t>(previous ? i - 1 : state.change_index.at(dep)));
        }
        extra_col.append(Bytes {change.extra});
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
    compress_columns(change_columns);
    compress_columns(op_columns);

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
        write_uleb(out, state.change_index.at(head));
    }
    return write_chunk(ChunkType::Document, out);
}

namespace {

// Decompresses the deflated columns into `storage` and returns columns without the bit.
std::expected<std::vector<RawColumn>, Error> inflate_columns(
    std::vector<RawColumn> columns, std::vector<std::vector<uint8_t>>& storage, size_t& budget)
{
    for (auto& column : columns) {
        if ((column.spec & deflate_bit) == 0) {
            continue;
        }
        LUME_TRY(inflated, inflate_raw(column.data, budget));
        budget -= inflated->size();
        storage.push_back(std::move(*inflated));
        column.data = storage.back();
        column.spec &= ~deflate_bit;
    }
    return columns;
}

std::expected<std::vector<ChangeMeta>, Error> read_change_meta(
    const std::vector<RawColumn>& columns, const std::vector<uint32_t>& actor_map, uint64_t max_rows)
{
    LUME_TRY(rows, RleDecoder<uint64_t>::count(column_data(columns, spec::actor), max_rows));
    RleDecoder<uint64_t> actor(column_data(columns, spec::actor));
    DeltaDecoder seq(column_data(columns, spec::seq));
    DeltaDecoder max_op(column_data(columns, spec::max_op));
    DeltaDecoder time(column_data(columns, spec::time));
    RleDecoder<std::string> message(column_data(columns, spec::message));
    RleDecoder<uint64_t> deps_count(column_data(columns, spec::deps_count));
    DeltaDecoder deps_index(column_data(columns, spec::deps_index));
    RleDecoder<uint64_t> extra_meta(column_data(columns, spec::extra_meta));
    ByteReader extra_raw(column_data(columns, spec::extra_raw));

    std::vector<ChangeMeta> out;
    out.reserve(*rows);
    for (uint64_t i = 0; i < *rows; ++i) {
        ChangeMeta meta;
        LUME_TRY(a, required(actor.next(), "actor"));
        if (*a >= actor_map.size()) {
            return std::unexpected(format_error("actor index out of range"));
        }
        meta.actor = actor_map[*a];
        auto s = required(seq.next(), "sequence number");
        LUME_TRY(m,
            s ? required(max_op.next(), "max op")
              : std::expected<int64_t, Error>(std::unexpected(s.error())));
        if (*s <= 0 || *m < 0) {
            return std::unexpected(format_error("change sequence number or max op out of range"));
        }
        meta.seq = static_cast<uint64_t>(*s);
        meta.max_op = static_cast<uint64_t>(*m);
        auto t = time.next();
        auto msg = t ? message.next()
                     : std::expected<std::optional<std::string>, Error>(std::unexpected(t.error()));
        LUME_TRY(n,
            msg ? deps_count.next()
                : std::expected<std::optional<uint64_t>, Error>(std::unexpected(msg.error())));
        meta.time = t->value_or(0);
        if (*msg && !(*msg)->empty()) {
            meta.message = std::move(**msg);
        }
        uint64_t dep_count = n->value_or(0);
        if (dep_count > i) {
            return std::unexpected(format_error("change has more dependencies than earlier changes"));
        }
        for (uint64_t d = 0; d < dep_count; ++d) {
            LUME_TRY(index, required(deps_index.next(), "dependency"));
            if (*index < 0 || static_cast<uint64_t>(*index) >= i) {
                return std::unexpected(format_error("change depends on a change that does not precede it"));
            }
            meta.deps.push_back(static_cast<uint64_t>(*index));
        }
        LUME_TRY(em, extra_meta.next());
        auto extra = extra_raw.take(em->value_or(0) >> 4);
        if (!extra) {
            return std::unexpected(format_error("extra change data exceeds its column"));
        }
        meta.extra.assign(extra->begin(), extra->end());
        out.push_back(std::move(meta));
    }
    return out;
}

} // namespace

std::expected<DocState, Error> load_document_chunk(std::span<const uint8_t> contents, uint64_t max_rows)
{
    ByteReader reader(contents);
    DocState state;
    LUME_TRY(actor_count, reader.uleb());
    if (*actor_count > reader.remaining()) {
        return std::unexpected(format_error("actor count exceeds the chunk"));
    }
    std::vector<uint32_t> actor_map;
    for (uint64_t i = 0; i < *actor_count; ++i) {
        LUME_TRY(actor, reader.length_prefixed());
        actor_map.push_back(state.ops.actors.intern(ActorId(actor->begin(), actor->end())));
    }
    LUME_TRY(head_count, reader.uleb());
    if (*head_count > reader.remaining() / 32) {
        return std::unexpected(format_error("head count exceeds the chunk"));
    }
    std::vector<ChangeHash> stored_heads(*head_count);
    for (auto& head : stored_heads) {
        auto bytes = reader.take(32);
        std::copy(bytes->begin(), bytes->end(), head.bytes.begin());
    }
    LUME_TRY(change_meta, read_column_meta(reader));
    LUME_TRY(op_meta, read_column_meta(reader));
    LUME_TRY(change_columns, slice_columns(*change_meta, reader));
    LUME_TRY(op_columns, slice_columns(*op_meta, reader));
    for (size_t i = 0; i < stored_heads.size() && !reader.done(); ++i) {
        LUME_TRY(index, reader.uleb());
    }
    if (!reader.done()) {
        return std::unexpected(format_error("leftover bytes after the document chunk's data"));
    }

    std::vector<std::vector<uint8_t>> storage;
    size_t budget = std::min<size_t>(size_t {256} << 20, 1100 * contents.size() + (1 << 20));
    LUME_TRY(changes_cols, inflate_columns(std::move(*change_columns), storage, budget));
    LUME_TRY(ops_cols, inflate_columns(std::move(*op_columns), storage, budget));
    LUME_TRY(metas, read_change_meta(*changes_cols, actor_map, max_rows));

    OpColumnsReader reader_ops(*ops_cols, OpLayout::Document, actor_map);
    LUME_TRY(rows, reader_ops.count_rows(max_rows));
    uint64_t succ_total = 0;
    for (uint64_t i = 0; i < *rows; ++i) {
        LUME_TRY(row, reader_ops.next());
        succ_total += row->succ.size();
        LUME_TRY(loaded, state.ops.load_op(row->id, std::move(row->op), std::move(row->succ)));
    }
    LUME_TRY(finished, state.ops.finish_load());

    // Work out each change's op range: it starts after the largest max op of its deps.
    std::vector<Change> changes(metas->size());
    uint64_t op_total = 0;
    for (size_t i = 0; i < metas->size(); ++i) {
        const ChangeMeta& meta = (*metas)[i];
        uint64_t start = 1;
        for (uint64_t d : meta.deps) {
            start = std::max(start, (*metas)[d].max_op + 1);
        }
        if (meta.max_op + 1 < start) {
            return std::unexpected(format_error("change max op is below its dependencies'"));
        }
        uint64_t count = meta.max_op + 1 - start;
        op_total += count;
        if (op_total > *rows + succ_total) {
            return std::unexpected(format_error("changes claim more operations than the document holds"));
        }
        Change& change = changes[i];
        change.actor = meta.actor;
        change.seq = meta.seq;
        change.start_op = start;
        change.time = meta.time;
        change.message = meta.message;
        change.extra = meta.extra;
        change.ops.resize(count);
    }
    // Changes of each actor by op range, to place every op in its change.
    std::vector<std::vector<size_t>> by_actor(state.ops.actors.size());
    for (size_t i = 0; i < changes.size(); ++i) {
        by_actor[changes[i].actor].push_back(i);
    }
    for (auto& list : by_actor) {
        for (size_t k = 1; k < list.size(); ++k) {
            const Change& before = changes[list[k - 1]];
            if (changes[list[k]].start_op < before.start_op + before.ops.size()) {
                return std::unexpected(format_error("changes of one actor overlap"));
            }
        }
    }
    std::vector<std::vector<bool>> filled(changes.size());
    for (size_t i = 0; i < changes.size(); ++i) {
        filled[i].assign(changes[i].ops.size(), false);
    }
    auto place = [&](const OpId& id, ChangeOp op) -> std::expected<void, Error> {
        if (id.actor >= by_actor.size()) {
            return std::unexpected(format_error("operation belongs to no change"));
        }
        const auto& list = by_actor[id.actor];
        auto it = std::upper_bound(list.begin(), list.end(), id.counter,
            [&](uint64_t counter, size_t c) { return counter < changes[c].start_op; });
        if (it == list.begin()) {
            return std::unexpected(format_error("operation belongs to no change"));
        }
        Change& change = changes[*(it - 1)];
        uint64_t offset = id.counter - change.start_op;
        if (offset >= change.ops.size()) {
            return std::unexpected(format_error("operation belongs to no change"));
        }
        auto& slot = filled[*(it - 1)];
        if (slot[offset]) {
            return std::unexpected(format_error("two operations share an id"));
        }
        slot[offset] = true;
        change.ops[offset] = std::move(op);
        return {};
    };

    // Walk the ops in document order, grouped by object and key (or element). Successors
    // that are not stored ops are deletions; they are rebuilt at the end of their group.
    std::unordered_map<OpId, std::vector<OpId>, OpIdHash> preds;
    OpId group_obj;
    Key group_key;
    auto flush_deletes = [&]() -> std::expected<void, Error> {
        for (auto& [id, pred] : preds) {
            ChangeOp del;
            del.obj = group_obj;
            del.key = group_key;
            del.action = Action::Del;
            del.pred = std::move(pred);
            std::sort(del.pred.begin(), del.pred.end(),
                [&](const OpId& a, const OpId& b) { return state.ops.actors.less(a, b); });
            auto placed = place(id, std::move(del));
            if (!placed) {
                return placed;
            }
        }
        preds.clear();
        return {};
    };
    bool first = true;
    for (const auto& obj_id : state.ops.sorted_objects()) {
        const ObjectState& obj = *state.ops.object(obj_id);
        auto walk = [&](const std::vector<uint32_t>& group, const Key& key) -> std::expected<void, Error> {
            if (!first) {
                auto flushed = flush_deletes();
                if (!flushed) {
                    return flushed;
                }
            }
            first = false;
            group_obj = obj_id;
            group_key = key;
            for (uint32_t index : group) {
                const StoredOp& stored = state.ops.at(index);
                ChangeOp op = stored.op;
                if (auto node = preds.extract(stored.id)) {
                    op.pred = std::move(node.mapped());
                    std::sort(op.pred.begin(), op.pred.end(),
                        [&](const OpId& a, const OpId& b) { return state.ops.actors.less(a, b); });
                }
                auto placed = place(stored.id, std::move(op));
                if (!placed) {
                    return placed;
                }
                for (const auto& s : stored.succ) {
                    preds[s].push_back(stored.id);
                }
            }
            return {};
        };
        for (const auto& [prop, group] : obj.props) {
            LUME_TRY(walked, walk(group, Key {false, prop, {}}));
        }
        for (const auto& element : obj.elems) {
            LUME_TRY(walked, walk(element.ops, Key {true, {}, element.id}));
        }
    }
    LUME_TRY(flushed, flush_deletes());
    for (size_t i = 0; i < changes.size(); ++i) {
        if (std::find(filled[i].begin(), filled[i].end(), false) != filled[i].end()) {
            return std::unexpected(format_error("a change of the document is missing operations"));
        }
    }

    state.changes.reserve(changes.size());
    state.change_index.reserve(changes.size());
    for (size_t i = 0; i < changes.size(); ++i) {
        Change& change = changes[i];
        for (uint64_t d : (*metas)[i].deps) {
            change.deps.push_back(changes[d].hash);
        }
        std::sort(change.deps.begin(), change.deps.end());
        uint64_t expected_seq = change.actor < state.last_seq.size() ? state.last_seq[change.actor] + 1 : 1;
        if (change.seq != expected_seq) {
            return std::unexpected(format_error("change sequence numbers of an actor are not consecutive"));
        }
        encode_change(change, state.ops.actors);
        if (state.change_index.contains(change.hash)) {
            return std::unexpected(format_error("document holds the same change twice"));
        }
        state.record(std::move(change));
    }
    std::sort(stored_heads.begin(), stored_heads.end());
    if (stored_heads != state.heads) {
        return std::unexpected(format_error("document heads do not match its changes"));
    }
    return state;
}

} // namespace orvo::automerge::internal
