#pragma once

#include "orvo/ui/layout/dimension.hpp"
#include "orvo/ui/layout/geometry.hpp"

#include <cstdint>
#include <optional>

namespace orvo_ui::layout {

enum class Display : std::uint8_t { Flex, Grid, Block };
enum class Position : std::uint8_t { Relative, Absolute };
enum class FlexDirection : std::uint8_t { Row, Column };
enum class FlexWrap : std::uint8_t { NoWrap, Wrap };
// align-items / align-self. Start and End are flex-start and flex-end in a flex container.
enum class Align : std::uint8_t { Start, End, Center, Stretch };
// justify-content.
enum class Justify : std::uint8_t { Start, End, Center, SpaceBetween };
enum class Overflow : std::uint8_t { Visible, Hidden };

// One grid column track, minmax(min, max): the minimum is a length, the maximum either a
// length or a number of fractions of the free space.
struct GridTrack {
    float min = 0.0f;
    bool max_is_fraction = true;
    float max = 1.0f;

    static constexpr GridTrack minmax_fr(float min_px, float fractions = 1.0f)
    {
        return {min_px, true, fractions};
    }
    static constexpr GridTrack minmax_px(float min_px, float max_px) { return {min_px, false, max_px}; }

    friend bool operator==(const GridTrack&, const GridTrack&) = default;
};

// The style of one layout node, a subset of CSS with box-sizing: border-box throughout.
// Sizes include padding; there are no borders or margins in the layout.
struct Style {
    Display display = Display::Flex;
    Position position = Position::Relative;
    Edges<Dimension> inset {};
    Size2<Dimension> size {};
    Size2<Dimension> min_size {};
    Size2<Dimension> max_size {};
    Edges<LengthPercentage> padding {};
    // width is the gap between columns, height the gap between rows.
    Size2<LengthPercentage> gap {};
    FlexDirection flex_direction = FlexDirection::Row;
    FlexWrap flex_wrap = FlexWrap::NoWrap;
    float flex_grow = 0.0f;
    float flex_shrink = 1.0f;
    Dimension flex_basis {};
    // Unset alignment means stretch for items and start for content, as in CSS.
    std::optional<Align> align_items;
    std::optional<Align> align_self;
    std::optional<Justify> justify_content;
    Size2<Overflow> overflow {};
    // For display grid: columns repeat(auto-fill, minmax(...)) of this track. Without it a
    // grid has one column as wide as its content box. Rows are implicit and sized auto.
    std::optional<GridTrack> grid_auto_fill_columns;

    friend bool operator==(const Style&, const Style&) = default;
};

} // namespace orvo_ui::layout
