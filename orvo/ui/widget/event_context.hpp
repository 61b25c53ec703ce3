#pragma once

#include "orvo/ui/layout/layout_tree.hpp"
#include "orvo/ui/layout/node_id.hpp"
#include "orvo/ui/text/text_renderer.hpp"

#include <optional>

namespace orvo_ui::widget {

class Widget;

// What a widget is handed with one input event. Borrowed for the duration of the call.
struct EventContext {
    // The computed layout: a container finds its children's nodes here.
    const layout::LayoutTree& tree;
    text::TextRenderer& text;
    // Device pixels per layout pixel: event positions are divided by it.
    double scale = 1.0;
    // Set by the widget that consumed the event; later widgets leave it alone.
    bool handled = false;
    // The node of the widget that took a click, for focus and accessibility.
    std::optional<layout::NodeId> target;
    // With a key: the scroller that the arrow, page and Home/End keys move (the one around
    // the keyboard focus, else the window's first), wherever the pointer is.
    const Widget* key_scroller = nullptr;
};

} // namespace orvo_ui::widget
