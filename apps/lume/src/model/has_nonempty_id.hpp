#pragma once

#include "orvo/base/json/value.hpp"

#include <nlohmann/json.hpp>

namespace model {

// Keeps a yt-dlp entry: a JSON object whose "id" member is a non-empty text. A missing or
// non-text "id" counts as empty.
[[nodiscard]] bool has_nonempty_id(const nlohmann::ordered_json& entry);
[[nodiscard]] bool has_nonempty_id(const orvo::json::Value& entry);

} // namespace model
