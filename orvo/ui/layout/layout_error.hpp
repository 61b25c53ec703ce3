#pragma once

#include <cstdint>
#include <string>

namespace orvo_ui::layout {

struct LayoutError {
    enum class Kind : std::uint8_t {
        InvalidNode, // a handle of a removed node, or one this tree never gave out
        ChildHasParent, // the child already belongs to another node
        Cycle, // the child is the parent or one of its ancestors
    };

    Kind kind;
    std::string message;
};

} // namespace orvo_ui::layout
