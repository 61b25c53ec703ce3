/*
 * Converts operations to and from a columnar form, where each field of an operation lives in its
 * own column and a row is rebuilt by reading one value from each column in turn. read_column_meta
 * and slice_columns parse a metadata block and cut the column bytes that follow it.
 * OpColumnsReader decodes rows from those slices. OpColumnsWriter encodes rows and emits them
 * through finish or finish_into. The Change and Document layouts differ in two ways: only document
 * rows carry their own id, and the id list is stored under a different group id in each layout.
 */
#include "orvo/automerge/internal/op_columns.hpp"

#include "orvo/base/try.hpp"

#include <algorithm>

namespace orvo::automerge::internal {

namespace {

namespace spec {
// Column ids 0 to 5, 9 and 10 are shared by both layouts; the id-2 pair is only read or written
// for Document rows.
constexpr uint32_t obj_actor = column_spec(0, column_type::actor);
constexpr uint32_t obj_ctr = column_spec(0, column_type::integer);
constexpr uint32_t key_actor = column_spec(1, column_type::actor);
constexpr uint32_t key_ctr = column_spec(1, column_type::delta);
constexpr uint32_t key_str = column_spec(1, column_type::string);
constexpr uint32_t id_actor = column_spec(2, column_type::actor);
constexpr uint32_t id_ctr = column_spec(2, column_type::delta);
constexpr uint32_t insert = column_spec(3, column_type::boolean);
constexpr uint32_t action = column_spec(4, column_type::integer);
constexpr uint32_t value_meta = column_spec(5, column_type::value_meta);
constexpr uint32_t value_raw = column_spec(5, column_type::value_raw);
constexpr uint32_t expand = column_spec(9, column_type::boolean);
constexpr uint32_t mark_name = column_spec(10, column_type::string);
} // namespace spec

// The id list is a predecessor list under id 7 in a change and a successor list under id 8 in a
// document.
constexpr uint32_t group_id(OpLayout layout)
{
    return layout == OpLayout::Change ? 7 : 8;
}

} // namespace

std::expected<std::vector<std::pair<uint32_t, uint64_t>>, Error> read_column_meta(ByteReader& reader)
{
    ORVO_TRY(count, reader.uleb());
    // Each spec and length pair takes at least two bytes, so a count above half the remaining
    // bytes cannot fit. The check runs before reserve, so a bogus count cannot trigger a huge
    // allocation.
    if (*count > reader.remaining() / 2) {
        return std::unexpected(format_error("column count exceeds the chunk"));
    }
    std::vector<std::pair<uint32_t, uint64_t>> meta;
    meta.reserve(*count);
    for (uint64_t i = 0; i < *count; ++i) {
        ORVO_TRY(spec, reader.uleb());
        ORVO_TRY(length, reader.uleb());
        if (*spec > UINT32_MAX) {
            return std::unexpected(format_error("column specification out of range"));
        }
        auto normal = static_cast<uint32_t>(*spec) & ~deflate_bit;
        // Specs are compared with the deflate bit masked off and must rise strictly, so a repeated
        // spec is rejected as well as a descending one.
        if (!meta.empty() && (meta.back().first & ~deflate_bit) >= normal) {
            return std::unexpected(format_error("columns are not in ascending order"));
        }
        meta.emplace_back(static_cast<uint32_t>(*spec), *length);
    }
    return meta;
}

std::expected<std::vector<RawColumn>, Error> slice_columns(
    const std::vector<std::pair<uint32_t, uint64_t>>& meta, ByteReader& reader)
{
    std::vector<RawColumn> columns;
    columns.reserve(meta.size());
    for (const auto& [spec, length] : meta) {
        // Columns are cut one after another in metadata order. The spans are views, so the bytes
        // they view must outlive the returned columns.
        auto data = reader.take(length);
        if (!data) {
            return std::unexpected(format_error("column data exceeds the chunk"));
        }
        columns.push_back({spec, *data});
    }
    return columns;
}

std::span<const uint8_t> column_data(const std::vector<RawColumn>& columns, uint32_t spec)
{
    // The match is exact, including the deflate bit, so a compressed column never matches one of
    // the spec constants here.
    for (const auto& column : columns) {
        if (column.spec == spec) {
            return column.data;
        }
    }
    return {};
}

void write_columns(std::vector<uint8_t>& meta_out, std::vector<uint8_t>& data_out,
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& columns)
{
    // Empty columns are dropped and the rest are sorted with the deflate bit masked, so the output
    // passes read_column_meta's order check unless two columns share a masked spec.
    std::erase_if(columns, [](const auto& c) { return c.second.empty(); });
    std::sort(columns.begin(), columns.end(),
        [](const auto& a, const auto& b) { return (a.first & ~deflate_bit) < (b.first & ~deflate_bit); });
    write_uleb(meta_out, columns.size());
    for (const auto& [spec, data] : columns) {
        write_uleb(meta_out, spec);
        write_uleb(meta_out, data.size());
    }
    for (const auto& [spec, data] : columns) {
        write_bytes(data_out, data);
    }
}

// columns_ is kept by reference, so the vector must outlive the reader. The group decoders pick id
// 7 or 8 from the layout.
OpColumnsReader::OpColumnsReader(
    const std::vector<RawColumn>& columns, OpLayout layout, std::vector<uint32_t> actor_map)
    : columns_(columns)
    , layout_(layout)
    , actor_map_(std::move(actor_map))
    , obj_actor_(column_data(columns, spec::obj_actor))
    , obj_ctr_(column_data(columns, spec::obj_ctr))
    , key_actor_(column_data(columns, spec::key_actor))
    , id_actor_(column_data(columns, spec::id_actor))
    , action_(column_data(columns, spec::action))
    , group_(column_data(columns, column_spec(group_id(layout), column_type::group)))
    , group_actor_(column_data(columns, column_spec(group_id(layout), column_type::actor)))
    , key_ctr_(column_data(columns, spec::key_ctr))
    , id_ctr_(column_data(columns, spec::id_ctr))
    , group_ctr_(column_data(columns, column_spec(group_id(layout), column_type::delta)))
    , key_str_(column_data(columns, spec::key_str))
    , mark_name_(column_data(columns, spec::mark_name))
    , insert_(column_data(columns, spec::insert))
    , expand_(column_data(columns, spec::expand))
    , value_(column_data(columns, spec::value_meta), column_data(columns, spec::value_raw))
{ }

std::expected<uint64_t, Error> OpColumnsReader::count_rows(uint64_t limit) const
{
    uint64_t rows = 0;
    for (const auto& column : columns_) {
        // The reader only counts uncompressed data, so a column with the deflate bit set fails the
        // whole count.
        if ((column.spec & deflate_bit) != 0) {
            return std::unexpected(format_error("compressed column where none is allowed"));
        }
        // The id is taken from the bits above bit 3 and the type from the low three bits.
        uint32_t id = column.spec >> 4;
        uint32_t type = column.spec & 7;
        // The group's actor and delta columns hold one entry per listed id, not one per row, so
        // their length says nothing about the row count.
        if (id == group_id(layout_) && type != column_type::group) {
            continue; // counted by the group column
        }
        bool known = id <= 5 || id == group_id(layout_) || id == 9 || id == 10;
        // Unknown column ids are ignored. A change stores no op ids, so its id-2 columns are
        // skipped too.
        if (!known || (layout_ == OpLayout::Change && id == 2)) {
            continue;
        }
        std::expected<uint64_t, Error> count = 0;
        switch (type) {
        case column_type::actor:
        case column_type::integer:
        case column_type::group:
        case column_type::value_meta:
            count = RleDecoder<uint64_t>::count(column.data, limit);
            break;
        case column_type::delta:
            count = RleDecoder<int64_t>::count(column.data, limit);
            break;
        case column_type::string:
            count = RleDecoder<std::string>::count(column.data, limit);
            break;
        case column_type::boolean:
            count = BooleanDecoder::count(column.data, limit);
            break;
        // Other types, such as the raw value bytes, have no per-row entries to count.
        default:
            continue;
        }
        ORVO_TRY_VOID(count);
        // The row count is the longest counted column, each count being capped by limit.
        rows = std::max(rows, *count);
    }
    return rows;
}

std::expected<std::optional<uint32_t>, Error> OpColumnsReader::actor(RleDecoder<uint64_t>& decoder)
{
    ORVO_TRY(value, decoder.next());
    if (!*value) {
        return std::optional<uint32_t> {};
    }
    // A null entry yields an empty optional. Otherwise the chunk-local index is mapped, e.g. index
    // 1 with actor_map_ {3, 0} gives document actor 0.
    if (**value >= actor_map_.size()) {
        return std::unexpected(format_error("actor index out of range"));
    }
    return std::optional<uint32_t>(actor_map_[**value]);
}

std::expected<OpRow, Error> OpColumnsReader::next()
{
    OpRow row;
    // Only document rows carry their own id, and its counter must be positive because counter 0 is
    // reserved.
    if (layout_ == OpLayout::Document) {
        ORVO_TRY(actor_value, actor(id_actor_));
        ORVO_TRY(ctr, id_ctr_.next());
        if (!*actor_value || !*ctr || **ctr <= 0) {
            return std::unexpected(format_error("operation without a valid id"));
        }
        row.id = {static_cast<uint64_t>(**ctr), **actor_value};
    }
    ORVO_TRY(obj_actor, actor(obj_actor_));
    ORVO_TRY(obj_ctr, obj_ctr_.next());
    // The object actor and counter must be both null, which means the root, or both set with a
    // nonzero counter.
    if (obj_actor->has_value() != obj_ctr->has_value() || (obj_ctr->has_value() && **obj_ctr == 0)) {
        return std::unexpected(format_error("invalid object id"));
    }
    if (*obj_ctr) {
        row.op.obj = {**obj_ctr, **obj_actor};
    }
    ORVO_TRY(key_actor, actor(key_actor_));
    ORVO_TRY(key_ctr, key_ctr_.next());
    ORVO_TRY(key_str, key_str_.next());
    // A string key must come with null element columns. Otherwise the key is an element, whose
    // counter must be present and not negative.
    if (*key_str) {
        if (*key_actor || *key_ctr) {
            return std::unexpected(format_error("key is both a property and an element"));
        }
        row.op.key.prop = std::move(**key_str);
    } else {
        row.op.key.is_elem = true;
        if (!*key_ctr || **key_ctr < 0) {
            return std::unexpected(format_error("operation without a key"));
        }
        // Counter 0 is the sequence head and must have no actor; the element is left at its
        // default {0, 0}.
        if (**key_ctr == 0) {
            if (*key_actor) {
                return std::unexpected(format_error("invalid element id"));
            }
        } else {
            if (!*key_actor) {
                return std::unexpected(format_error("invalid element id"));
            }
            row.op.key.elem = {static_cast<uint64_t>(**key_ctr), **key_actor};
        }
    }
    ORVO_TRY(insert, insert_.next());
    row.op.insert = *insert;
    ORVO_TRY(action, action_.next());
    // Action values 0 to 7 are accepted; a null action fails.
    if (!*action || **action > static_cast<uint64_t>(Action::Mark)) {
        return std::unexpected(format_error("unknown operation type"));
    }
    row.op.action = static_cast<Action>(**action);
    ORVO_TRY(value, value_.next());
    row.op.value = std::move(*value);
    ORVO_TRY(group, group_.next());
    // A null group count is read as an empty list. The n ids are then read from the group's actor
    // and delta columns and go to pred or succ by layout.
    uint64_t n = group->value_or(0);
    auto& ids = layout_ == OpLayout::Change ? row.op.pred : row.succ;
    for (uint64_t i = 0; i < n; ++i) {
        ORVO_TRY(a, actor(group_actor_));
        ORVO_TRY(c, group_ctr_.next());
        if (!*a || !*c || **c <= 0) {
            return std::unexpected(format_error("invalid operation id in a list"));
        }
        ids.push_back({static_cast<uint64_t>(**c), **a});
    }
    ORVO_TRY(expand, expand_.next());
    row.op.expand = *expand;
    ORVO_TRY(mark_name, mark_name_.next());
    row.op.mark_name = std::move(*mark_name);
    return row;
}

OpColumnsWriter::OpColumnsWriter(OpLayout layout, std::vector<uint32_t> actor_index)
    : layout_(layout)
    , actor_index_(std::move(actor_index))
{ }

void OpColumnsWriter::append(const OpId& id, const ChangeOp& op, std::span<const OpId> ids)
{
    // This mirrors next(): every column gets exactly one entry per row, null where the reader
    // expects null, so the rows stay aligned.
    if (layout_ == OpLayout::Document) {
        id_actor_.append(uint64_t {actor_index_[id.actor]});
        id_ctr_.append(static_cast<int64_t>(id.counter));
    }
    // The root object is written as a null actor and a null counter, which is what the reader
    // turns back into counter 0.
    if (op.obj.counter == 0) {
        obj_actor_.append_null();
        obj_ctr_.append_null();
    } else {
        obj_actor_.append(uint64_t {actor_index_[op.obj.actor]});
        obj_ctr_.append(op.obj.counter);
    }
    if (!op.key.is_elem) {
        key_str_.append(op.key.prop);
        key_actor_.append_null();
        key_ctr_.append_null();
    } else if (op.key.elem.counter == 0) {
        key_str_.append_null();
        key_actor_.append_null();
        key_ctr_.append(int64_t {0});
    } else {
        key_str_.append_null();
        key_actor_.append(uint64_t {actor_index_[op.key.elem.actor]});
        key_ctr_.append(static_cast<int64_t>(op.key.elem.counter));
    }
    insert_.append(op.insert);
    action_.append(static_cast<uint64_t>(op.action));
    value_.append(op.value);
    // The group column records how many ids follow, which lets the reader know how many actor and
    // delta entries belong to this row.
    group_.append(uint64_t {ids.size()});
    for (const auto& other : ids) {
        group_actor_.append(uint64_t {actor_index_[other.actor]});
        group_ctr_.append(static_cast<int64_t>(other.counter));
    }
    expand_.append(op.expand);
    // any_expand_ records whether any row since the last clear set expand.
    any_expand_ = any_expand_ || op.expand;
    mark_name_.append(op.mark_name);
}

template<typename F> void OpColumnsWriter::each_column(F&& f)
{
    // Columns are visited in rising id order (0 to 5, the group id, 9, 10), so finish_into's
    // output keeps the order read_column_meta requires.
    uint32_t g = group_id(layout_);
    f(spec::obj_actor, obj_actor_.flush());
    f(spec::obj_ctr, obj_ctr_.flush());
    f(spec::key_actor, key_actor_.flush());
    f(spec::key_ctr, key_ctr_.flush());
    f(spec::key_str, key_str_.flush());
    if (layout_ == OpLayout::Document) {
        f(spec::id_actor, id_actor_.flush());
        f(spec::id_ctr, id_ctr_.flush());
    }
    f(spec::insert, insert_.flush());
    f(spec::action, action_.flush());
    f(spec::value_meta, value_.flush_meta());
    f(spec::value_raw, value_.raw());
    f(column_spec(g, column_type::group), group_.flush());
    f(column_spec(g, column_type::actor), group_actor_.flush());
    f(column_spec(g, column_type::delta), group_ctr_.flush());
    // The expand column is flushed on every call but only emitted when some row set expand, so
    // all-false data adds no column 9.
    auto& expand = expand_.flush();
    if (any_expand_) {
        f(spec::expand, expand);
    }
    f(spec::mark_name, mark_name_.flush());
}

std::vector<std::pair<uint32_t, std::vector<uint8_t>>> OpColumnsWriter::finish()
{
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> columns;
    // Sixteen is the upper bound on emitted columns noted in finish_into, so the vector does not
    // reallocate.
    columns.reserve(16);
    each_column(
        [&](uint32_t spec, std::vector<uint8_t>& bytes) { columns.emplace_back(spec, std::move(bytes)); });
    clear();
    return columns;
}

void OpColumnsWriter::finish_into(std::vector<uint8_t>& meta_out, std::vector<uint8_t>& data_out)
{
    // The count comes first; a change has at most 16 columns, so it is one byte and the
    // pairs can follow it before it is known.
    const size_t count_at = meta_out.size();
    // A placeholder byte is reserved. A count below 128 encodes as a single uleb byte, so it can
    // be patched in place once known.
    meta_out.push_back(0);
    uint8_t count = 0;
    each_column([&](uint32_t spec, const std::vector<uint8_t>& bytes) {
        if (!bytes.empty()) {
            write_uleb(meta_out, spec);
            write_uleb(meta_out, bytes.size());
            write_bytes(data_out, bytes);
            ++count;
        }
    });
    // Empty columns were skipped above, as write_columns would skip them, so the count covers only
    // the pairs actually written.
    meta_out[count_at] = count;
    clear();
}

void OpColumnsWriter::clear()
{
    // Every encoder and any_expand_ is reset for the next batch of rows. actor_index_ is kept, so
    // the caller must reset it through actor_index() if the next rows need another mapping.
    for (auto* e : {&obj_actor_, &obj_ctr_, &key_actor_, &id_actor_, &action_, &group_, &group_actor_}) {
        e->clear();
    }
    for (auto* e : {&key_ctr_, &id_ctr_, &group_ctr_}) {
        e->clear();
    }
    key_str_.clear();
    mark_name_.clear();
    insert_.clear();
    expand_.clear();
    any_expand_ = false;
    value_.clear();
}

} // namespace orvo::automerge::internal
