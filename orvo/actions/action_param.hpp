#pragma once

#include "orvo/base/json/value.hpp"

#include <optional>
#include <span>
#include <string>

namespace orvo::actions {

// One required text parameter of an action. The schema holds JSON-schema keywords for the
// value; "minLength" and "maxLength" (counted in characters) are checked when an
// invocation is built.
struct ActionParam {
    std::string name;
    std::string title;
    std::optional<std::string> description;
    // What an empty input field shows.
    std::optional<std::string> hint;
    orvo::json::Value schema = orvo::json::Value::object();

    [[nodiscard]] static ActionParam text(std::string name, std::string title);
    [[nodiscard]] ActionParam with_description(std::string text) &&;
    [[nodiscard]] ActionParam with_hint(std::string text) &&;
    // Adds the keywords of `keywords` (a JSON object) to the schema.
    [[nodiscard]] ActionParam with_schema(const orvo::json::Value& keywords) &&;
};

// The input description of an action: a JSON schema of an object whose members are the
// parameters, all required, nothing else allowed.
[[nodiscard]] orvo::json::Value derive_input(std::span<const ActionParam> params);

} // namespace orvo::actions
