#pragma once

#include <optional>
#include <string>

namespace orvo::actions {

// What a dispatch says about itself: a readable label of the action, the application that
// sent it and where in the application it came from. The label becomes the change message,
// so it must never carry the action's arguments.
struct ActionContext {
    std::optional<std::string> label;
    std::optional<std::string> application_id;
    std::optional<std::string> source_label;

    // This context with every field it lacks taken from `defaults`.
    [[nodiscard]] ActionContext enriched_by(const ActionContext& defaults) const;

    friend bool operator==(const ActionContext&, const ActionContext&) = default;
};

} // namespace orvo::actions
