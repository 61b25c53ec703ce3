#pragma once

#include <string_view>

// Checks for ids and addresses taken from service answers, before they reach an
// address, a file name or the media engine.
namespace skimmer::model {

// Eleven characters of A-Z, a-z, 0-9, '-' and '_'.
[[nodiscard]] bool is_video_id(std::string_view id);
// "UC" followed by characters of the id alphabet, 64 at most.
[[nodiscard]] bool is_channel_id(std::string_view id);
// 2 to 64 characters of the id alphabet.
[[nodiscard]] bool is_playlist_id(std::string_view id);
// An absolute http or https URL, or a scheme-relative one ("//host/...").
[[nodiscard]] bool is_web_url(std::string_view url);

} // namespace skimmer::model
