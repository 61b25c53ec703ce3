#pragma once

#include <cstdint>

namespace orvo_ui::layout {

// A handle to a node of a LayoutTree. The generation tells a removed node's handle
// from the handle of a node that later reuses its slot.
struct NodeId {
    std::uint32_t index = UINT32_MAX;
    std::uint32_t generation = 0;

    bool is_null() const { return index == UINT32_MAX; }

    friend bool operator==(const NodeId&, const NodeId&) = default;
};

} // namespace orvo_ui::layout
