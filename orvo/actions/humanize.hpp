#pragma once

#include <string>
#include <string_view>

namespace orvo::actions {

// A readable label for an identifier: its words split at case changes, underscores, hyphens,
// dots and spaces, joined by spaces, the first capitalised and the rest lower-cased
// ("SetVideoLiked" and "set_video_liked" both give "Set video liked"). ASCII letters only
// change case; other characters are kept as they are.
[[nodiscard]] std::string humanize_identifier(std::string_view identifier);

} // namespace orvo::actions
