#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Lenient readers of the JSON that yt-dlp prints. A missing or mistyped field never fails: it
// reads as the empty text or zero. A value that is not an object has no keys.
namespace backend::ytdlp {

// Object members keep yt-dlp's order, which keeps printed values and debugging readable.
using Json = nlohmann::ordered_json;

// The key's value when it is a JSON string, else the empty text.
[[nodiscard]] std::string json_string(const Json& value, std::string_view key);

// The key's value when it is a non-negative JSON integer, else 0 (fractions give 0 too).
[[nodiscard]] std::uint64_t json_u64(const Json& value, std::string_view key);

// The key's value when it is any JSON number, else 0.0.
[[nodiscard]] double json_f64(const Json& value, std::string_view key);

// The key's value when it is a JSON boolean, else false.
[[nodiscard]] bool json_bool(const Json& value, std::string_view key);

// The first non-empty `json_string` among `keys`, tried in order, else the empty text.
[[nodiscard]] std::string first_string(const Json& value, std::initializer_list<std::string_view> keys);

// The key's value, or nullptr when `value` is not an object or lacks the key.
[[nodiscard]] const Json* member(const Json& value, std::string_view key);

} // namespace backend::ytdlp
