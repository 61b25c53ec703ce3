/*
 * Merges video lists round-robin, moving each video out of its list into one vector sized for all
 * of them.
 */
#include "backend/interleave.hpp"

#include <algorithm>

namespace backend {

std::vector<model::Video> interleave(std::vector<std::vector<model::Video>> lists)
{
    std::size_t total = 0;
    std::size_t longest = 0;
    for (auto const& list : lists) {
        total += list.size();
        longest = std::max(longest, list.size());
    }
    std::vector<model::Video> merged;
    merged.reserve(total);
    // For example, lists of sizes 2, 0 and 3 give a0 c0 a1 c1 c2, because a list too short for the
    // round is skipped.
    for (std::size_t round = 0; round < longest; ++round)
        for (auto& list : lists)
            if (round < list.size())
                merged.push_back(std::move(list[round]));
    return merged;
}

} // namespace backend
