#pragma once

#include <expected>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace orvo {

struct ThreadError {
    std::string message;
};

// Starts a thread running `body` under `name` (cut to the 15 bytes Linux keeps,
// at a UTF-8 character boundary; a naming failure is ignored). An exception that
// escapes `body` is logged and ends only that thread.
//
// The body should own everything it uses (move it in): the caller may detach the
// returned thread, and the process may exit while it is still blocked.
[[nodiscard]] std::expected<std::thread, ThreadError> spawn_named(
    std::string name, std::move_only_function<void()> body);

// The name as the thread will carry it.
[[nodiscard]] std::string thread_name_for(std::string_view name);

} // namespace orvo
