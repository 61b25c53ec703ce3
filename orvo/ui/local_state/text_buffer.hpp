#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace orvo_ui::local_state {

// A text guarded by a mutex, written by an input and read by whoever owns it (such as a
// pairing field whose text another part of the program takes). Thread-safe.
class TextBuffer {
public:
    explicit TextBuffer(std::string initial = {})
        : text_(std::move(initial))
    { }

    std::string get() const
    {
        const std::lock_guard lock(mutex_);
        return text_;
    }
    void set(std::string text)
    {
        const std::lock_guard lock(mutex_);
        text_ = std::move(text);
    }
    // Runs `use` on the text itself under the lock, for a caller that must change its storage
    // in place (such as overwriting a secret before it is freed).
    template<typename F> decltype(auto) with_text(F&& use)
    {
        const std::lock_guard lock(mutex_);
        return std::forward<F>(use)(text_);
    }

private:
    mutable std::mutex mutex_;
    std::string text_; // guarded by mutex_
};

using SharedTextBuffer = std::shared_ptr<TextBuffer>;

} // namespace orvo_ui::local_state
