#pragma once

#include "orvo/ui/layout/available_space.hpp"
#include "orvo/ui/layout/geometry.hpp"
#include "orvo/ui/layout/layout.hpp"
#include "orvo/ui/layout/measure.hpp"
#include "orvo/ui/layout/node_id.hpp"
#include "orvo/ui/layout/style.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvo_ui::layout::detail {

// Everything a node's size depends on besides its style and subtree.
struct SizingKey {
    std::optional<float> known_width;
    std::optional<float> known_height;
    std::optional<float> parent_width;
    std::optional<float> parent_height;
    AvailableSpace available_width;
    AvailableSpace available_height;
    // Size the content only: the node's own preferred size and limits are ignored, as
    // for the content-based minimum of a flex item.
    bool content_only = false;
    // The known height is the outcome of a flex layout whose own height was not fixed:
    // the node takes it, but percentages and row sizing inside count it as indefinite.
    bool height_indefinite = false;

    friend bool operator==(const SizingKey&, const SizingKey&) = default;
};

struct SizingResult {
    Size size;
    Size content;
};

struct CacheEntry {
    SizingKey key;
    SizingResult result;
    bool valid = false;
};

// Results kept between passes until the node or a descendant changes. The perform entry
// also vouches for the final boxes of the node's children.
struct NodeCache {
    CacheEntry perform;
    std::array<CacheEntry, 6> sizes;
    std::uint8_t next_size_slot = 0;
    std::optional<float> min_content_width;
    std::optional<float> max_content_width;

    void clear() { *this = NodeCache {}; }
};

struct NodeData {
    Style style;
    std::vector<NodeId> children;
    NodeId parent;
    MeasureFunc measure;
    Layout layout;
    NodeCache cache;
    std::uint32_t generation = 0;
    bool alive = false;
    bool dirty = true;
};

} // namespace orvo_ui::layout::detail
