#pragma once

namespace orvo_ui::layout {

// The computed box of one node: its border box relative to its parent's border box, and
// the size of its content including children that overflow it.
struct Layout {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float content_width = 0.0f;
    float content_height = 0.0f;

    friend bool operator==(const Layout&, const Layout&) = default;
};

} // namespace orvo_ui::layout
