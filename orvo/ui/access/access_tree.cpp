/*
 * Builds a flat, index-addressed snapshot of the accessible widgets. collect seeds entry 0 from
 * the root and walk recurses through the children. add appends each entry, links it to its parent
 * and registers it in the key and widget maps. Keys are path-like strings built from the parent's
 * key, so lookups by key carry across rebuilds, while lookups by widget pointer hold only for this
 * tree.
 */
#include "orvo/ui/access/access_tree.hpp"

#include "orvo/ui/widget/nav_split.hpp"
#include "orvo/ui/widget/widget.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace orvo_ui::access {

AccessTree AccessTree::collect(widget::Widget& root)
{
    AccessTree tree;
    AccessEntry window;
    window.widget = &root;
    // Entry 0 keeps the default empty key, so child keys start with a slash: an id "search" under
    // the window gives "/search".
    window.node = root.accessibility().value_or(widget::AccessNode {.role = widget::Role::Window});
    if (auto title = root.action_title()) {
        window.action_title = std::string(*title);
    }
    tree.by_key_.emplace(window.key, 0);
    tree.by_widget_.emplace(&root, 0);
    tree.entries_.push_back(std::move(window));
    for (const auto& child : root.children()) {
        tree.walk(*child, 0);
    }
    // Added after the walk, so the status line is the window's last child.
    if (const auto& status = tree.entries_.front().node.status; status && !status->empty()) {
        AccessEntry line;
        line.key = std::string(kStatusKey);
        line.node.role = widget::Role::Label;
        line.node.name = *status;
        line.node.bounds = tree.entries_.front().node.bounds;
        tree.add(std::move(line), 0);
    }
    return tree;
}

std::size_t AccessTree::add(AccessEntry entry, std::size_t parent)
{
    const std::size_t index = entries_.size();
    entry.parent = parent;
    // The parent's child count before appending is the new entry's place, for example 0 for a
    // first child.
    entry.index_in_parent = entries_[parent].children.size();
    entries_[parent].children.push_back(index);
    by_key_.emplace(entry.key, index);
    // Parts share their widget with the owning entry, so find reaches only the widget's own entry.
    if (entry.widget != nullptr && !entry.part) {
        by_widget_.emplace(entry.widget, index);
    }
    entries_.push_back(std::move(entry));
    return index;
}

void AccessTree::walk(widget::Widget& item, std::size_t parent)
{
    std::size_t holder = parent;
    auto node = item.accessibility();
    if (node && node->bounds.is_empty()) {
        // A node that leaves its rectangle out (a scroller's) covers its widget.
        node->bounds = item.bounds();
    }
    if (node && !node->bounds.is_empty()) {
        AccessEntry entry;
        const std::string& above = entries_[parent].key;
        if (const auto id = item.id(); id && !id->empty()) {
            entry.key = fmt::format("{}/{}", above, *id);
        } else {
            const auto role = node->role;
            // Counts earlier entries under the same parent with this role and no id, so the third
            // id-less button gets "<parent>/<role number>.2". Siblings that have ids don't shift
            // the count.
            const auto same = std::ranges::count_if(entries_[parent].children, [&](std::size_t sibling) {
                const auto& other = entries_[sibling];
                return other.node.role == role && other.widget != nullptr && !other.widget->id();
            });
            entry.key = fmt::format("{}/{}.{}", above, static_cast<int>(role), same);
        }
        // Two widgets with one id (a mistake of the application) still get keys of their own.
        while (by_key_.contains(entry.key)) {
            // Each collision adds one more '+': a second "/a" becomes "/a+", and a third becomes
            // "/a++".
            entry.key += '+';
        }
        entry.widget = &item;
        entry.node = std::move(*node);
        if (auto title = item.action_title()) {
            entry.action_title = std::string(*title);
        }
        holder = add(std::move(entry), parent);
        auto parts = item.accessibility_parts();
        for (std::size_t i = 0; i < parts.size(); ++i) {
            AccessEntry part;
            part.key = fmt::format("{}/part.{}", entries_[holder].key, i);
            part.widget = &item;
            part.part = i;
            part.node = std::move(parts[i]);
            add(std::move(part), holder);
        }
    }
    for (const auto& child : widget::shown_children(item)) {
        walk(*child, holder);
    }
}

std::optional<std::size_t> AccessTree::find(const widget::Widget* widget) const
{
    if (const auto it = by_widget_.find(widget); widget != nullptr && it != by_widget_.end()) {
        return it->second;
    }
    return std::nullopt;
}

std::optional<std::size_t> AccessTree::find_key(std::string_view key) const
{
    // A temporary std::string is built because the map is keyed by std::string and has no lookup
    // by string_view.
    if (const auto it = by_key_.find(std::string(key)); it != by_key_.end()) {
        return it->second;
    }
    return std::nullopt;
}

} // namespace orvo_ui::access
