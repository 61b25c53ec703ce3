#pragma once

#include "orvo/ui/layout/node_id.hpp"

#include <unordered_map>

namespace orvo_ui::widget {

class Widget;

// Which widget owns which layout node of the current tree, filled while the tree's nodes
// are built and emptied before the next build. The pointers are borrowed from the tree.
class NodeRegistry {
public:
    void insert(layout::NodeId node, Widget& widget) { widgets_[key(node)] = &widget; }
    Widget* find(layout::NodeId node) const
    {
        const auto found = widgets_.find(key(node));
        return found == widgets_.end() ? nullptr : found->second;
    }
    void clear() { widgets_.clear(); }
    std::size_t size() const { return widgets_.size(); }

private:
    static std::uint64_t key(layout::NodeId node)
    {
        return (static_cast<std::uint64_t>(node.generation) << 32) | node.index;
    }
    std::unordered_map<std::uint64_t, Widget*> widgets_;
};

} // namespace orvo_ui::widget
