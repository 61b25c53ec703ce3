#pragma once

#include "model/video.hpp"

#include <vector>

namespace backend {

// Merges lists round by round: the first video of every list in list order, then the second
// of every list that still has one, and so on. Nothing is sorted or dropped.
[[nodiscard]] std::vector<model::Video> interleave(std::vector<std::vector<model::Video>> lists);

} // namespace backend
