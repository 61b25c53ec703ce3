#pragma once

#include "orvo/ui/layout/available_space.hpp"
#include "orvo/ui/layout/geometry.hpp"

#include <functional>
#include <optional>

namespace orvo_ui::layout {

// What a leaf's measure function is asked: sizes of its content box that are already
// fixed, and the space available for the others. The answer is the content-box size.
struct MeasureInput {
    std::optional<float> known_width;
    std::optional<float> known_height;
    AvailableSpace available_width;
    AvailableSpace available_height;
};

// Called on the thread that computes the layout, possibly several times per pass with
// different inputs; results are cached by the tree until the node is marked dirty.
using MeasureFunc = std::function<Size(const MeasureInput&)>;

} // namespace orvo_ui::layout
