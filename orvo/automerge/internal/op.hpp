#pragma once

#include "orvo/automerge/model/types.hpp"
#include "orvo/automerge/model/value.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvo::automerge::internal {

// An operation id: a Lamport counter and the index of its actor in the document's actor
// table. Counter 0 names the root object or, as an element id, the head of a sequence.
struct OpId {
    uint64_t counter = 0;
    uint32_t actor = 0;
    bool operator==(const OpId&) const = default;
};

struct OpIdHash {
    size_t operator()(const OpId& id) const noexcept
    {
        return std::hash<uint64_t>()(id.counter * 0x9e3779b97f4a7c15ULL ^ id.actor);
    }
};

enum class Action : uint8_t {
    MakeMap = 0,
    Set = 1,
    MakeList = 2,
    Del = 3,
    MakeText = 4,
    Inc = 5,
    MakeTable = 6,
    Mark = 7,
};

inline bool is_make(Action a)
{
    return a == Action::MakeMap || a == Action::MakeList || a == Action::MakeText || a == Action::MakeTable;
}

// A map key (prop) or a sequence element id (elem; counter 0 is the head).
struct Key {
    bool is_elem = false;
    std::string prop;
    OpId elem;
    bool operator==(const Key&) const = default;
};

// An operation as a change carries it.
struct ChangeOp {
    OpId obj;
    Key key;
    bool insert = false;
    Action action = Action::Set;
    ScalarValue value = Null {};
    std::vector<OpId> pred;
    bool expand = false;
    std::optional<std::string> mark_name;
};

// The actors of a document; indices are stable for the document's lifetime.
class ActorTable {
public:
    uint32_t intern(const ActorId& actor)
    {
        auto [it, inserted] = index_.try_emplace(actor, static_cast<uint32_t>(actors_.size()));
        if (inserted) {
            actors_.push_back(actor);
        }
        return it->second;
    }
    [[nodiscard]] const ActorId& operator[](uint32_t index) const { return actors_[index]; }
    [[nodiscard]] size_t size() const { return actors_.size(); }
    [[nodiscard]] const std::vector<ActorId>& all() const { return actors_; }

    // Lamport order: counter first, then the actor's bytes.
    [[nodiscard]] bool less(const OpId& a, const OpId& b) const
    {
        if (a.counter != b.counter) {
            return a.counter < b.counter;
        }
        return a.actor != b.actor && actors_[a.actor] < actors_[b.actor];
    }

private:
    std::vector<ActorId> actors_;
    std::map<ActorId, uint32_t> index_;
};

} // namespace orvo::automerge::internal
