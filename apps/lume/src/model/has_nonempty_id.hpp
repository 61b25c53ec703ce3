#pragma once

#include <nlohmann/json.hpp>

namespace model {

// Keeps a yt-dlp entry: a JSON object whose "id" member is a non-empty text. A missing or
// non-text "id" counts as empty.
[[nodiscard]] bool has_nonempty_id(const nlohmann::ordered_json& entry);

} // namespace model
