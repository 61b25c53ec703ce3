/*
 * Maps a SizeSpec kind and its value onto a layout Dimension.
 */
#include "widgets/size_spec.hpp"

namespace widgets {

orvo_ui::layout::Dimension to_dimension(SizeSpec::Kind kind, float value)
{
    using orvo_ui::layout::Dimension;
    switch (kind) {
    case SizeSpec::Kind::Full:
        // Full ignores the value; Length and Percent pass it through, so percent(0.5) becomes half
        // the parent.
        return Dimension::percent(1.0f);
    case SizeSpec::Kind::Length:
        return Dimension::length(value);
    case SizeSpec::Kind::Percent:
        return Dimension::percent(value);
    case SizeSpec::Kind::Auto:
        // Auto falls out of the switch to the automatic dimension below.
        break;
    }
    return Dimension::automatic();
}

} // namespace widgets
