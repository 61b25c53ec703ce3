/*
 * Keeps one control's queued invocations: queue_invocation turns the spec's arguments into a JSON
 * string, refresh_pending stores the availability answer and clears the queue when unavailable,
 * and take hands invocations out oldest first.
 */
#include "orvo/ui/control/control_binding.hpp"

#include "orvo/ui/log.hpp"

#include <spdlog/spdlog.h>

namespace orvo_ui::control {

ControlBinding::ControlBinding(std::string control_id, ControlSpec spec)
    : control_id_(std::move(control_id))
    , spec_(std::move(spec))
{ }

std::expected<void, ControlError> ControlBinding::queue_invocation()
{
    // An unavailable action drops the request and still returns success rather than an error.
    if (!available_) {
        return {};
    }
    const orvo::json::Value& args = spec_.arguments;
    if (!args.is_null() && !args.is_object()) {
        return std::unexpected(ControlError {"control arguments must be a JSON object"});
    }
    // Null arguments are sent as the empty object string "{}".
    ControlInvocation invocation {
        control_id_, spec_.resource, spec_.action, args.is_null() ? std::string("{}") : args.dump()};
    // Evicting the oldest first keeps the queue at kMaxPending entries at most.
    if (pending_.size() >= kMaxPending) {
        pending_.pop_front();
        logger()->warn("control invocation backlog full; evicting oldest intent");
    }
    pending_.push_back(std::move(invocation));
    return {};
}

void ControlBinding::refresh_pending(const AvailabilityCheck& check)
{
    // An empty check counts as available.
    available_ = !check || check(spec_);
    if (!available_) {
        pending_.clear();
    }
}

std::optional<ControlInvocation> ControlBinding::take()
{
    if (pending_.empty()) {
        return std::nullopt;
    }
    ControlInvocation front = std::move(pending_.front());
    pending_.pop_front();
    return front;
}

} // namespace orvo_ui::control
