#pragma once

#include <cstdint>

namespace widgets {

// Alignment of a container's items across its main axis, and their distribution along it.
enum class CrossAlign : std::uint8_t { Start, Center, End, Stretch };
enum class MainAlign : std::uint8_t { Start, Center, End, SpaceBetween };

} // namespace widgets
