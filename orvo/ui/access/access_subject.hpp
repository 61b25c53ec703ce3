#pragma once

#include "orvo/ui/geometry/rect.hpp"

#include <cstdint>

namespace orvo_ui::widget {
class Widget;
}

namespace orvo_ui::access {

// The running window as assistive technology reaches it: its widget tree, keyboard focus, and
// where it is on screen. The frame loop answers; UI thread only.
class AccessSubject {
public:
    virtual ~AccessSubject() = default;
    virtual widget::Widget& root() = 0;
    virtual widget::Widget* focused() const = 0;
    // Counts the rebuilds of the widget tree: widgets of an older tree are gone.
    virtual std::uint64_t rebuilds() const = 0;
    // Moves keyboard focus to the widget, as Tab would.
    virtual void focus(widget::Widget& widget) = 0;
    // A rectangle of the window (layout pixels) in device pixels of the window or the screen.
    virtual Rect to_device(const Rect& rect, bool screen) const = 0;
};

} // namespace orvo_ui::access
