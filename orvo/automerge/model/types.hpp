#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <vector>

namespace orvo::automerge {

// The SHA-256 hash that identifies a change.
struct ChangeHash {
    std::array<uint8_t, 32> bytes {};

    [[nodiscard]] std::string to_hex() const;
    auto operator<=>(const ChangeHash&) const = default;
};

using ActorId = std::vector<uint8_t>;

enum class ObjType { Map, List, Text, Table };

// Names an object of one document: the root map or the operation that created the object.
// An ObjId is only meaningful for the document that handed it out (or a copy of it).
struct ObjId {
    uint64_t counter = 0;
    uint32_t actor = 0;

    static constexpr ObjId root() { return {}; }
    [[nodiscard]] constexpr bool is_root() const { return counter == 0; }
    auto operator<=>(const ObjId&) const = default;
};

} // namespace orvo::automerge
