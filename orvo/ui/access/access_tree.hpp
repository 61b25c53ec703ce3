#pragma once

#include "orvo/ui/widget/access_node.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvo_ui::widget {
class Widget;
}

namespace orvo_ui::access {

// One thing assistive technology sees: a widget with an accessibility node, or the window's
// status line.
struct AccessEntry {
    // Names the entry across rebuilds of the widget tree: the parent's key, then the widget's id,
    // or its role and place among the parent's entries of that role without an id.
    std::string key;
    // None for the status line. Valid until the widget tree is rebuilt.
    widget::Widget* widget = nullptr;
    // For a control drawn inside the widget: its place in `Widget::accessibility_parts`.
    std::optional<std::size_t> part;
    widget::AccessNode node;
    std::optional<std::string> action_title;
    // Index of the parent entry; the window (entry 0) is its own parent.
    std::size_t parent = 0;
    std::vector<std::size_t> children;
    // The entry's place among its parent's children.
    std::size_t index_in_parent = 0;
};

// The widgets of a tree that assistive technology sees, in tree order, as read at one moment.
// Entry 0 is the window: the root's own node (a window without a name when it has none).
// Every widget below with a node and an area on screen is an entry under the nearest ancestor
// that is one; widgets without a node are passed through. The rail of a navigation split that
// is closed is neither drawn nor offered events, so it is left out too. A window node with a
// status text gets a last child that carries it, and the parts a widget draws as controls of
// their own (`Widget::accessibility_parts`) are its first children. UI thread only.
class AccessTree {
public:
    AccessTree() = default;
    [[nodiscard]] static AccessTree collect(widget::Widget& root);

    const std::vector<AccessEntry>& entries() const { return entries_; }
    const AccessEntry& at(std::size_t index) const { return entries_.at(index); }
    std::size_t size() const { return entries_.size(); }
    std::optional<std::size_t> find(const widget::Widget* widget) const;
    std::optional<std::size_t> find_key(std::string_view key) const;

    // The key of the window's status line.
    static constexpr std::string_view kStatusKey = "/status";

private:
    void walk(widget::Widget& widget, std::size_t parent);
    std::size_t add(AccessEntry entry, std::size_t parent);

    std::vector<AccessEntry> entries_;
    std::unordered_map<std::string, std::size_t> by_key_;
    std::unordered_map<const widget::Widget*, std::size_t> by_widget_;
};

} // namespace orvo_ui::access
