#pragma once

#include "model/comment.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace actions {

// A content text made safe as a title: control characters (below U+0020 and U+007F to
// U+009F) become spaces, and a text of more than 160 characters is cut to 160 and ends in "…".
[[nodiscard]] std::string label(std::string_view text);

// The id of a comment of a video: "{video id}#{16 hex digits}" of the FNV-1a hash over the
// video id, author, initials, text and time-ago text, each followed by a 0xFF byte. It is also
// the key of the comment's like state in the shared document.
[[nodiscard]] std::string comment_id(std::string_view video_id, const model::Comment& comment);

// The title of a comment: "{author}: {text}", or the text alone without an author, where a
// text of more than 48 characters is cut to 45 and ends in "…"; then made safe by `label`.
[[nodiscard]] std::string comment_title(const model::Comment& comment);

// "{} subscribers" with the compact count ("1.2M subscribers"), or none for a count of 0,
// which the services use when they do not know it.
[[nodiscard]] std::optional<std::string> subscribers_label(std::uint64_t count);

} // namespace actions
