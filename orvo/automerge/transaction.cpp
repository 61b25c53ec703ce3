/*
 * Turns each edit made through a Transaction into an operation that is applied to the shared
 * document state at once and queued in state.pending. Each edit checks the target object's kind,
 * works out its key or list reference and the visible ops it supersedes, then hands the op to
 * add_op for the next consecutive id. commit packs the queued ops into a change with the next
 * sequence number and the current heads as dependencies, encodes and records it; rollback, or
 * destroying an active transaction, has the state undo the pending ops. A moved-from transaction
 * is inactive, so only the new owner commits or rolls back.
 */
#include "orvo/automerge/transaction.hpp"

#include "orvo/automerge/internal/doc_state.hpp"
#include "orvo/base/try.hpp"

#include <algorithm>

namespace orvo::automerge {

using internal::Action;
using internal::ChangeOp;
using internal::DocState;
using internal::Key;
using internal::ObjectState;
using internal::OpId;

namespace {

Error op_error(std::string message)
{
    return Error {ErrorKind::InvalidOperation, std::move(message)};
}

// An object's id is the id of the op that created it, so the conversion is field for field.
OpId to_op(ObjId obj)
{
    return OpId {obj.counter, obj.actor};
}

Action make_action(ObjType type)
{
    switch (type) {
    case ObjType::List:
        return Action::MakeList;
    case ObjType::Text:
        return Action::MakeText;
    case ObjType::Table:
        return Action::MakeTable;
    case ObjType::Map:
        break;
    }
    return Action::MakeMap;
}

// sequence asks for a list or text object and false for a map; tables pass as maps because only
// List and Text count as sequences.
std::expected<const ObjectState*, Error> find_object(const DocState& state, ObjId obj, bool sequence)
{
    const auto* object = state.ops.object(to_op(obj));
    if (object == nullptr) {
        return std::unexpected(op_error("no such object"));
    }
    bool is_sequence = object->type == ObjType::List || object->type == ObjType::Text;
    if (is_sequence != sequence) {
        return std::unexpected(op_error(sequence ? "object is not a list or text" : "object is not a map"));
    }
    return object;
}

// The ids of the visible ops of a group in ascending Lamport order.
std::vector<OpId> visible_ids(const DocState& state, const std::vector<uint32_t>& group)
{
    std::vector<OpId> out;
    for (uint32_t index : group) {
        if (state.ops.at(index).visible()) {
            out.push_back(state.ops.at(index).id);
        }
    }
    return out;
}

// The element holding the index-th visible element, or nullptr.
const internal::Element* visible_element(const DocState& state, const ObjectState& object, size_t index)
{
    for (const auto& element : object.elems) {
        if (!state.ops.element_visible(element)) {
            continue;
        }
        if (index == 0) {
            return &element;
        }
        --index;
    }
    return nullptr;
}

// Returns the element a new one goes after: the default OpId for the start, otherwise the visible
// element at index - 1, so an index equal to the visible length appends and anything larger fails.
std::expected<OpId, Error> insert_reference(const DocState& state, const ObjectState& object, size_t index)
{
    if (index == 0) {
        return OpId {};
    }
    const auto* before = visible_element(state, object, index - 1);
    if (before == nullptr) {
        return std::unexpected(op_error("list index out of range"));
    }
    return before->id;
}

} // namespace

Transaction::Transaction(internal::DocState& state)
    : state_(&state)
{ }

Transaction::Transaction(Transaction&& other) noexcept
    : state_(other.state_)
    , active_(other.active_)
{
    other.active_ = false;
}

Transaction::~Transaction()
{
    if (active_) {
        rollback();
    }
}

size_t Transaction::pending_ops() const
{
    return active_ ? state_->pending.size() : 0;
}

namespace {

// The first op of a transaction fixes the actor and the start counter and later ops count on from
// it, so with max_op 41 the ops get counters 42, 43, 44; an op is queued only after apply
// succeeds, so a failed op leaves pending as it was.
std::expected<OpId, Error> add_op(DocState& state, ChangeOp op)
{
    if (state.pending.empty()) {
        state.pending_actor = state.ops.actors.intern(state.actor);
        state.pending_start = state.max_op + 1;
    }
    OpId id {state.pending_start + state.pending.size(), state.pending_actor};
    ORVO_TRY(applied, state.ops.apply(id, op));
    state.pending.push_back(std::move(op));
    return id;
}

std::expected<OpId, Error> put_map(
    DocState& state, ObjId obj, std::string_view key, Action action, ScalarValue value)
{
    ORVO_TRY(object, find_object(state, obj, false));
    ChangeOp op;
    op.obj = to_op(obj);
    op.key = Key {false, std::string(key), {}};
    op.action = action;
    op.value = std::move(value);
    // pred lists every visible op under the key, so the new op supersedes all concurrent values at
    // once rather than one of them.
    if (const auto* group = state.ops.prop_ops(**object, key)) {
        op.pred = visible_ids(state, *group);
    }
    return add_op(state, std::move(op));
}

std::expected<OpId, Error> insert_list(
    DocState& state, ObjId obj, size_t index, Action action, ScalarValue value)
{
    ORVO_TRY(object, find_object(state, obj, true));
    ORVO_TRY(ref, insert_reference(state, **object, index));
    ChangeOp op;
    op.obj = to_op(obj);
    // List keys name the element to insert after, not a position.
    op.key = Key {true, {}, *ref};
    op.insert = true;
    op.action = action;
    op.value = std::move(value);
    return add_op(state, std::move(op));
}

std::expected<void, Error> change_element(
    DocState& state, ObjId obj, size_t index, Action action, ScalarValue value)
{
    ORVO_TRY(object, find_object(state, obj, true));
    const auto* element = visible_element(state, **object, index);
    if (element == nullptr) {
        return std::unexpected(op_error("list index out of range"));
    }
    ChangeOp op;
    op.obj = to_op(obj);
    op.key = Key {true, {}, element->id};
    op.action = action;
    op.value = std::move(value);
    // Only the chosen element's visible ops become predecessors, and the key names the element by
    // id, not by index.
    op.pred = visible_ids(state, element->ops);
    ORVO_TRY(added, add_op(state, std::move(op)));
    return {};
}

} // namespace

std::expected<void, Error> Transaction::put(ObjId obj, std::string_view key, ScalarValue value)
{
    ORVO_TRY(id, put_map(*state_, obj, key, Action::Set, std::move(value)));
    return {};
}

std::expected<ObjId, Error> Transaction::put_object(ObjId obj, std::string_view key, ObjType type)
{
    ORVO_TRY(id, put_map(*state_, obj, key, make_action(type), Null {}));
    return ObjId {id->counter, id->actor};
}

std::expected<void, Error> Transaction::delete_key(ObjId obj, std::string_view key)
{
    DocState& state = *state_;
    ORVO_TRY(object, find_object(state, obj, false));
    const auto* group = state.ops.prop_ops(**object, key);
    // Deleting a key with no visible value succeeds without adding an op.
    if (group == nullptr || visible_ids(state, *group).empty()) {
        return {};
    }
    ORVO_TRY(id, put_map(state, obj, key, Action::Del, Null {}));
    return {};
}

std::expected<void, Error> Transaction::insert(ObjId list, size_t index, ScalarValue value)
{
    ORVO_TRY(id, insert_list(*state_, list, index, Action::Set, std::move(value)));
    return {};
}

std::expected<ObjId, Error> Transaction::insert_object(ObjId list, size_t index, ObjType type)
{
    ORVO_TRY(id, insert_list(*state_, list, index, make_action(type), Null {}));
    return ObjId {id->counter, id->actor};
}

std::expected<void, Error> Transaction::put(ObjId list, size_t index, ScalarValue value)
{
    return change_element(*state_, list, index, Action::Set, std::move(value));
}

std::expected<void, Error> Transaction::delete_at(ObjId list, size_t index)
{
    return change_element(*state_, list, index, Action::Del, Null {});
}

std::expected<void, Error> Transaction::splice_text(
    ObjId text, size_t index, size_t delete_count, std::string_view text_to_insert)
{
    DocState& state = *state_;
    // Each deletion shifts the next element into index, so repeating it delete_count times removes
    // a run; an out-of-range deletion returns its error with the earlier deletions still pending.
    for (size_t i = 0; i < delete_count; ++i) {
        auto deleted = delete_at(text, index);
        if (!deleted) {
            return deleted;
        }
    }
    ORVO_TRY(object, find_object(state, text, true));
    // The insertion point is taken after the deletions, so index counts only what is still
    // visible.
    ORVO_TRY(ref, insert_reference(state, **object, index));
    size_t pos = 0;
    while (pos < text_to_insert.size()) {
        auto lead = static_cast<unsigned char>(text_to_insert[pos]);
        // The UTF-8 lead byte gives the character's width, so each op holds one whole character:
        // in "wörld" the lead byte 0xc3 of ö gives width 2. The clamp lets a cut-off final
        // character take only the bytes left.
        size_t width = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        width = std::min(width, text_to_insert.size() - pos);
        ChangeOp op;
        op.obj = to_op(text);
        op.key = Key {true, {}, *ref};
        op.insert = true;
        op.action = Action::Set;
        op.value = std::string(text_to_insert.substr(pos, width));
        ORVO_TRY(id, add_op(state, std::move(op)));
        *ref = *id;
        pos += width;
    }
    return {};
}

std::expected<void, Error> Transaction::increment(ObjId obj, std::string_view key, int64_t by)
{
    DocState& state = *state_;
    ORVO_TRY(object, find_object(state, obj, false));
    const auto* group = state.ops.prop_ops(**object, key);
    std::vector<OpId> counters;
    if (group != nullptr) {
        for (uint32_t index : *group) {
            const auto& stored = state.ops.at(index);
            // Only visible counter values are incremented; other values under the same key are not
            // predecessors.
            if (stored.visible() && std::holds_alternative<Counter>(stored.op.value)) {
                counters.push_back(stored.id);
            }
        }
    }
    if (counters.empty()) {
        return std::unexpected(op_error("no counter under this key"));
    }
    ChangeOp op;
    op.obj = to_op(obj);
    op.key = Key {false, std::string(key), {}};
    op.action = Action::Inc;
    op.value = by;
    op.pred = std::move(counters);
    ORVO_TRY(id, add_op(state, std::move(op)));
    return {};
}

std::optional<ChangeHash> Transaction::commit(std::optional<std::string> message, int64_t time)
{
    if (!active_) {
        return std::nullopt;
    }
    // Any commit call ends the transaction, even one with nothing to record.
    active_ = false;
    DocState& state = *state_;
    if (state.pending.empty()) {
        return std::nullopt;
    }
    internal::Change change;
    change.actor = state.pending_actor;
    // An actor's first change gets seq 1; otherwise one more than its last recorded seq.
    change.seq = (change.actor < state.last_seq.size() ? state.last_seq[change.actor] : 0) + 1;
    change.start_op = state.pending_start;
    change.time = time;
    if (message && !message->empty()) {
        change.message = std::move(message);
    }
    change.deps = state.heads;
    change.ops = std::move(state.pending);
    state.pending.clear();
    // Encoding fills in change.hash, which is read before the change is moved into the record.
    internal::encode_change(change, state.ops.actors);
    auto hash = change.hash;
    static_cast<void>(state.record(std::move(change)));
    return hash;
}

void Transaction::rollback()
{
    if (!active_) {
        return;
    }
    active_ = false;
    state_->rollback_pending();
}

} // namespace orvo::automerge
