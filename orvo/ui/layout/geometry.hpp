#pragma once

namespace orvo_ui::layout {

// A pair of values along the two axes (width and height, or columns and rows).
template<class T> struct Size2 {
    T width {};
    T height {};

    friend bool operator==(const Size2&, const Size2&) = default;
};

// Four values around a box, in CSS order of the physical sides.
template<class T> struct Edges {
    T left {};
    T top {};
    T right {};
    T bottom {};

    friend bool operator==(const Edges&, const Edges&) = default;
};

using Size = Size2<float>;

} // namespace orvo_ui::layout
