#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvo::crypto {

// Overwrites the whole storage of a text or byte list with zeros (its capacity, not only its
// size, so bytes left behind by earlier shrinking go too) and leaves it empty. The compiler may
// not drop these writes. Short texts live inside the string object itself and are covered too.
void wipe(std::string& text);
void wipe(std::vector<std::uint8_t>& bytes);

} // namespace orvo::crypto
