#pragma once

#include <cstdint>

namespace app {

// Whether the navigation rail shows: the user's last choice, or the window's form.
enum class RailChoice : std::uint8_t {
    Hidden,
    Shown,
    Automatic, // shown unless the window is compact
};

} // namespace app
