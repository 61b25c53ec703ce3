#pragma once

#include "orvo/base/json/value.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace orvo::actions {

// The arguments of one invocation: a JSON object of named values (null when there are none).
class ActionArgs {
public:
    ActionArgs() = default;
    explicit ActionArgs(orvo::json::Value values)
        : values_(std::move(values))
    { }

    // The named argument when it is a text; none when it is missing or of another kind.
    [[nodiscard]] std::optional<std::string> text(std::string_view name) const;
    [[nodiscard]] const orvo::json::Value& values() const { return values_; }

private:
    orvo::json::Value values_;
};

} // namespace orvo::actions
