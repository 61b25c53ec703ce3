#pragma once

#include "orvo/automerge/internal/op.hpp"
#include "orvo/automerge/internal/op_index.hpp"
#include "orvo/automerge/model/error.hpp"
#include "orvo/automerge/model/value.hpp"

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvo::automerge::internal {

// An operation stored in the op set (deletions are only stored as successors).
struct StoredOp {
    OpId id;
    ChangeOp op; // pred is not kept here
    std::vector<OpId> succ;
    uint32_t overwritten = 0; // successors that are not increments
    int64_t increments = 0;

    [[nodiscard]] bool visible() const
    {
        return overwritten == 0 && (op.action == Action::Set || is_make(op.action));
    }
};

// A sequence element: the insert op first, then later ops on the element in Lamport order.
struct Element {
    OpId id;
    std::vector<uint32_t> ops;
};

struct ObjectState {
    ObjType type = ObjType::Map;
    std::map<std::string, std::vector<uint32_t>, std::less<>> props;
    std::vector<Element> elems;
};

// The current state: every stored operation grouped by object and key.
class OpSet {
public:
    OpSet();

    ActorTable actors;

    // Applies one operation after checking it fits: the object exists and has the right
    // kind, the key or element exists, the predecessors exist. On error nothing changed.
    [[nodiscard]] std::expected<void, Error> apply(const OpId& id, const ChangeOp& op);
    // Reverses the most recent apply() of this op.
    void undo(const OpId& id, const ChangeOp& op);

    [[nodiscard]] const ObjectState* object(const OpId& id) const;
    [[nodiscard]] const StoredOp* op(const OpId& id) const;
    [[nodiscard]] const StoredOp& at(uint32_t index) const { return ops_[index]; }
    [[nodiscard]] size_t op_count() const { return ops_.size(); }

    // The ops of a map key or an element, or nullptr.
    [[nodiscard]] const std::vector<uint32_t>* prop_ops(const ObjectState& obj, std::string_view key) const;
    // Index of the element with this id in obj.elems, or nullopt.
    [[nodiscard]] std::optional<size_t> element_position(const ObjectState& obj, const OpId& elem) const;

    [[nodiscard]] Value value_of(const StoredOp& op) const;
    // Visible ops of a group, winner (greatest id) first.
    [[nodiscard]] std::vector<uint32_t> visible(const std::vector<uint32_t>& group) const;
    [[nodiscard]] bool element_visible(const Element& element) const;

    // All objects, root first, then by creation id in Lamport order.
    [[nodiscard]] std::vector<OpId> sorted_objects() const;

    // Room for `count` more ops, before loading that many.
    void reserve(size_t count)
    {
        ops_.reserve(ops_.size() + count);
        op_index_.reserve(op_index_.size() + count);
    }

    // Where the previous load_op() put its op. A document lists the ops of one object and key
    // together, so the next op mostly goes to the same place.
    struct LoadHint {
        OpId obj_id;
        ObjectState* obj = nullptr;
        const std::string* prop = nullptr;
        std::vector<uint32_t>* group = nullptr;
    };

    // Loading a document appends ops in document order, then settles successor counts.
    [[nodiscard]] std::expected<void, Error> load_op(
        const OpId& id, ChangeOp op, std::vector<OpId> succ, LoadHint& hint);
    [[nodiscard]] std::expected<void, Error> finish_load();

private:
    void insert_sorted(std::vector<uint32_t>& group, uint32_t index);
    std::vector<uint32_t>* group_for(ObjectState& obj, const ChangeOp& op, const OpId& id);

    std::vector<StoredOp> ops_;
    OpIndex op_index_;
    std::unordered_map<OpId, ObjectState, OpIdHash> objects_;
};

} // namespace orvo::automerge::internal
