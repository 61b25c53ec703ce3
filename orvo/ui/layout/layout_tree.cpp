/*
 * Stores nodes in a slot vector addressed by NodeId, an index plus a generation: freed slots go on
 * a free list and are reused with a bumped generation, so a stale handle to a reused slot fails
 * valid() instead of reaching the new node. Structural edits check handles, parentage, duplicates
 * and cycles before changing anything, so a failed call leaves the tree as it was. Successful
 * edits to styles, children or measures clear the cache and set the dirty flag on the node and
 * each ancestor. compute_layout hands the node storage and the measure-call counter to
 * detail::Solver, and layout() reads back the box it stored.
 */
#include "orvo/ui/layout/layout_tree.hpp"

#include "orvo/ui/layout/solver.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace orvo_ui::layout {

// A handle is valid only if its slot exists, is alive and carries the same generation: once slot 3
// is freed and reused with generation 2, a NodeId of {3, 1} fails here.
bool LayoutTree::valid(NodeId node) const
{
    return node.index < nodes_.size() && nodes_[node.index].alive
        && nodes_[node.index].generation == node.generation;
}

LayoutError LayoutTree::invalid(NodeId node) const
{
    return LayoutError {LayoutError::Kind::InvalidNode,
        fmt::format("layout node {}#{} does not exist in this tree", node.index, node.generation)};
}

NodeId LayoutTree::allocate(const Style& style)
{
    std::uint32_t index;
    // The most recently freed slot is reused first. Otherwise nodes_ grows, which can move every
    // NodeData, so a pointer obtained from style() must not be kept across an allocation.
    if (!free_slots_.empty()) {
        index = free_slots_.back();
        free_slots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(nodes_.size());
        nodes_.emplace_back();
    }
    detail::NodeData& data = nodes_[index];
    // The generation is read before the slot is reset and written back after, so it keeps counting
    // up across reuses of the same slot.
    const std::uint32_t generation = data.generation + 1;
    data = detail::NodeData {};
    data.generation = generation;
    data.alive = true;
    data.style = style;
    return NodeId {index, generation};
}

std::expected<NodeId, LayoutError> LayoutTree::new_leaf(const Style& style)
{
    return allocate(style);
}

std::expected<NodeId, LayoutError> LayoutTree::new_leaf_with_measure(const Style& style, MeasureFunc measure)
{
    const NodeId node = allocate(style);
    nodes_[node.index].measure = std::move(measure);
    return node;
}

std::expected<NodeId, LayoutError> LayoutTree::new_with_children(
    const Style& style, std::span<const NodeId> children)
{
    // All children are checked before anything is allocated, so a failure creates no node and
    // changes no parent link.
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (!valid(children[i])) {
            return std::unexpected(invalid(children[i]));
        }
        if (!nodes_[children[i].index].parent.is_null()) {
            return std::unexpected(LayoutError {LayoutError::Kind::ChildHasParent,
                fmt::format("layout node {} already has a parent", children[i].index)});
        }
        // Only the earlier entries are searched, so the second occurrence of a duplicate is the
        // one reported; the check costs quadratic time in the child count.
        if (std::find(children.begin(), children.begin() + static_cast<std::ptrdiff_t>(i), children[i])
            != children.begin() + static_cast<std::ptrdiff_t>(i)) {
            return std::unexpected(LayoutError {LayoutError::Kind::ChildHasParent,
                fmt::format("layout node {} is given twice as a child", children[i].index)});
        }
    }
    const NodeId node = allocate(style);
    nodes_[node.index].children.assign(children.begin(), children.end());
    for (NodeId child : children) {
        nodes_[child.index].parent = node;
    }
    return node;
}

void LayoutTree::remove_subtree(NodeId node)
{
    // This reference stays valid through the recursion because freeing only appends to free_slots_
    // and never grows nodes_. The parent is not unlinked here; remove does that first through
    // detach.
    detail::NodeData& data = nodes_[node.index];
    for (NodeId child : data.children) {
        remove_subtree(child);
    }
    data.children.clear();
    data.measure = nullptr;
    data.alive = false;
    free_slots_.push_back(node.index);
}

std::expected<void, LayoutError> LayoutTree::remove(NodeId node)
{
    if (!valid(node)) {
        return std::unexpected(invalid(node));
    }
    // Detaching must come first, while the parent link is still set, so the node leaves its
    // parent's child list and the former ancestors are dirtied.
    detach(node);
    remove_subtree(node);
    return {};
}

void LayoutTree::clear()
{
    // Every live slot is freed without touching its generation, so the next allocations reuse it
    // under a new generation and old handles fail valid(). Dead slots are skipped so none lands on
    // the free list twice.
    for (std::uint32_t i = 0; i < nodes_.size(); ++i) {
        if (nodes_[i].alive) {
            nodes_[i].alive = false;
            nodes_[i].children.clear();
            nodes_[i].measure = nullptr;
            free_slots_.push_back(i);
        }
    }
}

void LayoutTree::detach(NodeId child)
{
    // A root has nothing to detach from. Otherwise the child is erased from its siblings and its
    // link cleared, and the former parent and its ancestors are dirtied because the child no
    // longer counts toward their layout.
    const NodeId parent = nodes_[child.index].parent;
    if (parent.is_null()) {
        return;
    }
    auto& siblings = nodes_[parent.index].children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    nodes_[child.index].parent = NodeId {};
    mark_dirty_unchecked(parent);
}

bool LayoutTree::is_ancestor_or_self(NodeId candidate, NodeId node) const
{
    // Walks parent links up from node to a root, so the cost grows with node's depth.
    for (NodeId at = node; !at.is_null(); at = nodes_[at.index].parent) {
        if (at == candidate) {
            return true;
        }
    }
    return false;
}

std::expected<void, LayoutError> LayoutTree::add_child(NodeId parent, NodeId child)
{
    if (!valid(parent)) {
        return std::unexpected(invalid(parent));
    }
    if (!valid(child)) {
        return std::unexpected(invalid(child));
    }
    // A node is never moved from another parent; it has to be removed or replaced there first.
    if (!nodes_[child.index].parent.is_null()) {
        return std::unexpected(LayoutError {LayoutError::Kind::ChildHasParent,
            fmt::format("layout node {} already has a parent", child.index)});
    }
    // Rejects putting a node under itself or under one of its descendants, for instance adding a
    // node's grandparent as its child.
    if (is_ancestor_or_self(child, parent)) {
        return std::unexpected(LayoutError {LayoutError::Kind::Cycle,
            fmt::format("layout node {} cannot become a child of its own subtree", child.index)});
    }
    nodes_[parent.index].children.push_back(child);
    nodes_[child.index].parent = parent;
    // Only the parent and its ancestors are dirtied; the child keeps its cached results.
    mark_dirty_unchecked(parent);
    return {};
}

std::expected<void, LayoutError> LayoutTree::set_children(NodeId parent, std::span<const NodeId> children)
{
    if (!valid(parent)) {
        return std::unexpected(invalid(parent));
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        const NodeId child = children[i];
        if (!valid(child)) {
            return std::unexpected(invalid(child));
        }
        const NodeId current = nodes_[child.index].parent;
        // A child already under this same parent is accepted, so the current children can be kept
        // or reordered.
        if (!current.is_null() && current != parent) {
            return std::unexpected(LayoutError {LayoutError::Kind::ChildHasParent,
                fmt::format("layout node {} already has a parent", child.index)});
        }
        if (is_ancestor_or_self(child, parent)) {
            return std::unexpected(LayoutError {LayoutError::Kind::Cycle,
                fmt::format("layout node {} cannot become a child of its own subtree", child.index)});
        }
        if (std::find(children.begin(), children.begin() + static_cast<std::ptrdiff_t>(i), child)
            != children.begin() + static_cast<std::ptrdiff_t>(i)) {
            return std::unexpected(LayoutError {LayoutError::Kind::ChildHasParent,
                fmt::format("layout node {} is given twice as a child", child.index)});
        }
    }
    // Everything has been checked by now, so old children are unlinked only when the call
    // succeeds; those kept in the new list are linked again just below.
    for (NodeId old : nodes_[parent.index].children) {
        nodes_[old.index].parent = NodeId {};
    }
    nodes_[parent.index].children.assign(children.begin(), children.end());
    for (NodeId child : children) {
        nodes_[child.index].parent = parent;
    }
    mark_dirty_unchecked(parent);
    return {};
}

std::expected<std::span<const NodeId>, LayoutError> LayoutTree::children(NodeId node) const
{
    if (!valid(node)) {
        return std::unexpected(invalid(node));
    }
    // The span views the node's stored child list and becomes stale after any later change to this
    // node's children.
    return std::span<const NodeId>(nodes_[node.index].children);
}

std::expected<NodeId, LayoutError> LayoutTree::parent(NodeId node) const
{
    if (!valid(node)) {
        return std::unexpected(invalid(node));
    }
    return nodes_[node.index].parent;
}

std::expected<void, LayoutError> LayoutTree::set_style(NodeId node, const Style& style)
{
    if (!valid(node)) {
        return std::unexpected(invalid(node));
    }
    // An equal style returns early, so the node and its ancestors keep their caches.
    if (nodes_[node.index].style == style) {
        return {};
    }
    nodes_[node.index].style = style;
    mark_dirty_unchecked(node);
    return {};
}

std::expected<const Style*, LayoutError> LayoutTree::style(NodeId node) const
{
    if (!valid(node)) {
        return std::unexpected(invalid(node));
    }
    return &nodes_[node.index].style;
}

std::expected<void, LayoutError> LayoutTree::set_measure(NodeId node, MeasureFunc measure)
{
    if (!valid(node)) {
        return std::unexpected(invalid(node));
    }
    // A new measure function always dirties the node, since functions cannot be compared like
    // styles.
    nodes_[node.index].measure = std::move(measure);
    mark_dirty_unchecked(node);
    return {};
}

void LayoutTree::mark_dirty_unchecked(NodeId node)
{
    // A parent's layout depends on its children's sizes, so the cache and dirty flag are reset on
    // each ancestor up to the root, even those already dirty.
    for (NodeId at = node; !at.is_null(); at = nodes_[at.index].parent) {
        detail::NodeData& data = nodes_[at.index];
        data.cache.clear();
        data.dirty = true;
    }
}

std::expected<void, LayoutError> LayoutTree::mark_dirty(NodeId node)
{
    if (!valid(node)) {
        return std::unexpected(invalid(node));
    }
    mark_dirty_unchecked(node);
    return {};
}

std::expected<void, LayoutError> LayoutTree::mark_subtree_dirty(NodeId node)
{
    if (!valid(node)) {
        return std::unexpected(invalid(node));
    }
    mark_dirty_unchecked(node);
    // Descendants are walked with an explicit stack rather than recursion; the node itself and its
    // ancestors were dirtied just above.
    std::vector<NodeId> pending(nodes_[node.index].children.begin(), nodes_[node.index].children.end());
    while (!pending.empty()) {
        const NodeId at = pending.back();
        pending.pop_back();
        detail::NodeData& data = nodes_[at.index];
        data.cache.clear();
        data.dirty = true;
        pending.insert(pending.end(), data.children.begin(), data.children.end());
    }
    return {};
}

std::expected<bool, LayoutError> LayoutTree::is_dirty(NodeId node) const
{
    if (!valid(node)) {
        return std::unexpected(invalid(node));
    }
    return nodes_[node.index].dirty;
}

std::expected<void, LayoutError> LayoutTree::compute_layout(NodeId root, Size2<AvailableSpace> available)
{
    if (!valid(root)) {
        return std::unexpected(invalid(root));
    }
    // The solver works on nodes_ directly and adds to measure_calls_; its results are read back
    // per node through layout().
    detail::Solver solver(nodes_, measure_calls_);
    solver.layout_root(root, available);
    return {};
}

std::expected<Layout, LayoutError> LayoutTree::layout(NodeId node) const
{
    if (!valid(node)) {
        return std::unexpected(invalid(node));
    }
    // The stored box is returned as is, even when the node has been dirtied since the last
    // compute_layout.
    return nodes_[node.index].layout;
}

} // namespace orvo_ui::layout
