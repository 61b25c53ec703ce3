#pragma once

#include "orvo/ui/layout/available_space.hpp"
#include "orvo/ui/layout/geometry.hpp"
#include "orvo/ui/layout/layout.hpp"
#include "orvo/ui/layout/layout_error.hpp"
#include "orvo/ui/layout/measure.hpp"
#include "orvo/ui/layout/node_data.hpp"
#include "orvo/ui/layout/node_id.hpp"
#include "orvo/ui/layout/style.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

namespace orvo_ui::layout {

// A tree of layout nodes with CSS-style styles (flexbox, grid, block, absolute
// positioning). Computing a layout only stores boxes; nothing here draws.
//
// Results are cached per node. Changing a style, the children or a measure function
// marks the node and its ancestors dirty, and the next compute_layout recomputes only
// what depends on them; a leaf whose inputs did not change is not measured again.
// Single-threaded: use a tree from one thread at a time.
class LayoutTree {
public:
    LayoutTree() = default;

    [[nodiscard]] std::expected<NodeId, LayoutError> new_leaf(const Style& style);
    [[nodiscard]] std::expected<NodeId, LayoutError> new_leaf_with_measure(
        const Style& style, MeasureFunc measure);
    // Fails when a child is invalid or already has a parent; then nothing is created.
    [[nodiscard]] std::expected<NodeId, LayoutError> new_with_children(
        const Style& style, std::span<const NodeId> children);

    // Removes the node and its whole subtree, detaching it from its parent.
    [[nodiscard]] std::expected<void, LayoutError> remove(NodeId node);
    // Removes every node; handles given out before become invalid.
    void clear();

    [[nodiscard]] std::expected<void, LayoutError> add_child(NodeId parent, NodeId child);
    // Replaces the children; the old children stay in the tree without a parent.
    [[nodiscard]] std::expected<void, LayoutError> set_children(
        NodeId parent, std::span<const NodeId> children);
    [[nodiscard]] std::expected<std::span<const NodeId>, LayoutError> children(NodeId node) const;
    [[nodiscard]] std::expected<NodeId, LayoutError> parent(NodeId node) const;

    // Setting an equal style changes nothing and leaves the node clean.
    [[nodiscard]] std::expected<void, LayoutError> set_style(NodeId node, const Style& style);
    [[nodiscard]] std::expected<const Style*, LayoutError> style(NodeId node) const;
    [[nodiscard]] std::expected<void, LayoutError> set_measure(NodeId node, MeasureFunc measure);

    // Forces the node's measurement and layout to be computed again, with its ancestors.
    [[nodiscard]] std::expected<void, LayoutError> mark_dirty(NodeId node);
    // Drops every cached result in the node's subtree (and its ancestors), so the next
    // compute_layout solves and measures the whole subtree from nothing.
    [[nodiscard]] std::expected<void, LayoutError> mark_subtree_dirty(NodeId node);
    [[nodiscard]] std::expected<bool, LayoutError> is_dirty(NodeId node) const;

    // Lays out the subtree of root in the available space. The root is placed at (0, 0).
    [[nodiscard]] std::expected<void, LayoutError> compute_layout(
        NodeId root, Size2<AvailableSpace> available);
    [[nodiscard]] std::expected<Layout, LayoutError> layout(NodeId node) const;

    std::size_t node_count() const { return nodes_.size() - free_slots_.size(); }
    // How many times measure functions have been called since the tree was created.
    std::uint64_t measure_calls() const { return measure_calls_; }

private:
    bool valid(NodeId node) const;
    LayoutError invalid(NodeId node) const;
    NodeId allocate(const Style& style);
    void mark_dirty_unchecked(NodeId node);
    void detach(NodeId child);
    bool is_ancestor_or_self(NodeId candidate, NodeId node) const;
    void remove_subtree(NodeId node);

    std::vector<detail::NodeData> nodes_;
    std::vector<std::uint32_t> free_slots_;
    std::uint64_t measure_calls_ = 0;
};

} // namespace orvo_ui::layout
