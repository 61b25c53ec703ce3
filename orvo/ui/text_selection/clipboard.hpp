#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace orvo_ui::text_selection {

struct ClipboardError {
    std::string message;
};

// Puts the text on the system clipboard. UI thread; needs the window system, so it fails
// before a window exists.
[[nodiscard]] std::expected<void, ClipboardError> clipboard_copy(std::string_view text);
// The clipboard's text (empty when it holds none).
[[nodiscard]] std::expected<std::string, ClipboardError> clipboard_paste();

} // namespace orvo_ui::text_selection
