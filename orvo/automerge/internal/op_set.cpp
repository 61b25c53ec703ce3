/*
 * Keeps every stored operation in one vector, reached by index through op_index_, and groups those
 * indices by object: under each map key in a sorted std::map, and under each list or text element
 * in the element's own vector. apply() checks a live operation fully before it changes any state.
 * It then links the operation to its predecessors by adding its id to their succ lists and
 * counting it as an overwrite or an increment; undo() reverses the latest apply(). Loading instead
 * calls load_op() for each op in document order and then finish_load() once, which turns the
 * successor lists into those totals. Visibility and values are read from the totals.
 */
#include "orvo/automerge/internal/op_set.hpp"

#include <algorithm>

namespace orvo::automerge::internal {

namespace {

// Every rule that apply() enforces reports this kind; load errors use InvalidFormat instead.
Error op_error(std::string message)
{
    return Error {ErrorKind::InvalidOperation, std::move(message)};
}

// Callers here pass only actions for which is_make holds, so the default branch stands for the
// map-making action.
ObjType type_for(Action action)
{
    switch (action) {
    case Action::MakeList:
        return ObjType::List;
    case Action::MakeText:
        return ObjType::Text;
    case Action::MakeTable:
        return ObjType::Table;
    default:
        return ObjType::Map;
    }
}

bool is_sequence(ObjType type)
{
    return type == ObjType::List || type == ObjType::Text;
}

// The amount an increment adds: a signed, unsigned or counter payload, with any other scalar
// adding 0.
int64_t increment_of(const ScalarValue& value)
{
    if (const auto* i = std::get_if<int64_t>(&value)) {
        return *i;
    }
    if (const auto* u = std::get_if<uint64_t>(&value)) {
        return static_cast<int64_t>(*u);
    }
    if (const auto* c = std::get_if<Counter>(&value)) {
        return c->value;
    }
    return 0;
}

} // namespace

OpSet::OpSet()
{
    // The root map is stored under the default OpId from the start, so ops on ObjId root find an
    // object without any make op.
    objects_.emplace(OpId {}, ObjectState {ObjType::Map, {}, {}});
}

const ObjectState* OpSet::object(const OpId& id) const
{
    auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : &it->second;
}

const StoredOp* OpSet::op(const OpId& id) const
{
    const uint32_t* index = op_index_.find(id);
    return index == nullptr ? nullptr : &ops_[*index];
}

const std::vector<uint32_t>* OpSet::prop_ops(const ObjectState& obj, std::string_view key) const
{
    auto it = obj.props.find(key);
    return it == obj.props.end() ? nullptr : &it->second;
}

std::optional<size_t> OpSet::element_position(const ObjectState& obj, const OpId& elem) const
{
    // Most edits touch the end of a sequence, so search from there.
    for (size_t i = obj.elems.size(); i > 0; --i) {
        if (obj.elems[i - 1].id == elem) {
            return i - 1;
        }
    }
    return std::nullopt;
}

Value OpSet::value_of(const StoredOp& stored) const
{
    // A make op's value is a reference to the object it created, and its ObjId reuses the op's
    // counter and actor.
    if (is_make(stored.op.action)) {
        return Value {ObjectRef {type_for(stored.op.action), ObjId {stored.id.counter, stored.id.actor}}};
    }
    // A counter reads as its initial value plus the summed increments of its successors, e.g.
    // Counter {1} with one increment of 41 reads as 42.
    if (const auto* counter = std::get_if<Counter>(&stored.op.value)) {
        return Value {ScalarValue {Counter {counter->value + stored.increments}}};
    }
    return Value {stored.op.value};
}

// insert_sorted() keeps groups in ascending id order, so walking backwards yields the winner
// first; overwritten ops and ops that are neither Set nor make (increments) are dropped.
std::vector<uint32_t> OpSet::visible(const std::vector<uint32_t>& group) const
{
    std::vector<uint32_t> out;
    for (auto it = group.rbegin(); it != group.rend(); ++it) {
        if (ops_[*it].visible()) {
            out.push_back(*it);
        }
    }
    return out;
}

// An element stays present while any op in its group is visible, whether that is the insert op or
// a later value.
bool OpSet::element_visible(const Element& element) const
{
    return std::any_of(element.ops.begin(), element.ops.end(), [&](uint32_t i) { return ops_[i].visible(); });
}

std::vector<OpId> OpSet::sorted_objects() const
{
    std::vector<OpId> ids;
    ids.reserve(objects_.size());
    for (const auto& [id, obj] : objects_) {
        ids.push_back(id);
    }
    // The order comes entirely from actors.less, since unordered_map iteration gives none.
    std::sort(ids.begin(), ids.end(), [&](const OpId& a, const OpId& b) { return actors.less(a, b); });
    return ids;
}

// Walks back from the end only while the new id sorts before its neighbour, so appending the
// newest op costs one comparison and the group stays ascending.
void OpSet::insert_sorted(std::vector<uint32_t>& group, uint32_t index)
{
    const OpId& id = ops_[index].id;
    auto pos = group.end();
    while (pos != group.begin() && actors.less(id, ops_[*(pos - 1)].id)) {
        --pos;
    }
    group.insert(pos, index);
}

std::expected<void, Error> OpSet::apply(const OpId& id, const ChangeOp& op)
{
    if (op_index_.contains(id)) {
        return std::unexpected(op_error("duplicate operation id"));
    }
    auto obj_it = objects_.find(op.obj);
    if (obj_it == objects_.end()) {
        return std::unexpected(op_error("operation on an unknown object"));
    }
    ObjectState& obj = obj_it->second;
    bool sequence = is_sequence(obj.type);
    // A sequence needs an element key and a map needs a string key, and only sequences accept
    // inserts.
    if (sequence != op.key.is_elem || (op.insert && !sequence)) {
        return std::unexpected(op_error("operation key does not fit the object type"));
    }
    if (op.insert && op.action == Action::Del) {
        return std::unexpected(op_error("a deletion cannot insert"));
    }
    std::optional<size_t> position;
    // An element counter of 0 names the head of the sequence: only an insert may use it, to place
    // its element first; any other element key must already exist.
    if (sequence && op.key.elem.counter != 0) {
        position = element_position(obj, op.key.elem);
        if (!position) {
            return std::unexpected(op_error("operation on an unknown list element"));
        }
    } else if (sequence && !op.insert) {
        return std::unexpected(op_error("operation on the head of a list"));
    }
    // All predecessors are checked before any succ list is touched, so a failure here leaves the
    // op set as it was; a predecessor must also belong to the same object.
    for (const auto& p : op.pred) {
        const uint32_t* index = op_index_.find(p);
        if (index == nullptr || !(ops_[*index].op.obj == op.obj)) {
            return std::unexpected(op_error("operation overwrites an unknown operation"));
        }
    }

    bool is_inc = op.action == Action::Inc;
    int64_t inc = is_inc ? increment_of(op.value) : 0;
    // Each predecessor records this op as a successor: an increment adds to its running total, and
    // anything else, deletions included, hides it by raising overwritten.
    for (const auto& p : op.pred) {
        auto& target = ops_[*op_index_.find(p)];
        target.succ.push_back(id);
        if (is_inc) {
            target.increments += inc;
        } else {
            ++target.overwritten;
        }
    }
    // A deletion lives only in these successor links and gets no slot in ops_ and no index entry.
    if (op.action == Action::Del) {
        return {};
    }
    auto index = static_cast<uint32_t>(ops_.size());
    StoredOp stored {id, op, {}, 0, 0};
    // pred is dropped from the stored copy because the links already sit in the predecessors' succ
    // lists.
    stored.op.pred.clear();
    ops_.push_back(std::move(stored));
    op_index_.insert(id, index);
    if (op.insert) {
        // A new element goes after its reference element, or at the front for the head, then past
        // each neighbour with a greater id, so of concurrent inserts at one spot the greatest id
        // ends up first, whichever arrives first.
        size_t pos = position ? *position + 1 : 0;
        while (pos < obj.elems.size() && actors.less(id, obj.elems[pos].id)) {
            ++pos;
        }
        obj.elems.insert(obj.elems.begin() + static_cast<std::ptrdiff_t>(pos), Element {id, {index}});
    } else if (sequence) {
        // A later op on an element joins that element's group, which starts with the insert op.
        insert_sorted(obj.elems[*position].ops, index);
    } else {
        auto it = obj.props.find(op.key.prop);
        if (it == obj.props.end()) {
            it = obj.props.emplace(op.key.prop, std::vector<uint32_t> {}).first;
        }
        insert_sorted(it->second, index);
    }
    if (is_make(op.action)) {
        // The new object is registered under the make op's own id, which is the id an ObjId for it
        // names.
        objects_.emplace(id, ObjectState {type_for(op.action), {}, {}});
    }
    return {};
}

// Only the latest apply() can be reversed, because pop_back assumes its op is the last in ops_;
// several ops must therefore be undone newest first.
void OpSet::undo(const OpId& id, const ChangeOp& op)
{
    if (op.action != Action::Del) {
        if (is_make(op.action)) {
            objects_.erase(id);
        }
        auto index = *op_index_.find(id);
        ObjectState& obj = objects_[op.obj];
        auto drop = [&](std::vector<uint32_t>& group) { std::erase(group, index); };
        // An insert removes its whole element, and other ops remove only their index from the
        // group; a map key left with no ops is erased so it no longer shows as a key.
        if (op.insert) {
            std::erase_if(obj.elems, [&](const Element& e) { return e.id == id; });
        } else if (op.key.is_elem) {
            if (auto pos = element_position(obj, op.key.elem)) {
                drop(obj.elems[*pos].ops);
            }
        } else {
            auto it = obj.props.find(op.key.prop);
            if (it != obj.props.end()) {
                drop(it->second);
                if (it->second.empty()) {
                    obj.props.erase(it);
                }
            }
        }
        op_index_.erase(id);
        ops_.pop_back();
    }
    bool is_inc = op.action == Action::Inc;
    int64_t inc = is_inc ? increment_of(op.value) : 0;
    for (const auto& p : op.pred) {
        auto& target = ops_[*op_index_.find(p)];
        // Removes the latest occurrence of id, and std::next(it).base() turns the reverse iterator
        // into a forward iterator to that same entry.
        auto it = std::find(target.succ.rbegin(), target.succ.rend(), id);
        if (it != target.succ.rend()) {
            target.succ.erase(std::next(it).base());
        }
        // Mirrors apply(): an increment takes back its amount, and anything else, a deletion too,
        // drops one overwrite.
        if (is_inc) {
            target.increments -= inc;
        } else {
            --target.overwritten;
        }
    }
}

// Unlike apply(), this follows document order: errors are InvalidFormat, deletions are refused
// because a document keeps them only in successor lists, and each op is appended to its group
// rather than sorted in.
std::expected<void, Error> OpSet::load_op(const OpId& id, ChangeOp op, std::vector<OpId> succ, LoadHint& hint)
{
    // The hint keeps the previous op's object; that pointer survives later emplaces because
    // unordered_map does not move its elements on rehash.
    if (hint.obj == nullptr || !(hint.obj_id == op.obj)) {
        auto obj_it = objects_.find(op.obj);
        if (obj_it == objects_.end()) {
            return std::unexpected(Error {ErrorKind::InvalidFormat, "operation on an unknown object"});
        }
        hint = {op.obj, &obj_it->second, nullptr, nullptr};
    }
    ObjectState& obj = *hint.obj;
    bool sequence = is_sequence(obj.type);
    if (sequence != op.key.is_elem || (op.insert && !sequence) || op.action == Action::Del) {
        return std::unexpected(Error {ErrorKind::InvalidFormat, "operation does not fit its object"});
    }
    auto index = static_cast<uint32_t>(ops_.size());
    // Registering the id doubles as the duplicate check, and the element error below erases it
    // again so a failed call leaves no index entry.
    if (!op_index_.insert(id, index)) {
        return std::unexpected(Error {ErrorKind::InvalidFormat, "duplicate operation id"});
    }
    if (sequence && !op.insert) {
        std::optional<size_t> pos;
        // Ops on an element follow its insert, so the last element is tried before the full
        // backwards search.
        if (!obj.elems.empty() && obj.elems.back().id == op.key.elem) {
            pos = obj.elems.size() - 1;
        } else {
            pos = element_position(obj, op.key.elem);
        }
        if (!pos) {
            op_index_.erase(id);
            return std::unexpected(Error {ErrorKind::InvalidFormat, "operation on an unknown list element"});
        }
        obj.elems[*pos].ops.push_back(index);
    } else if (sequence) {
        // Inserts arrive in element order, so appending keeps obj.elems in order.
        obj.elems.push_back(Element {id, {index}});
    } else {
        if (hint.prop == nullptr || *hint.prop != op.key.prop) {
            // Keys come in order, so a new key mostly goes at the end.
            auto it = !obj.props.empty() && !(obj.props.rbegin()->first < op.key.prop)
                ? obj.props.try_emplace(op.key.prop).first
                : obj.props.emplace_hint(obj.props.end(), op.key.prop, std::vector<uint32_t> {});
            // These pointers into the map node stay valid when other keys are added later, since
            // std::map never moves its nodes.
            hint.prop = &it->first;
            hint.group = &it->second;
            // The smallest block the allocator hands out holds six indices anyway; taking
            // them at once spares the regrowth of keys that were set a few times.
            if (hint.group->capacity() == 0) {
                hint.group->reserve(6);
            }
        }
        hint.group->push_back(index);
    }
    if (is_make(op.action)) {
        objects_.emplace(id, ObjectState {type_for(op.action), {}, {}});
    }
    // The op is appended last, so the index taken above matches its slot; succ is kept as given
    // until finish_load() turns it into totals.
    ops_.emplace_back(id, std::move(op), std::move(succ), 0, 0);
    return {};
}

std::expected<void, Error> OpSet::finish_load()
{
    // This runs only after all ops are loaded, because a successor may appear later in the
    // document than the op it replaces.
    for (auto& stored : ops_) {
        for (const auto& s : stored.succ) {
            const uint32_t* index = op_index_.find(s);
            // A stored Inc successor adds its amount; a successor that is not found, which is how
            // deletions show since they are never stored, or one of any other action, counts as an
            // overwrite.
            if (index != nullptr && ops_[*index].op.action == Action::Inc) {
                stored.increments += increment_of(ops_[*index].op.value);
            } else {
                ++stored.overwritten;
            }
        }
        // Each succ list ends up in actors.less order.
        std::sort(stored.succ.begin(), stored.succ.end(),
            [&](const OpId& a, const OpId& b) { return actors.less(a, b); });
    }
    return {};
}

} // namespace orvo::automerge::internal
