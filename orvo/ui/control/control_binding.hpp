#pragma once

#include "orvo/ui/control/control_invocation.hpp"
#include "orvo/ui/control/control_spec.hpp"

#include <cstddef>
#include <deque>
#include <expected>
#include <optional>
#include <string>

namespace orvo_ui::control {

struct ControlError {
    std::string message;
};

// A control's tie to an action with its own queue of pending invocations and an
// availability flag (available at first). UI thread only.
class ControlBinding {
public:
    static constexpr std::size_t kMaxPending = 64;

    ControlBinding(std::string control_id, ControlSpec spec);

    const std::string& control_id() const { return control_id_; }
    const ControlSpec& spec() const { return spec_; }
    bool available() const { return available_; }
    std::size_t pending() const { return pending_.size(); }

    // Queues one invocation while the action is available; otherwise queues nothing and
    // succeeds. Fails when the arguments are neither an object nor null. With 64 already
    // waiting, the oldest is dropped first.
    [[nodiscard]] std::expected<void, ControlError> queue_invocation();
    // Stores the check's answer; an unavailable action drops every pending invocation.
    void refresh_pending(const AvailabilityCheck& check);
    // The oldest pending invocation, removed.
    std::optional<ControlInvocation> take();

private:
    std::string control_id_;
    ControlSpec spec_;
    std::deque<ControlInvocation> pending_;
    bool available_ = true;
};

} // namespace orvo_ui::control
