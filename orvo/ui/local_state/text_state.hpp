#pragma once

#include "orvo/ui/local_state/wake_handle.hpp"

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <utility>

namespace orvo_ui::local_state {

// A shared text cell: a text under a read-write lock with a generation that grows with
// every publication, so readers notice new values, and the wake handle of the frame loop
// that shows it. Shared between the UI thread and publishers on other threads.
class TextState {
public:
    explicit TextState(std::string initial);

    // A copy of the text and its generation, read under the read lock.
    std::pair<std::string, std::uint64_t> read() const;
    std::uint64_t generation() const;
    const WakeHandle& wake_handle() const { return wake_; }

    // Replaces the text when the wake handle authorizes it; answers whether it was
    // published and the generation after the call.
    std::pair<bool, std::uint64_t> publish(std::string text);

private:
    mutable std::shared_mutex mutex_;
    std::string text_; // guarded by mutex_
    std::uint64_t generation_ = 0; // guarded by mutex_
    WakeHandle wake_;
};

using SharedTextState = std::shared_ptr<TextState>;

// A new cell holding the text, generation 0, with a new wake handle.
SharedTextState new_text_state(std::string initial);
// Publishes the text into the cell (see TextState::publish).
std::pair<bool, std::uint64_t> publish_text(const SharedTextState& cell, std::string text);
// A copy of the cell's text.
std::string local_state_text(const SharedTextState& cell);

} // namespace orvo_ui::local_state
