#pragma once

#include <string>
#include <string_view>

namespace widgets {

// The initials of a name: the first character of each of its first two words (split at
// white space), ASCII lower-case letters upper-cased; "?" when the name has no word.
// A character is a whole UTF-8 sequence, never a cut one.
[[nodiscard]] std::string first_letters(std::string_view name);

} // namespace widgets
